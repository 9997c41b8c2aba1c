// The address and document searches over 50,000 customers and 200,000
// documents: each search's opening and its keys as the dialogs run them,
// against the same rows read with plain prepared statements of the engine's
// own interface:
//   khbench_searches sqlite [customers] [documents]
//   khbench_searches pg "<libpq connection string>" [customers] [documents]
// Prints milliseconds and the ratio to the plain statements. Targets: a key
// within 50 ms, an opening within 1.5 times the plain read. The switch to the
// name order is timed 5 times as the user meets it, the first (cold) one
// included: first, median and slowest.

#include "masterdata/SearchRules.h"
#include "masterdata/TDMSUCHEN.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kh;
using kh::db::Connection;
using kh::db::ConnectionParams;
using kh::db::Engine;

namespace {

// Wall time in milliseconds, taken from nanoseconds so that short key searches keep their
// fractions: 1,500,000 ns gives 1.5.
double ms(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// The switch to the name order: how often it is timed.
constexpr int Switches = 5;

// Takes a copy, so sorting leaves the caller's list in the order of measurement, with the first
// switch in front. Five values give the third smallest, four the mean of the second and third. The
// list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Best of a few runs: the figure of an unhurried machine.
double best(int runs, const std::function<void()>& fn)
{
    // Starts above any real time, so the first run replaces it. fn runs several times, so it must
    // bring back its own starting state where that matters, as the openings do by closing first.
    double b = 1e18;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, ms(fn));
    return b;
}

// Picked by i % 8, so each name goes to one row in eight. The names are UTF-8 and must be read as
// such because of the umlaut.
const char* kNamen[] = {"Meier", "Müller", "Schmidt", "Schulz", "Becker", "Wagner", "Hoffmann", "Koch"};

void fill(Connection& c, int kunden, int belege)
{
    kh::test::createTables(c, {QStringLiteral("KUNDEN"), QStringLiteral("BELEG")});
    kh::db::Transaction t(c);
    for (int i = 0; i < kunden; ++i) {
        // The running number makes names distinct, but the search name keeps only ten characters
        // in upper case: customer 49997 is "Wagner49997" and is stored as "WAGNER4999", which the
        // letter key below looks for.
        const QString name = QString::fromUtf8(kNamen[i % 8]) + QString::number(i);
        c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_ORT, KD_SPERRE) "
                              "VALUES (?, ?, ?, 'Hamburg', ?)"),
               {10000 + i, name.left(10).toUpper(), name, false});
    }
    // Eight consecutive documents cover each pairing of V or E with the four kinds once and share
    // the number i / 8 + 1. V with R falls on i % 8 == 1, so 200,000 documents hold 25,000 sales
    // invoices, numbered 1 to 25,000 without gaps.
    const char arten[] = {'R', 'L', 'F', 'N'};
    for (int i = 0; i < belege; ++i)
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, "
                              "BE_NAME1, BE_NETTO, BE_BRUTTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {i % 2 ? QStringLiteral("V") : QStringLiteral("E"), QString(QLatin1Char(arten[(i / 2) % 4])), i / 8 + 1,
                10000 + i % kunden, QDate(2024, 1, 1).addDays(i % 365), QString::fromUtf8(kNamen[i % 8]),
                double(i % 1000), double(i % 1000) * 1.07});
    // Has to come before VACUUM and before the plain connection reads, which would not see
    // uncommitted rows.
    t.commit();
}

// Keeps the read values from being optimised away.
volatile size_t g_sink = 0;

// The plain side: one prepared statement, every row and column read.
struct Plain
{
    // Decides which of the two handles is opened. The other one stays null, and the destructor
    // goes by that.
    bool pg = false;
    sqlite3* lite = nullptr;
    PGconn* pq = nullptr;

    // Opens a connection of its own next to the engine's. The SQLite file is opened read-only and
    // is not created here, so the tables must have been filled before.
    Plain(bool isPg, const QString& database) : pg(isPg)
    {
        if (pg)
            pq = PQconnectdb(database.toUtf8().constData());
        else
            sqlite3_open_v2(QFile::encodeName(database).constData(), &lite, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Plain()
    {
        if (pq)
            PQfinish(pq);
        if (lite)
            sqlite3_close(lite);
    }
    // Prepares, runs and reads one statement and returns its number of rows. Preparation is
    // repeated on each call and so is part of the plain time. Parameters are given as text in the
    // order of the question marks.
    int rows(const char* sql, const QList<QByteArray>& params)
    {
        int n = 0;
        if (pg) {
            QByteArray text(sql);
            // PostgreSQL wants numbered placeholders: "BE_KENNZEICHEN=? AND BE_BELEGART=?" becomes
            // "BE_KENNZEICHEN=$1 AND BE_BELEGART=$2". The search does not look at quotes, so the
            // SQL must not hold a question mark inside a literal.
            for (int i = 1, pos = 0; (pos = int(text.indexOf('?', pos))) >= 0; ++i)
                text.replace(pos, 1, "$" + QByteArray::number(i));
            // Only points into params, which outlives the call. QByteArray ends its data with a
            // zero byte, as the text format needs.
            std::vector<const char*> v;
            for (const QByteArray& p : params)
                v.push_back(p.constData());
            // No parameter types are given, so the server derives them from the statement, and a
            // number sent as text can be compared with a numeric column. The call returns with the
            // complete result in memory.
            PGresult* r = PQexecParams(pq, text.constData(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
            n = PQntuples(r);
            size_t sum = 0;
            for (int row = 0; row < n; ++row)
                for (int col = 0; col < PQnfields(r); ++col)
                    sum += strlen(PQgetvalue(r, row, col));
            g_sink = g_sink + sum;
            PQclear(r);
            return n;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(lite, sql, -1, &st, nullptr);
        // SQLite counts parameters from 1, the list from 0.
        for (int i = 0; i < int(params.size()); ++i)
            sqlite3_bind_text(st, i + 1, params[i].constData(), int(params[i].size()), SQLITE_TRANSIENT);
        size_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            // Asking for the text makes SQLite convert numbers too, so each value is produced as
            // text as on the PostgreSQL side. For a NULL both terms are 0.
            for (int col = 0; col < sqlite3_column_count(st); ++col)
                sum += size_t(sqlite3_column_bytes(st, col)) + size_t(sqlite3_column_text(st, col) != nullptr);
        }
        g_sink = g_sink + sum;
        sqlite3_finalize(st);
        return n;
    }
};

struct Figure
{
    const char* what;
    double run, plain;
    // Chooses the target: true means the 50 ms limit for a key, false the limit of 1.5 times the
    // plain time.
    bool key;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        fprintf(stderr, "usage: khbench_searches sqlite|pg [connection] [customers] [documents]\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("pg");
    // Walks over the arguments, because only pg has a connection string: the customers are
    // argument 3 for pg and argument 2 for sqlite. Missing numbers fall back to the defaults.
    int a = 2;
    const QString conninfo = pg ? args.value(a++) : QString();
    const int kunden = args.value(a++, QStringLiteral("50000")).toInt();
    const int belege = args.value(a++, QStringLiteral("200000")).toInt();

    // Declared before the connection, so the directory with the SQLite file is removed only after
    // the connection is gone.
    QTemporaryDir dir;
    ConnectionParams p;
    QString pgDb;
    // Stays connected to the database named by the user, because PostgreSQL cannot drop the
    // database a session is connected to.
    Connection admin;
    if (pg) {
        p.engine = Engine::PostgreSQL;
        ConnectionParams ap;
        ap.engine = Engine::PostgreSQL;
        ap.database = conninfo;
        admin.open(ap);
        // The process id keeps runs at the same time on one server apart.
        pgDb = QStringLiteral("kh_bench_searches_%1").arg(app.applicationPid());
        admin.execScript(QStringLiteral("CREATE DATABASE ") + pgDb);
        // Only the database name is exchanged; the other settings of the given string are kept.
        kh::db::ConnectionString target = kh::db::ConnectionString::parse(conninfo);
        target.set(QStringLiteral("dbname"), pgDb);
        p.database = target.toString();
    } else {
        p.database = dir.filePath(QStringLiteral("KISTENHOF.ADD"));
        p.create = true;
    }
    // Becomes 1 when a checked search misses its row. The run still goes on, so all figures are
    // printed.
    int rc = 0;
    {
        Connection c;
        c.open(p);
        printf("%s: %d customers, %d documents\n", pg ? "PostgreSQL" : "SQLite", kunden, belege);
        fill(c, kunden, belege);
        if (pg)
            {
            // Each VACUUM is sent by itself, since several statements in one string would form an
            // implicit transaction, in which VACUUM is refused.
            c.execScript(QStringLiteral("VACUUM ANALYZE KUNDEN"));
            c.execScript(QStringLiteral("VACUUM ANALYZE BELEG"));
        }
        c.flush();
        Plain plain(pg, p.database);
        TDMSUCHEN suchen(c);
        std::vector<Figure> figures;
        const int runs = 3;

        // Customer search: the table in number order, on the preset.
        kh::db::Table kd(c, QStringLiteral("KUNDEN"));
        // A number from the middle of the table, 35000 with 50,000 customers, given as text
        // because the search compares beginnings.
        const QByteArray preset = QByteArray::number(10000 + kunden / 2);
        figures.push_back({"customer search: opening with preset",
                           best(runs, [&] {
                               // Closing first makes each run a real opening. The last run leaves
                               // the table open in number order, which the digit key after it
                               // needs.
                               kd.Close();
                               kd.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
                               kd.Open();
                               if (!LocateBeginntMit(kd, QStringLiteral("KD_NUMMER"), QString::fromLatin1(preset)))
                                   rc = 1;
                           }),
                           best(runs, [&] { plain.rows("SELECT * FROM KUNDEN ORDER BY KD_NUMMER", {}); }), false});
        // A digit key: the first number beginning with the text.
        figures.push_back({"customer search: digit key",
                           best(runs, [&] { LocateBeginntMit(kd, QStringLiteral("KD_NUMMER"), QStringLiteral("4999")); }),
                           best(runs, [&] {
                               // The numbers start at 10000, so with 50,000 customers the first
                               // one beginning with 4999 is 49990. The cast is needed because LIKE
                               // compares text.
                               plain.rows("SELECT * FROM KUNDEN WHERE CAST(KD_NUMMER AS VARCHAR(20)) LIKE ? "
                                          "ORDER BY KD_NUMMER LIMIT 1",
                                          {"4999%"});
                           }),
                           true});
        // The first letter switches to the name order and locates: the wait
        // of the user, timed alone (the way back to the number order is not
        // timed), the first switch of the table included.
        {
            std::vector<double> switches, reads;
            for (int i = 0; i < Switches; ++i) {
                // Going back to the number order outside the timed part makes each pass a real
                // change of order.
                kd.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
                kd.First();
                switches.push_back(ms([&] {
                    kd.setIndexFieldNames(QStringLiteral("KD_SUCHNAME"));
                    // The key is a small letter while the stored names are in capitals, so the
                    // search has to ignore case; otherwise rc reports the miss.
                    if (!LocateBeginntMit(kd, QStringLiteral("KD_SUCHNAME"), QStringLiteral("w")))
                        rc = 1;
                }));
                // Read straight after each switch, so both lists see the same load on the machine.
                reads.push_back(ms([&] { plain.rows("SELECT * FROM KUNDEN ORDER BY KD_SUCHNAME", {}); }));
            }
            figures.push_back({"customer search: first letter, first switch", switches.front(), reads.front(), true});
            figures.push_back({"customer search: first letter, median switch", median(switches), median(reads), true});
            // The two maxima are taken separately and may come from different passes.
            figures.push_back({"customer search: first letter, slowest switch",
                               *std::max_element(switches.begin(), switches.end()),
                               *std::max_element(reads.begin(), reads.end()), true});
        }
        kd.setIndexFieldNames(QStringLiteral("KD_SUCHNAME"));
        kd.First();
        // With 50,000 customers only number 49997 has this search name: of 49990 to 49999 it alone
        // leaves 5 when divided by 8, the place of Wagner in the name list.
        figures.push_back({"customer search: letter key",
                           best(runs, [&] { LocateBeginntMit(kd, QStringLiteral("KD_SUCHNAME"), QStringLiteral("wagner4999")); }),
                           best(runs, [&] {
                               plain.rows("SELECT * FROM KUNDEN WHERE UPPER(KD_SUCHNAME) LIKE ? "
                                          "ORDER BY KD_SUCHNAME LIMIT 1",
                                          {"WAGNER4999%"});
                           }),
                           true});
        kd.Close();

        // Document search: the sales invoices (a quarter of the documents' half).
        kh::db::Query& q = suchen.Qy_Beleg;
        // Reopens the document query from the start for sales invoices. An extra condition goes
        // between the base text and the ORDER BY. The SQL must be set before the parameters, and
        // FilterWert is set only if a value comes with the condition that names it.
        auto oeffnen = [&](const QString& bedingung, const QVariant& wert) {
            q.Close();
            q.setSQL(suchen.SH_BELEG + (bedingung.isEmpty() ? QString() : QLatin1Char('\n') + bedingung)
                     + QStringLiteral("\nORDER BY BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER"));
            if (!wert.isNull())
                q.ParamByName(QStringLiteral("FilterWert")).setValue(wert);
            q.ParamByName(QStringLiteral("Typ")).setAsString(QStringLiteral("V"));
            q.ParamByName(QStringLiteral("Art")).setAsString(QStringLiteral("R"));
            q.Open();
            q.First();
        };
        const char* kBelege = "SELECT BE_NUMMER, BE_NUMMER_LIEFERANT, BE_ADRESSNR, BE_URBELEG, BE_DATUM, BE_NAME1, "
                              "BE_NETTO, BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN=? AND BE_BELEGART=? "
                              "ORDER BY BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER";
        figures.push_back({"document search: opening (first 100 rows)", best(runs, [&] {
                               oeffnen({}, {});
                               // Stops after the first rows, while the plain statement beside it
                               // reads all invoices; the next figure compares both over all rows.
                               q.fetchMore(100);
                           }),
                           best(runs, [&] { plain.rows(kBelege, {"V", "R"}); }), false});
        figures.push_back({"document search: opening, every row read", best(runs, [&] {
                               oeffnen({}, {});
                               // The count itself is not used. After the last run the query is
                               // still open without a filter, and the number search below works on
                               // that result.
                               q.RecordCount();
                           }),
                           best(runs, [&] { plain.rows(kBelege, {"V", "R"}); }), false});
        // Close to the end of the number order: 200,000 documents give 24997 of 25,000 invoices.
        // The row exists only if there are enough documents, at least 32.
        const qint64 gesucht = belege / 8 - 3;
        figures.push_back({"document search: digit key (whole number)",
                           best(runs, [&] {
                               if (!q.Locate(QStringLiteral("BE_NUMMER"), gesucht))
                                   rc = 1;
                           }),
                           best(runs, [&] {
                               plain.rows("SELECT BE_NUMMER FROM BELEG WHERE BE_KENNZEICHEN='V' AND BE_BELEGART='R' "
                                          "AND BE_NUMMER=?",
                                          {QByteArray::number(gesucht)});
                           }),
                           true});
        const BelegSpaltenFilter f = belegSpaltenFilter(QStringLiteral("BE_NAME1"), QStringLiteral("meier"));
        figures.push_back({"document search: F4 on BE_NAME1 (contains)", best(runs, [&] {
                               // The condition and its value come from the same filter object, so
                               // the text and the bound parameter belong together.
                               oeffnen(f.bedingung, f.werte.first());
                               q.RecordCount();
                           }),
                           best(runs, [&] {
                               plain.rows("SELECT BE_NUMMER, BE_NUMMER_LIEFERANT, BE_ADRESSNR, BE_URBELEG, BE_DATUM, "
                                          "BE_NAME1, BE_NETTO, BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN=? AND "
                                          "BE_BELEGART=? AND LOWER(BE_NAME1) LIKE ? ORDER BY BE_KENNZEICHEN, "
                                          "BE_BELEGART, BE_NUMMER",
                                          {"V", "R", "%meier%"});
                           }),
                           false});
        q.Close();

        printf("%-48s %10s %10s %7s\n", "", "run ms", "plain ms", "ratio");
        for (const Figure& fig : figures) {
            // A key of 40 ms passes even if the plain statement took 1 ms. An opening of 150 ms
            // passes against 120 ms (1.25), one of 200 ms does not (1.67). A missed target is only
            // printed and leaves the exit code alone.
            const bool ok = fig.key ? fig.run <= 50 : fig.run <= 1.5 * fig.plain;
            printf("%-48s %10.2f %10.2f %7.2f %s\n", fig.what, fig.run, fig.plain, fig.run / fig.plain,
                   ok ? "" : (fig.key ? "(over 50 ms)" : "(over 1.5x)"));
        }
        c.close();
    }
    // Comes after the inner block, where the benchmark's own connections have ended. FORCE ends
    // sessions that are still on the database, which would otherwise make the drop fail.
    if (pg)
        admin.execScript(QStringLiteral("DROP DATABASE ") + pgDb + QStringLiteral(" WITH (FORCE)"));
    if (rc)
        fprintf(stderr, "a search did not find its row\n");
    return rc;
}
