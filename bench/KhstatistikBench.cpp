// The statistics package's preparation and its pages on many document lines.
//   khbench_khstatistik sqlite [lines] [rounds]
//   khbench_khstatistik pg "<libpq connection string>" [lines] [rounds]
// The tenant is written with plain prepared statements: documents of 20
// lines over two years (sales and purchase invoices and credit notes, some in
// a foreign currency, some cancelled, deposit lines among them). Then, each
// round: the whole preparation through the package's procedures (work table
// and the four aggregates, month by month) against hand-written INSERT ...
// SELECT statements building the same tables in one statement each; and
// every tab's statement read to its last row through a dataset against a
// plain SELECT of its view. Prints the medians and ranges of the rounds and
// the ratios.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "office/khstatistik/rules/StatistikAufbereitung.h"
#include "office/khstatistik/rules/StatistikFilter.h"
#include "office/khstatistik/rules/StatistikLauf.h"
#include "office/khstatistik/rules/TDMSTATISTIK.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/ProcedureScript.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace kh;
using namespace kh::statistikpaket;

namespace {

// The first eight are filled by writeTenant(); the last five are results, emptied and rebuilt in
// each round by the plain statements after the module has built them.
const char* const Tables[] = {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "WARENGRUPPEN", "ADRESSGRUPPEN",
                              "WAEHRUNG", "STATISTIK", "STATFIRMA", "STATADR", "STATART", "STATADRART"};

void writeTenant(const bench::BenchArgs& args, const bench::ScratchDatabase& scratch, int lines)
{
    // run() takes the position of a statement in this list, from 0 for documents to 7 for the
    // currency, so a statement inserted in between shifts the numbers used below.
    std::unique_ptr<bench::PlainStatements> p = bench::openPlainStatements(
        args.pg(), scratch.params().database,
        {"INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_ADRGR, BE_DATUM, BE_STORNO, "
         "BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO, BE_BUTTON) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
         "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, BP_WGR, "
         "BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_WARENWERT, BP_RABATT, BP_VERGUETUNG, BP_ENTSORGUNG, BP_NETTO) "
         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)",
         "INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES ($1, $2)",
         "INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES ($1, $2)",
         "INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES ($1, $2)",
         "INSERT INTO WARENGRUPPEN (WG_NR, WG_BEZ) VALUES ($1, $2)",
         "INSERT INTO ADRESSGRUPPEN (AG_NR, AG_BEZ) VALUES ($1, $2)",
         "INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 1)"});
    p->begin();
    // Integer division drops an incomplete document: 1000010 lines give 50000 documents of 20
    // lines.
    const int perDoc = 20, documents = lines / perDoc;
    const char* const kinds[][2] = {{"V", "R"}, {"V", "R"}, {"V", "G"}, {"E", "R"}, {"E", "G"}};
    for (int d = 0; d < documents; ++d) {
        const auto& k = kinds[d % 5];
        const bool sales = k[0][0] == 'V';
        // The ranges match the 2000 customers and 200 suppliers inserted further down, so each
        // document finds its address.
        const qint64 adr = sales ? 10000 + d % 2000 : 90000 + d % 200;
        // Spreads the documents evenly and in ascending order over days 0 to 729, that is
        // 2023-01-01 to 2024-12-30 at the latest, inside the period the preparation is run for.
        const QDate date = QDate(2023, 1, 1).addDays(d * 730 / documents);
        const bool foreign = d % 17 == 0;
        // Foreign documents alternate in BE_WAEHREURO, so both directions of conversion in
        // plainPreparation() are met. The button text is empty on every third document and 10 on
        // the others; by the rules there, 10 drops the BP_VERGUETUNG share and keeps the
        // BP_ENTSORGUNG share.
        p->run(0, {QString::fromLatin1(k[0]), QString::fromLatin1(k[1]), d + 1, adr, 1 + d % 9, date, d % 101 == 0,
                   foreign ? 2 : 1, foreign ? 1.95583 : 1.0, foreign && d % 2 == 0, d % 3 == 0 ? QString() : QStringLiteral("10")});
        for (int l = 0; l < perDoc; ++l) {
            // For d = 0 and l = 3 this gives kolli 4, menge 20, a price of 1.25 and ww 25; the
            // line then gets a discount of 7.5 percent and a net of 22.5.
            const double kolli = 1 + (d + l) % 7, menge = kolli * 5, ww = menge * (0.5 + (l % 13) * 0.25);
            // The last position of a document gets type P, which the filter on BP_POSART = 'A'
            // leaves out, so at most 19 of its 20 lines reach STATISTIK.
            p->run(1, {QString::fromLatin1(k[0]), QString::fromLatin1(k[1]), d + 1, l + 1,
                       QString::fromLatin1(l == perDoc - 1 ? "P" : "A"), QStringLiteral("A%1").arg((d * 7 + l) % 3000),
                       1 + l % 20, adr, date, kolli, menge, ww, double(l % 4) * 2.5, 1.5, 2.0, ww * 0.9});
        }
        // Commits after 5000 documents, which is 100000 lines, so that a transaction doesn't grow
        // with the size of the test. The remainder goes in with the commit at the end.
        if (d % 5000 == 4999) {
            p->commit();
            p->begin();
        }
    }
    for (int c = 0; c < 2000; ++c)
        p->run(2, {10000 + c, QStringLiteral("Kunde %1").arg(c)});
    for (int s = 0; s < 200; ++s)
        p->run(3, {90000 + s, QStringLiteral("Lieferant %1").arg(s)});
    for (int a = 0; a < 3000; ++a)
        p->run(4, {QStringLiteral("A%1").arg(a), QStringLiteral("Artikel %1").arg(a)});
    for (int g = 1; g <= 20; ++g)
        p->run(5, {g, QStringLiteral("Gruppe %1").arg(g)});
    for (int g = 1; g <= 9; ++g)
        p->run(6, {g, QStringLiteral("Adressgruppe %1").arg(g)});
    p->run(7, {});
    p->commit();
}

// The hand-written statements that build the same tables, one statement each.
std::vector<QByteArray> plainPreparation(bool pg)
{
    const QByteArray y = pg ? "CAST(EXTRACT(YEAR FROM P.BP_DATUM) AS INTEGER)" : "CAST(strftime('%Y', P.BP_DATUM) AS INTEGER)";
    const QByteArray m = pg ? "CAST(EXTRACT(MONTH FROM P.BP_DATUM) AS INTEGER)" : "CAST(strftime('%m', P.BP_DATUM) AS INTEGER)";
    // SQLite's quarter comes from integer division: month 3 gives 5 / 3 = 1, month 4 gives 6 / 3 =
    // 2.
    const QByteArray q = pg ? "CAST(EXTRACT(QUARTER FROM P.BP_DATUM) AS INTEGER)" : "((CAST(strftime('%m', P.BP_DATUM) AS INTEGER) + 2) / 3)";
    // PostgreSQL's WEEK is the ISO week. For SQLite the date is moved to the Thursday of its week,
    // whose day of the year gives the number: 2023-01-01 goes to 2022-12-29, day 363, and (363 -
    // 1) / 7 + 1 = 52. The year column still takes the calendar year, here 2023.
    const QByteArray w = pg ? "CAST(EXTRACT(WEEK FROM P.BP_DATUM) AS INTEGER)"
                            : "((CAST(strftime('%j', date(P.BP_DATUM, '-3 days', 'weekday 4')) AS INTEGER) - 1) / 7 + 1)";
    // Template for an amount in home currency, with @ standing for the expression. Currency 1 or a
    // factor not above zero leaves the amount as it is; otherwise BE_WAEHREURO decides between
    // multiplying and dividing by the factor. The branches all round to four places.
    const QByteArray home =
        "CASE WHEN COALESCE(B.BE_WAEHRKZ, 1) = 1 OR COALESCE(B.BE_WAEHRFAKT, 0) <= 0 THEN _KH_ROUND_RATIO(CAST(@ AS NUMERIC), 1, 1, 4, 1) "
        "WHEN COALESCE(B.BE_WAEHREURO, FALSE) = FALSE THEN _KH_ROUND_RATIO(CAST(@ AS NUMERIC), CAST(B.BE_WAEHRFAKT AS NUMERIC), 1, 4, 1) "
        "ELSE _KH_ROUND_RATIO(CAST(@ AS NUMERIC), 1, CAST(B.BE_WAEHRFAKT AS NUMERIC), 4, 1) END";
    const auto h = [&](const QByteArray& e) { return QByteArray(home).replace("@", e); };
    // Here @ is the percentage column and is replaced before the result goes into the home
    // template, so the two markers don't mix. A value of 25 with 7.5 percent gives 1.875, which is
    // then converted.
    const QByteArray pct = "_KH_ROUND_RATIO(CAST(COALESCE(P.BP_WARENWERT, 0) AS NUMERIC), CAST(COALESCE(P.@, 0) AS NUMERIC), 100, 4, 1)";
    const auto pc = [&](const char* c) { return QByteArray(pct).replace("@", c); };
    // Credit notes turn the sign of quantities as well as amounts, so ordinary sums later give net
    // figures.
    const QByteArray sg = "CASE WHEN P.BP_BELEGART = 'G' THEN -1 ELSE 1 END";
    const QByteArray blank = "TRIM(COALESCE(B.BE_BUTTON, '')) = ''";
    // The select list has to keep the order of the column list, as the two are matched by
    // position. A blank button text lets both shares count; otherwise a 0 in first place lets
    // BP_VERGUETUNG count and a 0 in second place BP_ENTSORGUNG. The date range includes both
    // ends.
    QByteArray lines =
        "INSERT INTO STATISTIK (RICHTUNG, DATUM, JAHR, QUARTAL, MONAT, KW, JAMO, ADRESSE, ADRGR, ARTIKEL, WGR, KOLLI, MENGE, "
        "WARENWERT, RABATT, VERG, ENTS, NETTO) SELECT P.BP_KENNZEICHEN, P.BP_DATUM, " + y + ", " + q + ", " + m + ", " + w +
        ", CAST(" + y + " * 100 + " + m + " AS VARCHAR(6)), B.BE_ADRESSNR, B.BE_ADRGR, P.BP_HAUPTARTIKEL, P.BP_WGR, " + sg +
        " * COALESCE(P.BP_KART_ANZAHL, 0), " + sg + " * COALESCE(P.BP_MENGE, 0), CAST(" + sg + " * " +
        h("COALESCE(P.BP_WARENWERT, 0)") + " AS NUMERIC(19,4)), CAST(" + sg + " * " + h(pc("BP_RABATT")) +
        " AS NUMERIC(19,4)), CAST(" + sg + " * CASE WHEN " + blank + " OR SUBSTR(B.BE_BUTTON, 1, 1) = '0' THEN " +
        h(pc("BP_VERGUETUNG")) + " ELSE 0 END AS NUMERIC(19,4)), CAST(" + sg + " * CASE WHEN " + blank +
        " OR SUBSTR(B.BE_BUTTON, 2, 1) = '0' THEN " + h(pc("BP_ENTSORGUNG")) + " ELSE 0 END AS NUMERIC(19,4)), CAST(" + sg +
        " * " + h("COALESCE(P.BP_NETTO, 0)") + " AS NUMERIC(19,4)) "
        "FROM BELEGPOS P JOIN BELEG B ON B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART "
        "AND B.BE_NUMMER = P.BP_BELEGNUMMER WHERE P.BP_POSART = 'A' AND P.BP_KENNZEICHEN IN ('V', 'E') "
        "AND P.BP_BELEGART IN ('R', 'G') AND COALESCE(B.BE_STORNO, FALSE) = FALSE AND P.BP_DATUM BETWEEN $1 AND $2";
    // Amounts are turned into whole ten-thousandths before summing and back afterwards, because
    // SQLite adds fractions as binary floating point and would collect small errors: 0.1 and 0.2
    // become 1000 + 2000 = 3000, then 0.3.
    const auto sm = [](const char* c) {
        return QByteArray("CAST(_KH_ROUND_RATIO(SUM(_KH_ROUND_RATIO(CAST(") + c +
               " AS NUMERIC), 10000, 1, 0, 0)), 1, 10000, 4, 0) AS NUMERIC(19,4))";
    };
    const QByteArray figs = "SUM(KOLLI), SUM(MENGE), " + sm("WARENWERT") + ", " + sm("RABATT") + ", " + sm("VERG") + ", " +
                            sm("ENTS") + ", " + sm("NETTO");
    // keys goes into the column list, the select list and the grouping alike, so it is either
    // empty or ends with a comma and a blank. extraCols and extra start with a comma instead and
    // must name the same columns in the same order.
    const auto agg = [&](const char* table, const QByteArray& keys, const QByteArray& extraCols, const QByteArray& extra) {
        return QByteArray("INSERT INTO ") + table + " (RICHTUNG, " + keys + "JAHR, QUARTAL, MONAT, KW, JAMO, KOLLI, MENGE, "
               "WARENWERT, RABATT, VERG, ENTS, NETTO" + extraCols + ") SELECT RICHTUNG, " + keys +
               "JAHR, QUARTAL, MONAT, KW, JAMO, " + figs + extra + " FROM STATISTIK GROUP BY RICHTUNG, " + keys +
               "JAHR, QUARTAL, MONAT, KW, JAMO";
    };
    // Price per unit of one STATISTIK row. A quantity of zero gives NULL, which MIN and MAX pass
    // over; on credit notes quantity and net are both negative, so the price comes out positive.
    const QByteArray unit = "CASE WHEN MENGE <> 0 THEN _KH_ROUND_RATIO(CAST(NETTO AS NUMERIC), 1, CAST(MENGE AS NUMERIC), 4, 1) END";
    // main() runs these by position: 0 to 4 empty the tables, 5 takes the two dates, 6 to 9 take
    // no values. The aggregates read STATISTIK, so they have to follow statement 5.
    return {"DELETE FROM STATISTIK", "DELETE FROM STATFIRMA", "DELETE FROM STATADR", "DELETE FROM STATART",
            "DELETE FROM STATADRART", lines, agg("STATFIRMA", "", "", ""), agg("STATADR", "ADRESSE, ADRGR, ", "", ""),
            agg("STATART", "ARTIKEL, WGR, ", ", MINPREIS, MAXPREIS",
                ", CAST(MIN(" + unit + ") AS NUMERIC(19,4)), CAST(MAX(" + unit + ") AS NUMERIC(19,4))"),
            agg("STATADRART", "ADRESSE, ADRGR, ARTIKEL, WGR, ", "", "")};
}

struct Summary
{
    std::vector<double> ours, plain;
};

// Works on a copy because it sorts; after that the first and last entries are the range. The ratio
// is that of the medians, and 0 is printed where the plain median is zero.
void print(const char* what, Summary s)
{
    std::sort(s.ours.begin(), s.ours.end());
    std::sort(s.plain.begin(), s.plain.end());
    const double mo = bench::median(s.ours), mp = bench::median(s.plain);
    std::printf("%-28s ours median %.3f s (%.3f - %.3f), plain median %.3f s (%.3f - %.3f), ratio %.2f\n", what, mo,
                s.ours.front(), s.ours.back(), mp, s.plain.front(), s.plain.back(), mp > 0 ? mo / mp : 0.0);
}

double loadAverage()
{
    std::ifstream f("/proc/loadavg");
    double l = 0;
    f >> l;
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each round appear as it ends, even when the output goes to a file or a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_khstatistik sqlite|pg [conninfo] [lines] [rounds]\n");
        return 2;
    }
    const int lines = args.next(QStringLiteral("1000000")).toInt();
    const int rounds = std::max(1, args.next(QStringLiteral("5")).toInt());
    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_khst"));
    db::Connection c;
    c.open(scratch.params());
    {
        QStringList tables;
        for (const char* t : Tables)
            tables << QString::fromLatin1(t);
        bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), tables);
        QString text;
        readScriptFile(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), text);
        // Just the blocks whose name starts with STAT_V are run, the views the tabs read. They
        // come after the tables because they select from them.
        for (const QString& block : splitScriptBlocks(text).blocks)
            if (GetName(block.trimmed(), true).startsWith(QStringLiteral("STAT_V")))
                c.exec(block.trimmed());
    }
    const double write = bench::seconds([&] { writeTenant(args, scratch, lines); });
    std::printf("%s: %d lines of %d documents written in %.1f s; load average %.2f\n", scratch.engineName(), lines,
                lines / 20, write, loadAverage());
    registerStatistikProcedures(db::ProcedureRegistry::global());

    const QDate von(2023, 1, 1), bis(2024, 12, 31);
    const RunRequest req = makeRunRequest(von, bis, {true, true, true, true, true}, true);
    // plainList, like selectList further down, holds bare pointers into such an array and is used
    // again in each round, so the arrays must stay alive and unchanged until the last one.
    std::vector<QByteArray> plainSql = plainPreparation(args.pg());
    std::vector<const char*> plainList;
    for (const QByteArray& s : plainSql)
        plainList.push_back(s.constData());
    FilterState all = applyFilter(FilterState{}, 2, {});
    std::vector<std::pair<QString, BuiltQuery>> tabs;
    // The tabs of StatQuery come first and the four overviews after them. The printout at the end
    // tells them apart by the index 13, which therefore has to equal int(StatQuery::AR6) + 1.
    for (int i = 0; i <= int(StatQuery::AR6); ++i)
        tabs.emplace_back(viewName(StatQuery(i)), buildQuery(StatQuery(i), all));
    for (int zeit = 0; zeit < 4; ++zeit)
        tabs.emplace_back(QStringLiteral("STAT_VFIRM%1").arg(4 - zeit), buildFirmQuery(zeit, 2023, 2024, 0, 11));
    std::vector<QByteArray> selects;
    for (const auto& [name, q] : tabs)
        selects.push_back("SELECT * FROM " + name.toLatin1());
    std::vector<const char*> selectList;
    for (const QByteArray& s : selects)
        selectList.push_back(s.constData());

    Summary prep;
    std::vector<Summary> tabTimes(tabs.size());
    qint64 rows = 0;
    for (int round = 0; round < rounds; ++round) {
        RunResult r;
        prep.ours.push_back(bench::seconds([&] { r = runPreparation(c, req.params, {}); }));
        // The module's rows are counted now because the plain statements empty and refill the same
        // tables. The tabs further down are thus read from what the plain statements built.
        rows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM STATISTIK")).toLongLong();
        if (r.ran.size() != 5)
            std::printf("preparation did not run whole: %s\n", qPrintable(r.error));
        const qint64 firm = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM STATADRART")).toLongLong();
        std::unique_ptr<bench::PlainStatements> p = bench::openPlainStatements(args.pg(), scratch.params().database, plainList);
        prep.plain.push_back(bench::seconds([&] {
            p->begin();
            for (int s = 0; s < 5; ++s)
                p->run(s, {});
            p->run(5, {von, bis});
            for (int s = 6; s < 10; ++s)
                p->run(s, {});
            p->commit();
        }));
        p.reset();
        // Compared by the number of rows in the work table and in STATADRART, the aggregate with
        // the most grouping keys.
        if (c.selectValue(QStringLiteral("SELECT COUNT(*) FROM STATISTIK")).toLongLong() != rows
            || c.selectValue(QStringLiteral("SELECT COUNT(*) FROM STATADRART")).toLongLong() != firm)
            std::printf("the plain statements built other tables\n");
        std::printf("round %d: preparation %.2f s, plain %.2f s; load average %.2f\n", round + 1, prep.ours.back(),
                    prep.plain.back(), loadAverage());
        std::unique_ptr<bench::PlainStatements> sel = bench::openPlainStatements(args.pg(), scratch.params().database, selectList);
        for (size_t t = 0; t < tabs.size(); ++t) {
            db::Query q(c);
            tabTimes[t].ours.push_back(bench::seconds([&] {
                setBuiltQuery(q, tabs[t].second);
                q.Open();
                // Going to the last row makes the figure cover the whole result. Building the
                // query counts too, closing it does not.
                q.Last();
            }));
            q.Close();
            tabTimes[t].plain.push_back(bench::seconds([&] { sel->run(int(t), {}); }));
        }
    }
    std::printf("%lld prepared lines\n", static_cast<long long>(rows));
    print("preparation", prep);
    for (size_t t = 0; t < tabs.size(); ++t)
        print(qPrintable(tabs[t].first + (t >= 13 ? QStringLiteral(" (overview)") : QString())), tabTimes[t]);
    std::printf("load average at the end %.2f\n", loadAverage());
    return 0;
}
