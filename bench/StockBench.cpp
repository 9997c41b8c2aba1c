// How fast the stock figures, deposit balances and statements are recomputed
// over many document lines, how fast a stocktaking and a batch booking run,
// each against hand-written SQL through the engine's own interface.
//   khbench_stock sqlite [lines] [articles] [batchrows]
//   khbench_stock pg "<libpq connection string>" [lines] [articles] [batchrows]
// Defaults: 1,000,000 lines over 50,000 articles and 500 customers, a batch of
// 10,000 rows. Each measure is the median of five runs, the two sides taking
// turns; the results of both sides are compared:
//   figures:     every stock article's figures (articleFigures), every deposit
//                balance (depositBalances) and the statements of 50 articles
//                (movementStatement) against one GROUP BY query each;
//   stocktaking: SET_INVENTUR + SET_INVBUCHEN of every article against an
//                INSERT ... SELECT and one UPDATE of ARTIKEL;
//   batch:       BUCHESTAPEL against the copy and one UPDATE per row.
// Prints seconds and the ratio ours / plain of each.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "stock/BatchTables.h"
#include "stock/StockFigures.h"
#include "stock/StockProcedures.h"
#include "stock/TDMLAGER.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

using namespace kh;
using namespace kh::db;

namespace {

// Not constant because main replaces it from the command line. articleOf takes it as the modulus,
// so it must be positive and hold its final value before the seeding starts.
int Articles = 50000;
constexpr int Customers = 500;
const QDate Start(2024, 1, 1);
const QDate InvDatum(2024, 6, 30);

// Wraps n around the article count and pads to six digits: with 50,000 articles, n = 50,007 gives
// H000007. The leading H keeps each number between the limits "" and "ZZZZZZZZ" that the
// stocktaking passes.
QString articleOf(int n) { return QStringLiteral("H%1").arg(n % Articles, 6, 10, QLatin1Char('0')); }

// Master data: articles (every other one counted on 1 March), main articles,
// a deposit type, customers with a deposit account carried forward on 15 January.
void seedMaster(Connection& c)
{
    // One transaction around the whole load spares a commit per statement. The same holds in
    // seedLines.
    Transaction tx(c);
    // Each round writes up to 250 articles with one INSERT per table. At four values a row that
    // binds at most 1,000 parameters, so a wider row or a larger step must stay within the
    // database's parameter limit.
    for (int a = 0; a < Articles; a += 250) {
        QStringList rows, heads;
        QVariantList p, h;
        for (int i = a; i < std::min(Articles, a + 250); ++i) {
            rows << QStringLiteral("(?, ?, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, 0, 0)");
            // Odd articles start with a count of 5 dated 1 March, even ones with 0 and no date.
            // Both branches of the AR_INVDATUM test in PlainStock are thus used: every line counts
            // for an even article, only those after 1 March for an odd one.
            p << articleOf(i) << QStringLiteral("Artikel %1").arg(i) << (i % 2 ? 5.0 : 0.0)
              << (i % 2 ? QVariant(QDate(2024, 3, 1)) : QVariant());
            heads << QStringLiteral("(?, ?, 1.25)");
            h << articleOf(i) << QStringLiteral("Artikel %1").arg(i);
        }
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_WGR, AR_BESTAND, AR_KOLLIBESTAND, "
                              "AR_EKMENGE, AR_KOLLIEK, AR_EKWERT, AR_VKMENGE, AR_KOLLIVK, AR_VKWERT, AR_VORJAHR, "
                              "AR_INVENTUR, AR_INVDATUM, AR_KOLLIINV, AR_VJKOLLI) VALUES ") + rows.join(u','), p);
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS) VALUES ") +
                   heads.join(u','), h);
    }
    // Number 3 ties the deposit data together: the customers' accounts carry it in AA_HARTNR and
    // the deposit lines in BP_HAUPTARTIKEL.
    c.exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE) "
                          "VALUES (3, 'Kiste', 1.5, 0, 0)"));
    c.exec(QStringLiteral("INSERT INTO PARAMETER (PA_VK, PA_EK) VALUES ('11111', '1111')"));
    // The numbers 10000 to 10499 are the addresses seedLines gives its lines. Each account starts
    // at 20, and PlainDeposit adds only lines dated after 15 January to that.
    for (int k = 0; k < Customers; ++k)
        c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM, "
                              "AA_VKMENGE, AA_BESTAND) VALUES ('K', 'P', ?, '3', 20, '2024-01-15', 0, 20)"),
               {10000 + k});
    tx.commit();
}

// Lines of every kind: sales, purchases, complaints, orders, batch rows, deposits.
void seedLines(Connection& c, int lines)
{
    // Kennzeichen, Belegart and Posart of a line, picked by n % 10. Nine of ten lines are article
    // lines and the tenth is a deposit line. PlainStock treats E/B, E, L and V differently and
    // gives V/K a minus sign, so dropping a kind leaves a branch of the comparison untested.
    static const char* const kinds[][3] = {{"V", "L", "A"}, {"V", "R", "A"}, {"V", "L", "A"}, {"E", "L", "A"},
                                           {"E", "R", "A"}, {"V", "K", "A"}, {"E", "B", "A"}, {"L", "Z", "A"},
                                           {"L", "A", "A"}, {"V", "L", "P"}};
    Transaction tx(c);
    // 500 rows with 14 values each bind 7,000 parameters per statement; a new column raises that
    // by 500.
    for (int from = 0; from < lines; from += 500) {
        QStringList rows;
        QVariantList p;
        for (int n = from; n < std::min(lines, from + 500); ++n) {
            // Everything in a line follows from n, so each run with the same arguments loads the
            // same data. For n = 9 the kind is V/L/P: deposit 3, customer 10009, 10 January, 3
            // Kolli, BP_MENGE 30, BP_LMENGE 3 and a value of 37.50. Being dated before 15 January,
            // it does not enter the balance.
            const auto& k = kinds[n % 10];
            const bool deposit = k[2][0] == 'P';
            const double kolli = 1 + n % 7;
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Multiplying by 7 spreads neighbouring lines over different articles. Stock lines of
            // kind L have address 0 because they belong to no customer or supplier.
            p << k[0] << k[1] << k[2] << (deposit ? QStringLiteral("3") : articleOf(n * 7))
              << qint64(k[0][0] == 'L' && !deposit ? 0 : 10000 + n % Customers) << Start.addDays(n % 300)
              << Start.addDays(n % 300 + 1) << kolli << kolli * 10 << (deposit ? kolli : kolli * 10)
              << QVariant::fromValue(Currency::fromDouble(kolli * 12.5)) << true << deposit
              << qint64(k[0][0] == 'L' ? 0 : 1);
        }
        c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, "
                              "BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LWERT, "
                              "BP_LAGER, BP_ADRART, BP_POSNR) VALUES ") + rows.join(u','), p);
    }
    tx.commit();
}

// --- hand-written SQL ---------------------------------------------------------------------

// Stock: purchase side E (not B) and L/Z, sales side V (not N/F) and L/A;
// the signs written out by hand.
const char* const PlainStock =
    "SELECT A.AR_ARTIKELNUMMER, "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B' THEN P.BP_LMENGE ELSE 0 END), "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'G' THEN -P.BP_LMENGE "
    "WHEN (P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART <> 'B') OR (P.BP_KENNZEICHEN = 'L' AND P.BP_BELEGART <> 'A') "
    "THEN P.BP_LMENGE ELSE 0 END), "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('G', 'K') THEN -P.BP_LMENGE "
    "WHEN P.BP_KENNZEICHEN = 'V' OR (P.BP_KENNZEICHEN = 'L' AND P.BP_BELEGART = 'A') THEN P.BP_LMENGE ELSE 0 END), "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B' THEN P.BP_LWERT END), "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'G' THEN -P.BP_LWERT "
    "WHEN (P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART <> 'B') OR (P.BP_KENNZEICHEN = 'L' AND P.BP_BELEGART <> 'A') "
    "THEN P.BP_LWERT END), "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('G', 'K') THEN -P.BP_LWERT "
    "WHEN P.BP_KENNZEICHEN = 'V' OR (P.BP_KENNZEICHEN = 'L' AND P.BP_BELEGART = 'A') THEN P.BP_LWERT END) "
    "FROM BELEGPOS P JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL "
    "WHERE P.BP_POSART = 'A' AND P.BP_LAGER = TRUE AND P.BP_MENGE <> 0 AND P.BP_KENNZEICHEN IN ('V', 'E', 'L') "
    "AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F')) "
    "AND (A.AR_INVDATUM IS NULL OR P.BP_DATUM > A.AR_INVDATUM) GROUP BY A.AR_ARTIKELNUMMER";
// The line conditions stand in the ON part, so an account without matching lines still yields a
// row, and COALESCE makes its balance the bare AA_VORJAHR. That is the case for most customers:
// deposit lines have n % 10 = 9, so they reach only 50 of the 500. Grouping by AA_NR gives one row
// per account, and MAX merely picks that account's single AA_VORJAHR.
const char* const PlainDeposit =
    "SELECT AA.AA_ADRNR, MAX(AA.AA_VORJAHR) + COALESCE(SUM(CASE WHEN P.BP_BELEGART IN ('G', 'K') THEN -P.BP_LMENGE "
    "ELSE P.BP_LMENGE END), 0) FROM ADRARTIKEL AA LEFT JOIN BELEGPOS P ON P.BP_ADRESSNR = AA.AA_ADRNR "
    "AND P.BP_HAUPTARTIKEL = AA.AA_HARTNR AND P.BP_POSART = 'P' AND P.BP_ADRART = TRUE AND P.BP_KENNZEICHEN = 'V' "
    "AND P.BP_BELEGART NOT IN ('N', 'F') AND P.BP_DATUM > AA.AA_VJDATUM "
    "WHERE AA.AA_ART = 'P' AND AA.AA_TYP = 'K' GROUP BY AA.AA_NR, AA.AA_ADRNR";
// Both date limits are inclusive. The parameters are article, first day and last day, in that
// order.
const char* const PlainStatement =
    "SELECT * FROM BELEGPOS WHERE BP_POSART = 'A' AND BP_LAGER = TRUE AND BP_KENNZEICHEN IN ('E', 'V', 'L') "
    "AND BP_HAUPTARTIKEL = $1 AND BP_DATUM >= $2 AND BP_DATUM <= $3 ORDER BY BP_DATUM";
// The expected quantity is last year's stock plus the last count plus the signed movements after
// that count, up to and including $1. Orders (E/B) count as 0. The LEFT JOIN gives articles
// without movements a row too. The counted quantity is written at once as expected plus 1, the
// same value our side gets from a separate UPDATE, so both sides book equal counts.
const char* const PlainInventur =
    "INSERT INTO INVENTUR (IV_HAUPTARTIKEL, IV_SOLLMENGE, IV_ISTMENGE, IV_ISTKOLLI, IV_ISTDATUM) "
    "SELECT A.AR_ARTIKELNUMMER, A.AR_VORJAHR + A.AR_INVENTUR + COALESCE(S.M, 0), "
    "A.AR_VORJAHR + A.AR_INVENTUR + COALESCE(S.M, 0) + 1, 1, $1 FROM ARTIKEL A LEFT JOIN "
    "(SELECT P.BP_HAUPTARTIKEL AS ART, SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B' THEN 0 "
    "WHEN P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART NOT IN ('G', 'K') THEN -P.BP_LMENGE "
    "WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'G' THEN -P.BP_LMENGE "
    "WHEN P.BP_KENNZEICHEN = 'L' AND P.BP_BELEGART = 'A' THEN -P.BP_LMENGE ELSE P.BP_LMENGE END) AS M "
    "FROM BELEGPOS P JOIN ARTIKEL X ON X.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL WHERE P.BP_POSART = 'A' "
    "AND P.BP_LAGER = TRUE AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F')) "
    "AND (X.AR_INVDATUM IS NULL OR P.BP_DATUM > X.AR_INVDATUM) AND P.BP_DATUM <= $1 GROUP BY P.BP_HAUPTARTIKEL) S "
    "ON S.ART = A.AR_ARTIKELNUMMER";
// Takes the counted quantity as the new base and adds only movements dated after $1. PlainInventur
// takes those up to and including $1, so a line on the day of the count enters exactly once. The
// final WHERE is needed because an article without an INVENTUR row would otherwise get NULL from
// the SUM.
const char* const PlainInvBuchen =
    "UPDATE ARTIKEL SET AR_INVENTUR = (SELECT SUM(I.IV_ISTMENGE) FROM INVENTUR I WHERE I.IV_HAUPTARTIKEL = "
    "ARTIKEL.AR_ARTIKELNUMMER), AR_INVDATUM = $1, AR_VORJAHR = 0, AR_BESTAND = (SELECT SUM(I.IV_ISTMENGE) FROM "
    "INVENTUR I WHERE I.IV_HAUPTARTIKEL = ARTIKEL.AR_ARTIKELNUMMER) + COALESCE((SELECT SUM(CASE WHEN "
    "P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART NOT IN ('G', 'K') THEN -P.BP_LMENGE WHEN P.BP_KENNZEICHEN = 'L' "
    "AND P.BP_BELEGART = 'A' THEN -P.BP_LMENGE WHEN P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B' THEN 0 "
    "ELSE P.BP_LMENGE END) FROM BELEGPOS P WHERE P.BP_HAUPTARTIKEL = ARTIKEL.AR_ARTIKELNUMMER AND P.BP_POSART = 'A' "
    "AND P.BP_LAGER = TRUE AND P.BP_DATUM > $1 AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F'))), 0) "
    "WHERE AR_ARTIKELNUMMER IN (SELECT IV_HAUPTARTIKEL FROM INVENTUR)";
const char* const PlainDeleteInventur = "DELETE FROM INVENTUR";
// Positions of the statements in the list main passes to openPlainStatements; the two orders must
// be changed together.
enum { Stock, Deposit, Statements, Inventur, InvBuchen, DeleteInventur };

// Returns our median and hands the other back through plainMedian. Both functions run five times
// with nothing in between, so each must leave the data as it found it. Stocktaking and batch
// booking change tables and need untimed preparation, which is why they have loops of their own.
double median5(const std::function<void()>& ours, const std::function<void()>& plain, double& plainMedian)
{
    std::vector<double> a, b;
    for (int i = 0; i < 5; ++i) {
        a.push_back(bench::seconds(ours));
        b.push_back(bench::seconds(plain));
    }
    plainMedian = bench::median(b);
    return bench::median(a);
}

// A ratio above 1 means ours is slower: 3.0 s against 2.0 s prints 1.50.
void line(const char* what, double ours, double plain)
{
    printf("%-12s ours %8.3f s   plain %8.3f s   ratio %.2f\n", what, ours, plain, ours / plain);
}

// Every run of the stocktaking starts from articles without a count.
void resetCounts(Connection& c)
{
    // This also removes the counts of 1 March from seedMaster, so the expected quantity then
    // covers every stock line up to the count date. AR_BESTAND can stay, as PlainInvBuchen
    // overwrites it without reading it.
    c.exec(QStringLiteral("UPDATE ARTIKEL SET AR_INVENTUR = 0, AR_KOLLIINV = 0, AR_INVDATUM = NULL, AR_VORJAHR = 0"));
}

} // namespace

// The sections share one database and their order matters. The figures need the seeded counts,
// which the stocktaking clears, and the batch booking comes last because it adds lines to
// BELEGPOS. Returns 2 for wrong arguments, 1 if a comparison fails, otherwise 0; a failed
// comparison does not stop the later measures.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_stock sqlite|pg [connection] [lines] [articles] [batchrows]\n");
        return 2;
    }
    const bool pg = args.pg();
    // The order of the three next() calls is the order of the numbers on the command line.
    const int lines = args.next(QStringLiteral("1000000")).toInt();
    Articles = args.next(QStringLiteral("50000")).toInt();
    const int batchRows = args.next(QStringLiteral("10000")).toInt();
    auto& reg = ProcedureRegistry::global();
    // The procedures are later called by name, so they are registered before the first
    // runProcedure.
    registerDatabaseProcedures(reg);
    registerDocumentProcedures(reg);
    registerStockProcedures(reg);

    // Declared before the connection and the plain statements, so it is destroyed after them.
    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_stock"));
    const ConnectionParams& params = scratch.params();
    int rc = 0;
    Connection c;
    c.open(params);
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"), QStringLiteral("HAUPTARTIKEL"),
                                  QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART"), QStringLiteral("PARAMETER"),
                                  QStringLiteral("PARTIE"), QStringLiteral("INVENTUR"), QStringLiteral("BELEG")});
    // Applies the same conditions on Posart, Kennzeichen and Lager as PlainStatement.
    c.execScript(QStringLiteral("CREATE VIEW KTAUSZUGART AS SELECT P.* FROM BELEGPOS P WHERE P.BP_POSART = 'A' "
                                "AND P.BP_KENNZEICHEN IN ('E', 'V', 'L') AND P.BP_LAGER = TRUE"));
    seedMaster(c);
    seedLines(c, lines);
    // Gives PostgreSQL's planner statistics on the tables just filled; without them it may choose
    // poor plans for the large joins.
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
    // Opened only now because the statements refer to tables that must exist first. The list
    // follows the order of the enum.
    std::unique_ptr<bench::PlainStatements> plain = bench::openPlainStatements(
        pg, params.database,
        {PlainStock, PlainDeposit, PlainStatement, PlainInventur, PlainInvBuchen, PlainDeleteInventur});
    printf("%s: %d lines, %d articles, %d customers, batch of %d rows\n", pg ? "PostgreSQL" : "SQLite", lines, Articles,
           Customers, batchRows);

    // --- figures ---------------------------------------------------------------------------
    std::map<QString, ArticleFigures> figures;
    std::map<DepositAccountKey, DepositBalance> deposits;
    qint64 statementRows = 0;
    TDMLAGER lager(c);
    double plainFigures = 0;
    const double oursFigures = median5(
        [&] {
            figures = articleFigures(c);
            deposits = depositBalances(c);
            // Reset in each run, otherwise the count printed at the end would be five times too
            // high.
            statementRows = 0;
            // Steps of 97 spread the 50 articles over numbers 0 to 4753; with fewer articles
            // articleOf wraps them around.
            for (int a = 0; a < 50; ++a) {
                lager.Filter.artikel = articleOf(a * 97);
                lager.Filter.von = Start;
                // Day 365 is 31 December 2024, after the last seeded line, so the statement covers
                // all of an article's movements.
                lager.Filter.bis = Start.addDays(365);
                lager.BewegungenOeffnen();
                // Reads every row inside the measured time, so that opening the query alone does
                // not pass for a finished statement.
                lager.Qy_Bewegungen.fetchAll();
                statementRows += lager.Qy_Bewegungen.fetchedRowCount();
            }
            lager.Qy_Bewegungen.Close();
        },
        [&] {
            plain->run(Stock, {});
            plain->run(Deposit, {});
            for (int a = 0; a < 50; ++a)
                plain->run(Statements, {articleOf(a * 97), Start, Start.addDays(365)});
        },
        plainFigures);
    // The results of both sides.
    {
        // The check runs the plain query once more, outside the measured time, and compares it
        // with what our last run left in figures.
        Rows r = c.select(QString::fromLatin1(PlainStock).replace(u'$', u'?'));
        int compared = 0, differ = 0;
        while (r.next()) {
            // An article missing from our result gets an empty entry here, so it shows up as a
            // difference as soon as one of the plain sums is not zero.
            const ArticleFigures& f = figures[r.value(0).toString().trimmed()];
            ++compared;
            // The value sums in PlainStock have no ELSE and are NULL for an article without lines
            // on that side, while the quantity sums give 0. NULL is therefore read as 0.
            const auto money = [&r](int i) { return r.value(i).isNull() ? 0.0 : Currency::fromVariant(r.value(i)).toDouble(); };
            if (std::fabs(f.beMenge - r.value(1).toDouble()) > 1e-6 || std::fabs(f.ekMenge - r.value(2).toDouble()) > 1e-6 ||
                std::fabs(f.vkMenge - r.value(3).toDouble()) > 1e-6 || std::fabs(f.beWert.toDouble() - money(4)) > 1e-3 ||
                std::fabs(f.ekWert.toDouble() - money(5)) > 1e-3 || std::fabs(f.vkWert.toDouble() - money(6)) > 1e-3)
                ++differ;
        }
        Rows d = c.select(QString::fromLatin1(PlainDeposit));
        while (d.next()) {
            ++compared;
            // The plain query returns only address and balance. Type K is fixed by its WHERE, and
            // number 3 is the only deposit seeded, so the address is enough to build the key.
            const auto it = deposits.find({QStringLiteral("K"), d.value(0).toLongLong(), QStringLiteral("3")});
            if (it == deposits.end() || std::fabs(it->second.bestand() - d.value(1).toDouble()) > 1e-6)
                ++differ;
        }
        if (differ > 0) {
            fprintf(stderr, "figures: %d of %d results differ\n", differ, compared);
            rc = 1;
        }
        printf("figures compared: %d stock articles and deposit accounts, %lld statement lines\n", compared,
               static_cast<long long>(statementRows));
    }
    line("figures", oursFigures, plainFigures);

    // --- stocktaking -------------------------------------------------------------------------
    std::vector<double> oursPrepare, oursBook, plainPrepare, plainBook;
    for (int run = 0; run < 5; ++run) {
        // Run before each side, because the booking of the other has just set counts and dates
        // that would change the expected quantities.
        resetCounts(c);
        oursPrepare.push_back(bench::seconds([&] {
            runProcedure(c, QStringLiteral("SET_INVENTUR"),
                         {{"VARTIKEL", ""}, {"BARTIKEL", "ZZZZZZZZ"}, {"VWGR", 0}, {"BWGR", 9999}, {"IDATUM", InvDatum},
                          {"ISELEKT", ""}});
        }));
        // Stands in for entering the counts and is not timed. One more than expected makes sure
        // the booking really changes the stock.
        c.exec(QStringLiteral("UPDATE INVENTUR SET IV_ISTMENGE = IV_SOLLMENGE + 1, IV_ISTKOLLI = 1"));
        oursBook.push_back(bench::seconds(
            [&] { runProcedure(c, QStringLiteral("SET_INVBUCHEN"), {{"IEKPREIS", false}, {"INULL", false}}); }));
        resetCounts(c);
        plainPrepare.push_back(bench::seconds([&] {
            // The commit lies inside the measured time, so the cost of making the changes durable
            // counts for the plain side.
            plain->begin();
            plain->run(DeleteInventur, {});
            plain->run(Inventur, {InvDatum});
            plain->commit();
        }));
        plainBook.push_back(bench::seconds([&] {
            plain->begin();
            plain->run(InvBuchen, {InvDatum});
            plain->commit();
        }));
    }
    line("  prepare", bench::median(oursPrepare), bench::median(plainPrepare));
    line("  book", bench::median(oursBook), bench::median(plainBook));
    // The sum of the two medians, which need not be the median of the five total times.
    const double oursInv = bench::median(oursPrepare) + bench::median(oursBook);
    const double plainInv = bench::median(plainPrepare) + bench::median(plainBook);
    line("stocktaking", oursInv, plainInv);
    {
        // After the plain side's booking our recompute agrees with it: the
        // stock on the day is the count, the stock now what the rows hold.
        runProcedure(c, QStringLiteral("SET_INVENTUR"),
                     {{"VARTIKEL", ""}, {"BARTIKEL", "ZZZZZZZZ"}, {"VWGR", 0}, {"BWGR", 9999}, {"IDATUM", InvDatum},
                      {"ISELEKT", ""}});
        // The last booking set AR_INVDATUM to InvDatum and AR_VORJAHR to 0. No movement can be
        // both after that date and not later than it, so the expected quantity must equal the
        // count just booked.
        const double soll = c.selectValue(QStringLiteral("SELECT SUM(IV_SOLLMENGE) FROM INVENTUR")).toDouble();
        const double counted = c.selectValue(QStringLiteral("SELECT SUM(AR_INVENTUR) FROM ARTIKEL")).toDouble();
        double recomputed = 0;
        for (const auto& [a, f] : articleFigures(c))
            recomputed += f.bestand();
        // AR_BESTAND still holds what the plain UPDATE stored, count plus later movements. The
        // recomputed stock must reach the same total.
        const double stock = c.selectValue(QStringLiteral("SELECT SUM(AR_BESTAND) FROM ARTIKEL")).toDouble();
        if (std::fabs(soll - counted) > 1e-3 || std::fabs(recomputed - stock) > 1e-3) {
            fprintf(stderr, "stocktaking: SOLL %.3f, counted %.3f, recomputed %.3f, stored %.3f\n", soll, counted,
                    recomputed, stock);
            rc = 1;
        }
    }

    // --- batch booking -------------------------------------------------------------------------
    TDMREORG reorg(&c);
    int batch = 0;
    qint64 batchRowsMade = 0;
    const auto newBatch = [&]() {
        // Every call uses a new date, from day 400 on, so the ten batches of the five runs have
        // different dates, all later than the seeded lines.
        const QString name = createBatch(c, reorg, QStringLiteral(KH_SOURCE_DIR "/data"), QString(), StockBatchPrefix,
                                         Start.addDays(400 + batch++));
        Transaction tx(c);
        // Copies article lines from the start of BELEGPOS as stock movements: even numbers become
        // Z with factor 1, odd ones A with factor -1. Deposit lines in that range are left out, so
        // a batch holds fewer rows than batchRows.
        c.exec(QStringLiteral("INSERT INTO %1 (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, BP_DATUM, "
                              "BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LWERT, BP_LAGFAKT, BP_LAGER, BP_POSNR) "
                              "SELECT 'L', CASE WHEN BP_LFDNUMMER % 2 = 0 THEN 'Z' ELSE 'A' END, 'A', BP_HAUPTARTIKEL, "
                              "BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LWERT, "
                              "CASE WHEN BP_LFDNUMMER % 2 = 0 THEN 1 ELSE -1 END, TRUE, 0 FROM BELEGPOS "
                              "WHERE BP_POSART = 'A' AND BP_LFDNUMMER <= ?")
                   .arg(name),
               {qint64(batchRows)});
        tx.commit();
        // Counted rather than assumed, since the filter on BP_POSART makes the number smaller than
        // batchRows. The total is checked after the last run.
        batchRowsMade += c.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toLongLong();
        return name;
    };
    std::vector<double> oursBatch, plainBatch;
    for (int run = 0; run < 5; ++run) {
        const QString mine = newBatch();
        oursBatch.push_back(bench::seconds([&] {
            runProcedure(c, QStringLiteral("BUCHESTAPEL"), {{"IFNAME", mine}, {"IBUCHART", 0}});
        }));
        // Each side books a batch of its own with the same contents, and creating it is not timed.
        const QString theirs = newBatch();
        // Opened anew in each run because the table name is part of the SQL text and cannot be
        // bound as a parameter. The pointer from constData() is valid only until this statement
        // ends.
        std::unique_ptr<bench::PlainStatements> p = bench::openPlainStatements(
            pg, params.database,
            {QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, BP_DATUM, "
                            "BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LWERT, BP_LAGFAKT, BP_LAGER, BP_BELEGNUMMER) "
                            "SELECT 'L', BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, BP_DATUM, BP_KART_ANZAHL, BP_MENGE, "
                            "BP_LMENGE, BP_LWERT, BP_LAGFAKT, TRUE, %1 FROM %2")
                 .arg(batchNumber(theirs))
                 .arg(theirs)
                 .toUtf8()
                 .constData(),
             "UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND + $1, AR_KOLLIBESTAND = AR_KOLLIBESTAND + $2, "
             "AR_EKMENGE = AR_EKMENGE + $3, AR_VKMENGE = AR_VKMENGE + $4 WHERE AR_ARTIKELNUMMER = $5 "
             "AND (AR_INVDATUM IS NULL OR AR_INVDATUM < $6)"});
        // The values for the UPDATE are worked out before the clock starts, in the order $1 to $6.
        std::vector<std::vector<QVariant>> rows;
        {
            Rows r = c.select(QStringLiteral("SELECT BP_LAGFAKT, BP_LMENGE, BP_KART_ANZAHL, BP_HAUPTARTIKEL, BP_DATUM FROM %1")
                                  .arg(theirs));
            while (r.next()) {
                // The factor gives the stock change its sign and decides whether the quantity goes
                // to AR_EKMENGE or AR_VKMENGE. An A row with quantity 30 and 3 Kolli gives -30,
                // -3, 0, 30; a Z row gives 30, 3, 30, 0.
                const double s = r.value(0).toDouble();
                rows.push_back({s * r.value(1).toDouble(), s * r.value(2).toDouble(), s > 0 ? r.value(1).toDouble() : 0.0,
                                s < 0 ? r.value(1).toDouble() : 0.0, r.value(3).toString(), r.value(4).toDate()});
            }
        }
        plainBatch.push_back(bench::seconds([&] {
            p->begin();
            // 0 and 1 are positions in p's own list, not values of the enum. The UPDATE skips
            // articles counted on or after the line's date; after the stocktaking that is every
            // line up to 30 June.
            p->run(0, {});
            for (const auto& v : rows)
                p->run(1, v);
            p->commit();
        }));
    }
    // Seeded stock lines are not counted, as seedLines sets no BP_BELEGNUMMER. What remains are
    // the rows booked by both sides, which must match the rows of all ten batches.
    const qint64 booked =
        c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L' AND BP_BELEGNUMMER > 0"))
            .toLongLong();
    if (booked != batchRowsMade) {
        fprintf(stderr, "batch: %lld rows booked, %lld expected\n", static_cast<long long>(booked),
                static_cast<long long>(batchRowsMade));
        rc = 1;
    }
    line("batch", bench::median(oursBatch), bench::median(plainBatch));
    // Releases the plain side's statements before our connection closes and the scratch database
    // goes.
    plain.reset();
    c.close();
    return rc;
}
