// How many document numbers several programs draw from one range at the same
// time, and whether a number is ever handed out twice or lost.
//   khbench_numbers sqlite [processes] [draws] [rounds]
//   khbench_numbers pg "<libpq connection string>" [processes] [draws] [rounds]
// Each process connects, waits for the start and draws its numbers one after
// the other. Sides, alternating round by round:
//   module: GET_NUMMER, as the programs call it (each draw stands alone);
//   rule:   (PostgreSQL) the rule statement by statement in a transaction,
//           the way GET_NUMMER drew before it ran on the server;
//   plain:  one "UPDATE ... SET LFD = LFD + 1 ... RETURNING LFD" through the
//           engine's own interface, which knows no free-number search.
// Every module and rule round checks that the numbers reported are distinct
// and without a gap. Then kill rounds: the processes draw numbers for
// documents (draw and insert the header in one transaction) and are killed
// with SIGKILL at a random moment; afterwards the stored numbers must be
// distinct and without gap up to the range's counter.
// Prints numbers per second per round, medians and ranges.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"

#include "core/app/NumberProcedures.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace kh;
using namespace kh::db;

namespace {

const QString ChildFlag = QStringLiteral("--child");

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 drawWithProcedure(Connection& c, const QString& art = QStringLiteral("R"))
{
    StoredProc sp(c, QStringLiteral("GET_NUMMER"));
    sp.ParamByName(QStringLiteral("FTYP")).setAsString(QStringLiteral("V"));
    sp.ParamByName(QStringLiteral("FART")).setAsString(art);
    sp.ExecProc();
    return sp.ParamByName(QStringLiteral("FNummer")).asInteger();
}

// A child: "--child <side> <sqlite|pg> <database> <draws>". Connects, says
// "ready", waits for a line on stdin, draws, prints "T <start> <end>" and
// then the numbers ("N <number>"). The side "documents" draws until killed.
int runChild(const QStringList& a)
{
    const QString side = a.value(2);
    ConnectionParams p;
    p.engine = a.value(3) == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
    p.database = a.value(4);
    const int draws = a.value(5).toInt();
    registerNumberProcedures(ProcedureRegistry::global());

    std::unique_ptr<bench::PlainStatements> plain;
    Connection c;
    if (side == QLatin1String("plain"))
        plain = bench::openPlainStatements(
            p.engine == Engine::PostgreSQL, p.database,
            {"UPDATE NUMMERNNEU SET LFD = LFD + 1 WHERE TYP = 'V' AND ART = 'R' RETURNING LFD"});
    else
        c.open(p);
    // Statements prepared before the start: one draw from a range of its own.
    if (side == QLatin1String("module")) {
        drawWithProcedure(c, QStringLiteral("W"));
    } else if (side == QLatin1String("rule")) {
        Transaction tx(c, true);
        drawNumberInProcess(c, QStringLiteral("V"), QStringLiteral("W"));
        tx.commit();
    }
    fputs("ready\n", stdout);
    fflush(stdout);
    char line[16];
    if (!fgets(line, sizeof line, stdin))
        return 1;

    std::vector<qint64> numbers;
    numbers.reserve(size_t(draws));
    const qint64 start = nowNs();
    for (int i = 0; i < draws; ++i) {
        if (side == QLatin1String("plain")) {
            plain->run(0, {});
        } else if (side == QLatin1String("module")) {
            numbers.push_back(drawWithProcedure(c));
        } else if (side == QLatin1String("rule")) {
            Transaction tx(c, true);
            numbers.push_back(drawNumberInProcess(c, QStringLiteral("V"), QStringLiteral("R")));
            tx.commit();
        } else { // documents
            Transaction tx(c, true);
            const qint64 n = drawWithProcedure(c);
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER) VALUES ('V', 'R', ?)"), {n});
            tx.commit();
        }
    }
    const qint64 end = nowNs();
    QByteArray out = "T " + QByteArray::number(start) + ' ' + QByteArray::number(end) + '\n';
    for (qint64 n : numbers)
        out += "N " + QByteArray::number(n) + '\n';
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
    return 0;
}

struct Round
{
    double rate = 0;        // numbers per second
    bool unique = true;     // no number twice, no gap, counter at the last
    qint64 drawn = 0;
};

class NumbersBench
{
public:
    NumbersBench(const bench::BenchArgs& args, const ConnectionParams& params, int processes, int draws)
        : m_args(args), m_params(params), m_processes(processes), m_draws(draws)
    {
        m_conn.open(params);
        bench::createStructureTables(m_conn, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                     {QStringLiteral("NUMMERNNEU"), QStringLiteral("BELEG")});
        m_conn.exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('V', 'R', 1000, 0, 999)"));
        m_conn.exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('V', 'W', 1000, 0, 999)"));
    }

    qint64 counter()
    {
        return m_conn.selectValue(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'V' AND ART = 'R'")).toLongLong();
    }

    // Starts the children of a side and lets them go together.
    std::vector<std::unique_ptr<QProcess>> start(const QString& side, int draws)
    {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < m_processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {ChildFlag, side, m_args.pg() ? QStringLiteral("pg") : QStringLiteral("sqlite"), m_params.database,
                      QString::number(draws)});
            children.push_back(std::move(p));
        }
        for (auto& p : children) {
            while (!p->canReadLine() && p->waitForReadyRead(60000)) {}
            p->readLine();
        }
        for (auto& p : children)
            p->write("go\n");
        for (auto& p : children)
            p->waitForBytesWritten();
        return children;
    }

    Round timed(const QString& side)
    {
        const qint64 before = counter();
        auto children = start(side, m_draws);
        qint64 first = 0, last = 0;
        std::vector<qint64> numbers;
        for (auto& p : children) {
            p->closeWriteChannel();
            p->waitForFinished(600000);
            for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
                if (line.startsWith("T ")) {
                    const QList<QByteArray> t = line.split(' ');
                    const qint64 s = t.value(1).toLongLong(), e = t.value(2).toLongLong();
                    first = first == 0 ? s : std::min(first, s);
                    last = std::max(last, e);
                } else if (line.startsWith("N ")) {
                    numbers.push_back(line.mid(2).toLongLong());
                }
            }
        }
        Round r;
        r.drawn = qint64(m_processes) * m_draws;
        r.rate = double(r.drawn) / (double(last - first) / 1e9);
        const qint64 after = counter();
        if (side == QLatin1String("plain")) {
            r.unique = after == before + r.drawn;
        } else {
            std::sort(numbers.begin(), numbers.end());
            r.unique = qint64(numbers.size()) == r.drawn
                && std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end()
                && numbers.front() == before + 1 && numbers.back() == before + r.drawn && after == numbers.back();
        }
        return r;
    }

    // Documents drawn until every process is killed; true when the stored
    // numbers are distinct and gapless up to the counter.
    bool killRound(qint64& stored)
    {
        const qint64 before = counter();
        auto children = start(QStringLiteral("documents"), 1000000);
        QThread::msleep(200 + QRandomGenerator::global()->bounded(600));
        for (auto& p : children)
            p->kill();
        for (auto& p : children)
            p->waitForFinished(60000);
        Rows r = m_conn.select(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT BE_NUMMER), MIN(BE_NUMMER), MAX(BE_NUMMER)"
                                              " FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' AND BE_NUMMER > ?"),
                               {before});
        r.next();
        stored = r.value(0).toLongLong();
        const qint64 distinct = r.value(1).toLongLong();
        const qint64 low = r.value(2).toLongLong(), high = r.value(3).toLongLong();
        const qint64 after = counter();
        if (stored == 0)
            return after == before;
        return distinct == stored && low == before + 1 && high == before + stored && after == high;
    }

private:
    const bench::BenchArgs& m_args;
    ConnectionParams m_params;
    int m_processes;
    int m_draws;
    Connection m_conn;
};

void report(const char* side, const std::vector<Round>& rounds)
{
    std::vector<double> rates;
    bool unique = true;
    for (const Round& r : rounds) {
        rates.push_back(r.rate);
        unique = unique && r.unique;
    }
    printf("%-7s median %8.0f numbers/s  range %8.0f .. %8.0f  %s\n", side, bench::median(rates),
           *std::min_element(rates.begin(), rates.end()), *std::max_element(rates.begin(), rates.end()),
           unique ? "no duplicate, no gap" : "DUPLICATES OR GAPS");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == ChildFlag)
        return runChild(a);

    bench::BenchArgs args(a);
    if (!args.ok()) {
        fprintf(stderr, "khbench_numbers sqlite|pg [connection] [processes] [draws] [rounds]\n");
        return 2;
    }
    const int processes = args.next(QStringLiteral("8")).toInt();
    const int draws = args.next(QStringLiteral("1000")).toInt();
    const int rounds = args.next(QStringLiteral("5")).toInt();
    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_numbers"));
    NumbersBench bench(args, scratch.params(), processes, draws);
    printf("%s: %d processes x %d numbers, %d rounds per side\n", scratch.engineName(), processes, draws, rounds);

    QStringList sides{QStringLiteral("module"), QStringLiteral("plain")};
    if (args.pg())
        sides.insert(1, QStringLiteral("rule"));
    std::vector<std::vector<Round>> results(size_t(sides.size()));
    for (int round = 0; round < rounds; ++round) {
        printf("round %d:", round + 1);
        for (int s = 0; s < sides.size(); ++s) {
            const Round r = bench.timed(sides[s]);
            results[size_t(s)].push_back(r);
            printf("  %s %.0f/s%s", qPrintable(sides[s]), r.rate, r.unique ? "" : " (DUPLICATES OR GAPS)");
        }
        printf("\n");
        fflush(stdout);
    }
    for (int s = 0; s < sides.size(); ++s)
        report(qPrintable(sides[s]), results[size_t(s)]);
    const std::vector<double> module = [&] {
        std::vector<double> v;
        for (const Round& r : results[0]) v.push_back(r.rate);
        return v;
    }();
    std::vector<double> plain;
    for (const Round& r : results.back()) plain.push_back(r.rate);
    printf("ratio plain / module (medians): %.2f\n", bench::median(plain) / bench::median(module));

    bool allKept = true;
    for (int k = 0; k < 3; ++k) {
        qint64 stored = 0;
        const bool kept = bench.killRound(stored);
        allKept = allKept && kept;
        printf("kill -9 round %d: %lld documents stored, %s\n", k + 1, static_cast<long long>(stored),
               kept ? "numbers distinct and without gap" : "DUPLICATES OR GAPS");
    }
    bool allUnique = true;
    for (const auto& side : results)
        for (const Round& r : side)
            allUnique = allUnique && r.unique;
    return allKept && allUnique ? 0 : 1;
}
