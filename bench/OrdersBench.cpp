// How fast the order settlement and the commission views run (not a test).
//   khbench_orders sqlite [orders] [lines] [rounds]
//   khbench_orders pg "<libpq connection string>" [orders] [lines] [rounds]
// 1. "Alle Aufträge rechnen" over `orders` orders (default 20,000), each with
//    a sales invoice and a purchase delivery note of two article lines and one
//    deposit line: the settlement module (one transaction per order, the row
//    lock of the layer) against plain prepared statements of the engine's own
//    interface (per order: BEGIN, the same sums query, UPDATE, COMMIT).
// 2. The views PROVKD and PROVMA on `lines` invoice lines (default 1,000,000)
//    over 250 days, read for a period that holds 8 % of them (80,000 of the
//    default) through the layer's query, as the commission window reads them.
// The settlement runs in rounds (5 unless given), module and plain in turn.
// Prints orders per second of each round, medians and ranges of both sides
// with the ratio of the medians, and rows per second of each view.

#include "bench/BenchSupport.h"
#include "documentflow/TDMAUFAB.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/dbmaint/ProcedureScript.h"

#include <QCoreApplication>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kh;
using namespace kh::db;

namespace {

// PlainSqlite rewrites the $n marks to ?n, PlainPg sends them as they are. The rows are read by
// position: sumRows takes columns 0, 6 and 7, and both sums() methods copy exactly eight columns,
// so a change to the select list has to be carried through to all three.
const char* const SumsSql =
    "SELECT B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_NUMMER, B.BE_WAEHRKZ, B.BE_WAEHRFAKT, B.BE_WAEHREURO, "
    "P.BP_POSART, P.BP_NETTO FROM BELEG B INNER JOIN BELEGPOS P ON (P.BP_KENNZEICHEN = B.BE_KENNZEICHEN "
    "AND P.BP_BELEGART = B.BE_BELEGART AND P.BP_BELEGNUMMER = B.BE_NUMMER) "
    "WHERE B.BE_URAUFTRAG = $1 AND B.BE_KENNZEICHEN IN ('V', 'E') AND P.BP_POSART IN ('A', 'P')";
// $1 to $4 follow the order of Sums::w. The row is found by AU_INC, while SumsSql finds the
// documents by AU_NR, so a caller needs both keys of an order.
const char* const UpdateSql =
    "UPDATE AUFTRAG SET AU_WERT1 = $1, AU_WERT2 = $2, AU_WERT3 = $3, AU_WERT4 = $4 WHERE AU_INC = $5";

// The numbers 1..n as a FROM item "n(i)".
QString numbers(bool pg, int n)
{
    if (pg)
        return QStringLiteral("generate_series(1, %1) AS n(i)").arg(n);
    // The recursion adds rows while i < n, so n = 3 gives 1, 2, 3. The first row does not depend
    // on n, which therefore has to be at least 1.
    return QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) SELECT i FROM s) n")
        .arg(n);
}

// The offset is an SQL expression, pasted in as text and evaluated per row: an offset of 31 gives
// 2024-02-01.
QString dayExpr(bool pg, const QString& offset)
{
    if (pg)
        return QStringLiteral("(DATE '2024-01-01' + CAST(%1 AS INTEGER))").arg(offset);
    // The inner parentheses are needed because || binds tighter than % in SQLite; without them the
    // modulo in the offset would be applied to pieces of the joined text.
    return QStringLiteral("date('2024-01-01', '+' || (%1) || ' days')").arg(offset);
}

// Order i gets the number 150000 + i; its invoice (V, R) and its delivery note (E, L) both get
// 300000 + i and point back to the order through BE_URAUFTRAG, the column by which SumsSql finds
// them. Document numbers stay below those of seedLines, which begin at 1000000, as long as there
// are fewer than 700,000 orders.
void seedOrders(Connection& c, bool pg, int orders)
{
    Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER, AU_KUNDE, AU_ERLEDIGT) SELECT 150000 + n.i, 70001, 10001, %1 FROM %2")
               .arg(pg ? QStringLiteral("TRUE") : QStringLiteral("1"), numbers(pg, orders)));
    for (const char* kz : {"V", "E"}) {
        const QString art = QLatin1String(kz) == QLatin1String("V") ? QStringLiteral("R") : QStringLiteral("L");
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_URAUFTRAG, BE_ADRESSNR, "
                              "BE_WAEHRKZ, BE_WAEHRFAKT) SELECT '%1', '%2', 300000 + n.i, 150000 + n.i, 10001, 1, 1 FROM %3")
                   .arg(QLatin1String(kz), art, numbers(pg, orders)));
        // Positions 1 and 2 are article lines (A) of equal value, position 3 is the deposit line
        // (P) of 4.5. For order 123 an article line is 23 * 0.01 + 1.1 = 1.33, so each of its two
        // documents sums to 2.66 for articles and 4.5 for deposit.
        for (int pos = 1; pos <= 3; ++pos)
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_NETTO) SELECT '%1', '%2', 300000 + n.i, %3, '%4', %5 FROM %6")
                       .arg(QLatin1String(kz), art)
                       .arg(pos)
                       .arg(pos == 3 ? QStringLiteral("P") : QStringLiteral("A"))
                       .arg(pos == 3 ? QStringLiteral("4.5") : QStringLiteral("(n.i % 100) * 0.01 + 1.1"))
                       .arg(numbers(pg, orders)));
    }
    tx.commit();
}

void seedLines(Connection& c, bool pg, int lines)
{
    // 50 lines per invoice, one invoice date per 50 lines over 250 days.
    Transaction tx(c);
    // Rounded up, so that a started invoice counts too: 101 lines give 150 / 50 = 3 documents.
    const int documents = (lines + 49) / 50;
    c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_WAEHRKZ, BE_WAEHRFAKT, "
                          "BE_MITARBEITER) SELECT 'V', 'R', 1000000 + n.i, 10000 + n.i % 500, 1, 1, 1 + n.i % 10 FROM %1")
               .arg(numbers(pg, documents)));
    c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                          "BP_ADRESSNR, BP_DATUM, BP_WARENWERT, BP_NETTO, BP_PROVISION, BP_MENGE, BP_EINZELPREIS, "
                          "BP_BEZEICHNUNG) SELECT 'V', 'R', 1000000 + (n.i - 1) / 50, n.i % 50, 'A', "
                          "10000 + ((n.i - 1) / 50) % 500, %1, (n.i % 997) * 1.37, (n.i % 997) * 1.37, "
                          "CASE WHEN n.i % 7 = 0 THEN 0 ELSE 2.5 + n.i % 4 END, 10, 1.37, 'Artikel' FROM %2")
               .arg(dayExpr(pg, QStringLiteral("((n.i - 1) / 50) % 250")), numbers(pg, lines)));
    // Ten MA records with the keys 1 to 10, stored as text, the same range that 1 + n.i % 10 gives
    // BE_MITARBEITER above.
    c.exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_C1) SELECT 'MA', CAST(n.i AS VARCHAR(10)), "
                          "'Mitarbeiter', 1.5 FROM %1").arg(numbers(pg, 10)));
    tx.commit();
}

// The four totals of one order in the order of AU_WERT1 to AU_WERT4: purchase articles, purchase
// deposits, sales articles, sales deposits. They start at zero, so an order without documents is
// written with four zeros.
struct Sums
{
    double w[4] = {0, 0, 0, 0};
};

Sums sumRows(const std::vector<std::vector<QByteArray>>& rows)
{
    // Home-currency documents only in the benchmark: plain sums of the cent values.
    Sums s;
    for (const auto& r : rows) {
        // Whatever is not E counts as sales, and whatever does not start with A as deposit. That
        // holds because SumsSql lets through only V and E documents and only A and P lines.
        const bool purchase = r[0] == "E";
        const bool article = r[6].startsWith('A');
        // The side chooses 0 or 2, the kind of line adds 0 or 1. The invoice of order 123 adds
        // 1.33 twice to w[2] and 4.5 once to w[3].
        s.w[(purchase ? 0 : 2) + (article ? 0 : 1)] += r[7].toDouble();
    }
    return s;
}

// What the timed loop in main needs of an engine. Per order the calls run exec (begin), sums,
// update, exec (commit) on one connection. A failed update is printed to stderr and the loop goes
// on, so a run is only worth comparing when stderr stayed empty.
struct Plain
{
    virtual ~Plain() = default;
    virtual void exec(const char* sql) = 0;
    // Takes AU_NR, whereas update takes AU_INC; orders() returns both as pairs with AU_INC first.
    virtual std::vector<std::vector<QByteArray>> sums(qint64 auftrag) = 0;
    virtual void update(const Sums& s, qint64 inc) = 0;
    virtual std::vector<std::pair<qint64, qint64>> orders() = 0;
};

// Both statements are compiled once in the constructor and then only bound, stepped and reset, so
// the measured time holds no SQL parsing for them.
struct PlainSqlite : Plain
{
    sqlite3* db = nullptr;
    sqlite3_stmt* sel = nullptr;
    sqlite3_stmt* upd = nullptr;
    explicit PlainSqlite(const QString& path)
    {
        // NOMUTEX leaves out SQLite's own locking, so the connection may be used by only one
        // thread at a time. Without the CREATE flag the database must already exist.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // The layer's connection stays open on the same file; a lock it holds is waited for up to
        // ten seconds instead of failing at once.
        sqlite3_busy_timeout(db, 10000);
        QByteArray s(SumsSql), u(UpdateSql);
        // With ?n the number is itself the bind index, so $5 becomes index 5 wherever it stands in
        // the text.
        for (int n = 5; n >= 1; --n) {
            s.replace("$" + QByteArray::number(n), "?" + QByteArray::number(n));
            u.replace("$" + QByteArray::number(n), "?" + QByteArray::number(n));
        }
        sqlite3_prepare_v2(db, s.constData(), -1, &sel, nullptr);
        sqlite3_prepare_v2(db, u.constData(), -1, &upd, nullptr);
    }
    ~PlainSqlite() override
    {
        // Statements go before the connection, since sqlite3_close refuses to close while one is
        // still open.
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
        sqlite3_close(db);
    }
    void exec(const char* sql) override { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    std::vector<std::vector<QByteArray>> sums(qint64 auftrag) override
    {
        std::vector<std::vector<QByteArray>> rows;
        sqlite3_bind_int64(sel, 1, auftrag);
        while (sqlite3_step(sel) == SQLITE_ROW) {
            std::vector<QByteArray> r;
            // The text belongs to SQLite and is valid only until the next step, so it is copied
            // here. A NULL column becomes an empty array, which sumRows counts as 0.
            for (int i = 0; i < 8; ++i)
                r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(sel, i)));
            rows.push_back(std::move(r));
        }
        // Without the reset the next bind on this statement would be refused.
        sqlite3_reset(sel);
        return rows;
    }
    void update(const Sums& s, qint64 inc) override
    {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_double(upd, i + 1, s.w[i]);
        sqlite3_bind_int64(upd, 5, inc);
        if (sqlite3_step(upd) != SQLITE_DONE)
            fprintf(stderr, "plain SQLite: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(upd);
    }
    std::vector<std::pair<qint64, qint64>> orders() override
    {
        std::vector<std::pair<qint64, qint64>> out;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT AU_INC, AU_NR FROM AUFTRAG ORDER BY AU_INC", -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            out.emplace_back(sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1));
        sqlite3_finalize(q);
        return out;
    }
};

// The same two statements as named prepared statements of the session, "sums" and "upd", with
// parameters and results in text form.
struct PlainPg : Plain
{
    PGconn* c;
    explicit PlainPg(const QString& conninfo) : c(PQconnectdb(conninfo.toUtf8().constData()))
    {
        // No parameter types are given, so the server infers them from the columns the parameters
        // are compared with or assigned to.
        PQclear(PQprepare(c, "sums", SumsSql, 0, nullptr));
        PQclear(PQprepare(c, "upd", UpdateSql, 0, nullptr));
    }
    ~PlainPg() override { PQfinish(c); }
    void exec(const char* sql) override { PQclear(PQexec(c, sql)); }
    std::vector<std::vector<QByteArray>> sums(qint64 auftrag) override
    {
        const QByteArray a = QByteArray::number(auftrag);
        // The array only borrows the digits held by a, which has to live until the call returns.
        const char* p[] = {a.constData()};
        PGresult* r = PQexecPrepared(c, "sums", 1, p, nullptr, nullptr, 0);
        std::vector<std::vector<QByteArray>> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<QByteArray> row;
            // The values belong to the result and are gone after PQclear, hence the copies.
            for (int k = 0; k < 8; ++k)
                row.emplace_back(PQgetvalue(r, i, k));
            rows.push_back(std::move(row));
        }
        PQclear(r);
        return rows;
    }
    void update(const Sums& s, qint64 inc) override
    {
        QByteArray v[5];
        const char* p[5];
        // Four fixed decimals cut off the noise of adding doubles: a sum of 2.6600000000000001 is
        // sent as 2.6600.
        for (int i = 0; i < 4; ++i)
            v[i] = QByteArray::number(s.w[i], 'f', 4);
        v[4] = QByteArray::number(inc);
        for (int i = 0; i < 5; ++i)
            p[i] = v[i].constData();
        PGresult* r = PQexecPrepared(c, "upd", 5, p, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fprintf(stderr, "plain PostgreSQL: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
    std::vector<std::pair<qint64, qint64>> orders() override
    {
        std::vector<std::pair<qint64, qint64>> out;
        PGresult* r = PQexec(c, "SELECT AU_INC, AU_NR FROM AUFTRAG ORDER BY AU_INC");
        for (int i = 0; i < PQntuples(r); ++i)
            out.emplace_back(QByteArray(PQgetvalue(r, i, 0)).toLongLong(), QByteArray(PQgetvalue(r, i, 1)).toLongLong());
        PQclear(r);
        return out;
    }
};

void createViews(Connection& c)
{
    QString text;
    if (!readScriptFile(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), text))
        return;
    // The blocks run in the order of the script, so PROVBASIS has to stand there before the views
    // that read it.
    for (const QString& block : splitScriptBlocks(text).blocks) {
        const QString name = GetName(block.trimmed(), true);
        // the commission views read the base view they share
        if (name == u"PROVBASIS" || name == u"PROVMA" || name == u"PROVKD" || name == u"PROVLF")
            c.exec(block.trimmed());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_orders sqlite|pg [connection] [orders] [lines] [rounds]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int orders = args.next(QStringLiteral("20000")).toInt();
    const int lines = args.next(QStringLiteral("1000000")).toInt();
    // At least one round, also for 0 or text that is no number: the medians and the smallest and
    // largest rate below need a value to work on.
    const int rounds = std::max(1, args.next(QStringLiteral("5")).toInt());

    // Declared before the connection, so it is destroyed after it.
    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_orders"));
    const ConnectionParams& p = scratch.params();
    Connection c;
    c.open(p);
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("AUFTRAG"), QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"),
                                  QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("WAEHRUNG"),
                                  QStringLiteral("KHBASIS")});
    seedOrders(c, pg, orders);
    // After the bulk insert PostgreSQL's planner has no up-to-date statistics; without them it
    // could choose poor plans for the sums query on both sides.
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));

    // 1. the settlement over all orders, module and plain in turn; every
    // round settles all orders again.
    std::vector<double> moduleRates, plainRates;
    int done = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new module for each round. Opening and closing its table stay outside the clock, as do
        // connecting, preparing and reading the order list on the plain side.
        TDMAUFAB aufab(c, [] { return 1.0; });
        aufab.Tb_Auftrag.Open();
        const double layerSeconds = bench::seconds([&] { done = aufab.AlleAuftraegeRechnen(); });
        aufab.Tb_Auftrag.Close();
        std::unique_ptr<Plain> plain;
        if (pg)
            plain = std::make_unique<PlainPg>(p.database);
        else
            plain = std::make_unique<PlainSqlite>(p.database);
        const auto list = plain->orders();
        const double plainSeconds = bench::seconds([&] {
            for (const auto& [inc, nr] : list) {
                // IMMEDIATE takes SQLite's write lock before the sums are read, so no other writer
                // can come between the read and the update.
                plain->exec(pg ? "BEGIN" : "BEGIN IMMEDIATE");
                plain->update(sumRows(plain->sums(nr)), inc);
                plain->exec("COMMIT");
            }
        });
        // Closes the second connection, so that the next module round has the database to itself
        // again.
        plain.reset();
        moduleRates.push_back(done / layerSeconds);
        plainRates.push_back(double(list.size()) / plainSeconds);
        printf("round %d: module %.0f orders/s, plain %.0f orders/s\n", round + 1, moduleRates.back(), plainRates.back());
        fflush(stdout);
    }
    const auto range = [](const std::vector<double>& v) {
        return QStringLiteral("median %1 (%2 .. %3)")
            .arg(bench::median(v), 0, 'f', 0)
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 0)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 0);
    };
    // The ratio is plain over module: 1.50 means the plain statements settle one and a half times
    // as many orders per second.
    printf("%s settlement: %d orders, %d rounds, module %s orders/s, plain %s orders/s, ratio of medians %.2f\n",
           scratch.engineName(), done, rounds, qPrintable(range(moduleRates)), qPrintable(range(plainRates)),
           bench::median(plainRates) / bench::median(moduleRates));
    fflush(stdout);

    // 2. the commission views.
    seedLines(c, pg, lines);
    createViews(c);
    // BELEG and BELEGPOS have grown far beyond what the first ANALYZE saw.
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
    // 20 of 250 days: 8 % of the lines.
    const QDate von(2024, 2, 1), bis = von.addDays(19);
    for (const auto& [view, filter] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("PROVKD"), QStringLiteral("BP_ADRESSNR")}, {QStringLiteral("PROVMA"), QStringLiteral("BE_MITARBEITER")}}) {
        Query q(c);
        q.setSQL(QStringLiteral("SELECT * FROM %1 WHERE (BP_DATUM BETWEEN :VonDatum AND :BisDatum) AND (%2 BETWEEN :Von AND :Bis)")
                     .arg(view, filter));
        q.setParam(QStringLiteral("VonDatum"), von);
        q.setParam(QStringLiteral("BisDatum"), bis);
        q.setParam(QStringLiteral("Von"), 0);
        // Both upper limits lie far above the seeded values (10000 to 10499 and 1 to 10), so only
        // the dates narrow the result.
        q.setParam(QStringLiteral("Bis"), view == u"PROVMA" ? 30000 : 99999999);
        // For looking into a slow view. EXPLAIN QUERY PLAN is SQLite's form, so the switch belongs
        // to sqlite runs. The extra reads fill the cache before the measured one, so its figures
        // do not compare with those of a run without the switch.
        if (qEnvironmentVariableIsSet("KH_BENCH_PLAN")) {
            // The longer names are replaced first; otherwise :Von would take the front of
            // :VonDatum and leave "0Datum".
            Rows plan = c.select(QStringLiteral("EXPLAIN QUERY PLAN ") + QString(q.SQL()).replace(QStringLiteral(":VonDatum"), QStringLiteral("'2024-02-01'"))
                .replace(QStringLiteral(":BisDatum"), QStringLiteral("'2024-02-20'")).replace(QStringLiteral(":Von"), QStringLiteral("0")).replace(QStringLiteral(":Bis"), QStringLiteral("9999999")));
            while (plan.next())
                printf("  %s\n", qPrintable(plan.value(3).toString()));
            // Counting against reading all rows shows how much of the time goes into fetching
            // rather than finding them.
            const double cs = bench::seconds([&] {
                c.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BP_DATUM BETWEEN ? AND ?").arg(view), {von, bis});
            });
            const double ss = bench::seconds([&] {
                Rows r = c.select(QStringLiteral("SELECT * FROM %1 WHERE BP_DATUM BETWEEN ? AND ?").arg(view), {von, bis});
                while (r.next()) {}
            });
            printf("  count %.2f s, rows %.2f s\n", cs, ss);
        }
        int rows = 0;
        // The clock includes fetchAll, so the rate covers reading every row and not just opening
        // the query.
        const double s = bench::seconds([&] {
            q.Open();
            q.fetchAll();
            rows = q.fetchedRowCount();
        });
        printf("%s %s: %d rows of %d lines in %.2f s, %.0f rows/s\n", scratch.engineName(), qPrintable(view), rows, lines, s,
               rows / s);
        q.Close();
    }
    return 0;
}
