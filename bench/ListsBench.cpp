// How fast the printed lists are prepared over 100,000 rows each, from their
// own preparation to the last row the grid would show, against the same
// result by one hand-written statement over the base tables through the
// engine's own interface: the customer list of the master-data lists with a
// stored selection row and order, the open-item list of receivables, the
// price list and the lot list with its filter on; the hand-written side reads
// every column of every row once, as the list side's store holds them. Then, with t the time of
// one delivery note of 20 lines written to the PDF archive, the PDF export of
// the batch print over 1,000 notes and the archive of 1,000 lots, each in
// documents per second against 1/t, and the time of the last hundred against
// the first hundred (their sums, and the median of each document's time, which
// the check compares).
//   khbench_lists sqlite [rows] [documents]
//   khbench_lists pg "<libpq connection string>" [rows] [documents]
// Defaults: 100,000 rows per list, 1,000 documents; 0 documents runs the
// lists alone (for profiling them). Each list is run five
// times, the two sides taking turns; medians and ranges are printed with the
// ratio ours / plain, and the row counts of both sides are compared.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "stock/OPListen.h"
#include "stock/PriceLists.h"
#include "stock/TDMPOS.h"
#include "stock/TDMSTDRUCK.h"

#include "documentflow/Belegdruck.h"
#include "documentflow/LotArchive.h"
#include "documentflow/TDMREPORT.h"
#include "documents/TDMBELEG.h"

#include "core/app/ProcedureCatalog.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/db/Query.h"
#include "core/dbmaint/ProcedureScript.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kh;
using namespace kh::db;

namespace {

const QDate Start(2024, 1, 1);
// 2024 has 366 days and 2025 has 365, so an offset of i % Days runs from 1 January 2024 to 31
// December 2025.
constexpr int Days = 731;

// Inserts n rows in statements of 200 rows; row(i, values) appends the
// values of row i.
void insertRows(Connection& c, const QString& head, const QString& placeholders, int n,
                const std::function<void(int, QVariantList&)>& row)
{
    // All statements share one transaction, committed after the last of them.
    Transaction tx(c);
    // The last statement takes what is left: 450 rows go out as 200, 200 and 50.
    for (int from = 0; from < n; from += 200) {
        QStringList rows;
        QVariantList p;
        for (int i = from; i < std::min(n, from + 200); ++i) {
            rows << placeholders;
            // The values of all rows form one flat list, so row must append exactly as many as
            // placeholders has question marks, in the same order. One too few would shift the
            // values of all later rows.
            row(i, p);
        }
        c.exec(head + rows.join(u','), p);
    }
    tx.commit();
}

// The data is laid out so that each of the four lists keeps exactly n rows under the selection
// main gives it. Whoever changes a value here must check it against that selection, because main
// reports a failure when a list returns fewer.
void seed(Connection& c, int n)
{
    // customers, their search names spread over the alphabet
    insertRows(c, QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_ORT) VALUES "),
               QStringLiteral("(?, ?, ?, ?)"), n, [](int i, QVariantList& p) {
                   // Multiplying by 7919 modulo the prime 1000003 scatters the names without
                   // repeating a number. Customer 1 gets k = 7919, whose remainder by 26 is 15,
                   // and so the name P0007919. Names begin with A to Z and lie inside the
                   // selection from A to ZZZZZZZZZZ.
                   const int k = (i * 7919) % 1000003;
                   p << qint64(10000 + i) << QStringLiteral("%1%2").arg(QChar(u'A' + k % 26)).arg(k, 7, 10, QLatin1Char('0'))
                     << QStringLiteral("Kunde %1").arg(i) << QStringLiteral("Ort %1").arg(i % 500);
               });
    // open receivables of the customers, due over two years
    insertRows(c, QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_ORT, "
                                 "BE_PLZ, BE_DATUM, BE_FALLDAT, BE_ZAHLART, BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG) VALUES "),
               QStringLiteral("('V', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE)"), n, [](int i, QVariantList& p) {
                   // The gross amount is at least 10 and every third item has 5 paid, so at least
                   // 5 stays open. An open amount of zero would drop the row from the open-item
                   // list.
                   const Currency brutto = Currency::fromDouble(10 + (i % 977) * 1.37);
                   const Currency gezahlt = Currency::fromDouble(i % 3 == 0 ? 5.0 : 0.0);
                   const QDate day = Start.addDays(i % Days);
                   // Types R and G both belong to the list, and the addresses run from 10000 to
                   // 59999, inside the selected range. The latest due date is 31 December 2025
                   // plus 14 days, 14 January 2026, still before the list's closing date.
                   p << (i % 10 == 0 ? QStringLiteral("G") : QStringLiteral("R")) << qint64(i + 1) << qint64(10000 + (i * 31) % 50000)
                     << QStringLiteral("Kunde %1").arg(i % 50000) << QStringLiteral("Ort %1").arg(i % 500)
                     << QStringLiteral("%1").arg(10000 + i % 90000) << day << day.addDays(14) << (i % 4)
                     << QVariant::fromValue(brutto) << QVariant::fromValue(gezahlt) << QVariant::fromValue(brutto - gezahlt);
               });
    // main articles with their stock rows
    const auto artikel = [](int i) { return QStringLiteral("%1").arg(100000 + i); };
    // Product groups 1 to 400 and an unset lock keep every article inside the price list's
    // selection.
    insertRows(c, QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR, HA_HERKUNFT, HA_SELEKT, "
                                 "HA_SPERRE, HA_EKPREIS, HA_PREIS1, HA_PREIS2, HA_PREIS3, HA_PREISART) VALUES "),
               QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"), n, [&](int i, QVariantList& p) {
                   p << artikel(i) << QStringLiteral("Artikel %1").arg(i) << (1 + i % 400) << QStringLiteral("DE")
                     << QStringLiteral("AB") << false << 1.25 + i % 7 << 2.5 + i % 7 << 2.4 + i % 7 << 2.3 + i % 7;
               });
    // One stock row for each main article, so the join of the price list neither multiplies nor
    // loses rows. Stocks run from -3 to 9.
    insertRows(c, QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND) VALUES "),
               QStringLiteral("(?, ?, ?)"), n, [&](int i, QVariantList& p) {
                   p << artikel(i) << QStringLiteral("Artikel %1").arg(i) << double(i % 13 - 3);
               });
    // lots: twice the list, every second one settled
    insertRows(c, QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_LIEFER, PA_EKDATUM, PA_BESTAND, PA_ERLEDIGT) VALUES "),
               QStringLiteral("(?, ?, ?, ?, ?, ?)"), 2 * n, [&](int i, QVariantList& p) {
                   // Odd rows are settled, which leaves n of the 2n lots for the filtered list. A
                   // supplier's lots lie 200 rows apart, and those of supplier 70000 fall on even
                   // rows, so they are unsettled. With 100,000 rows it has 1,000 lots, the number
                   // the archive run expects by default.
                   p << qint64(i + 1) << artikel(i % n) << qint64(70000 + i % 200) << Start.addDays(i % Days)
                     << double(i % 11) << (i % 2 == 1);
               });
}

// Delivery notes of 20 lines each, numbered from 1.
void seedNotes(Connection& c, int notes)
{
    // Type L keeps these notes apart from the invoices and credits of seed, which reuse the same
    // numbers, and outside the open-item list.
    insertRows(c, QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_ORT, "
                                 "BE_DATUM, BE_LIEFDAT, BE_NETTO, BE_BRUTTO, BE_STSATZ1, BE_NETTO1, BE_AUSGEDRUCKT) VALUES "),
               QStringLiteral("('V', 'L', ?, ?, ?, ?, ?, ?, ?, ?, 7, ?, FALSE)"), notes, [](int d, QVariantList& p) {
                   const QDate day = Start.addDays(d % Days);
                   // The head agrees with its lines: 20 times 12.50 is 250.00 net, and 7 % tax of
                   // 17.50 makes 267.50 gross.
                   const Currency netto = Currency::fromDouble(20 * 12.5);
                   p << qint64(d + 1) << qint64(10000 + d % 1000) << QStringLiteral("Kunde %1").arg(d % 1000)
                     << QStringLiteral("Ort %1").arg(d % 500) << day << day << QVariant::fromValue(netto)
                     << QVariant::fromValue(netto + netto.percent(7, Rounding::HalfAway, 2)) << QVariant::fromValue(netto);
               });
    insertRows(c, QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, "
                                 "BP_EINZELPREIS, BP_NETTO, BP_LAGFAKT, BP_LAGER, BP_STSATZ, BP_SS) VALUES "),
               QStringLiteral("('V', 'L', ?, ?, 'A', ?, ?, ?, ?, ?, 5, 50, 0.25, 12.5, -1, TRUE, 7, 1)"), notes * 20,
               [](int i, QVariantList& p) {
                   const int d = i / 20;
                   const QDate day = Start.addDays(d % Days);
                   p << qint64(d + 1) << qint64(i % 20 + 1) << QStringLiteral("%1").arg(100000 + i % 5000)
                     << QStringLiteral("Artikel %1").arg(i % 5000) << qint64(10000 + d % 1000) << day << day;
               });
}

// Seconds between the runs' steps: the first and the last hundred of a run
// of many documents.
struct StepClock
{
    QElapsedTimer clock;
    std::vector<qint64> at;   // ns at the start of each document
    // Must be called before each measured run. It drops the marks of earlier prints, such as the
    // single notes printed for t, which would otherwise count as documents of this run.
    void start()
    {
        at.clear();
        clock.start();
    }
    void step() { at.push_back(clock.nsecsElapsed()); }
    // Both indexes must be below the number of marks. The end of the last document has no mark;
    // printRun takes it from the total time.
    double span(size_t from, size_t to) const { return double(at[to] - at[from]) / 1e9; }
};

// Judges one run of documents by two checks, its rate against t and the slowdown towards its end.
// It sets rc to 1 on a miss and otherwise leaves it, so an earlier failure is kept.
void printRun(const char* name, int done, double total, const StepClock& steps, double t, int& rc)
{
    const double rate = done / total;
    const size_t n = steps.at.size();
    // the first hundred: documents 0..99, the last: n-100..n-1 (its end is the end of the run)
    const double first = n >= 200 ? steps.span(0, 100) : 0;
    const double lastHundred = n >= 200 ? total - steps.span(0, n - 100) : 0;
    // Each document's own time, the median of each hundred: a print that
    // grows slower with the run shows in every document of the last hundred,
    // a pause of the machine in one of them only.
    double firstMedian = 0, lastMedian = 0;
    // Below 200 documents the first and last hundred would overlap, so the figures stay 0 and the
    // slowdown check is passed over.
    if (n >= 200) {
        std::vector<double> each;
        for (size_t i = 0; i < n; ++i)
            each.push_back(i + 1 < n ? steps.span(i, i + 1) : total - steps.span(0, n - 1));
        firstMedian = bench::median(std::vector<double>(each.begin(), each.begin() + 100));
        lastMedian = bench::median(std::vector<double>(each.end() - 100, each.end()));
    }
    // Asks for 80 percent of the single-note speed: with t = 0.05 s that is 16 documents per
    // second. The median document of the last hundred may take up to 10 percent longer than that
    // of the first.
    const bool rateOk = rate >= 0.8 / t, driftOk = n < 200 || lastMedian <= firstMedian * 1.10;
    printf("%-18s %7d docs   %7.3f s   %7.1f docs/s (target %.1f)%s   first 100 %.3f s, last 100 %.3f s (%+.1f %%); "
           "per document first %.2f ms, last %.2f ms (%+.1f %%)%s\n",
           name, done, total, rate, 0.8 / t, rateOk ? "" : "   under", first, lastHundred,
           first > 0 ? 100.0 * (lastHundred / first - 1) : 0.0, firstMedian * 1e3, lastMedian * 1e3,
           firstMedian > 0 ? 100.0 * (lastMedian / firstMedian - 1) : 0.0, driftOk ? "" : "   over 10 %");
    fflush(stdout);
    if (!rateOk || !driftOk)
        rc = 1;
}

// Runs just those blocks of the shipped procedure script whose name is in views, in the script's
// order. A name without a block is passed over silently. The tables the views read must exist
// first.
void createViews(Connection& c, const QStringList& views)
{
    QString text;
    if (!readScriptFile(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), text))
        throw std::runtime_error("procedure script not readable");
    for (const QString& block : splitScriptBlocks(text).blocks)
        if (views.contains(GetName(block.trimmed(), true)))
            c.exec(block.trimmed());
}

// One comparison: ours prepares and reads the list through the program's own classes and returns
// its row count, plain is the hand-written statement, and values fill its $1, $2 and so on by
// position.
struct ListCase
{
    const char* name;
    std::function<qint64()> ours;
    const char* plain;
    std::vector<QVariant> values;
};

// The count is taken before the query is closed. Closing it lets the next run open the query anew
// instead of finding it already read.
qint64 readAll(Query& q)
{
    q.fetchAll();
    const qint64 n = q.fetchedRowCount();
    q.Close();
    return n;
}

const char* const PlainKunden = "SELECT * FROM KUNDEN WHERE KD_SUCHNAME BETWEEN $1 AND $2 ORDER BY KD_SUCHNAME";
// A row without a payment flag counts as unpaid, one without an open amount as settled. The
// columns and conditions must stay in step with the open-item list, or the two sides no longer do
// the same work.
const char* const PlainOP =
    "SELECT B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_NUMMER, B.BE_DATUM, B.BE_ADRESSNR, B.BE_NAME1, B.BE_PLZ, B.BE_ORT, "
    "B.BE_FALLDAT, B.BE_BRUTTO, B.BE_ZAHLBETRAG, B.BE_ZAHLART, B.BE_OP FROM BELEG B WHERE B.BE_KENNZEICHEN = 'V' "
    "AND B.BE_BELEGART IN ('R', 'G', 'K') AND COALESCE(B.BE_ZAHLUNG, FALSE) = FALSE AND COALESCE(B.BE_OP, 0) <> 0 "
    "AND B.BE_FALLDAT <= $1 AND B.BE_ADRESSNR BETWEEN $2 AND $3 ORDER BY B.BE_FALLDAT, B.BE_ADRESSNR";
// The left join keeps an article that has no stock row. Article numbers are compared as text, so
// "0" to "ZZZZZZZ" takes in "100000", while the cast makes the product group a numeric range.
const char* const PlainPreise =
    "SELECT H.HA_ARTIKELNUMMER, H.HA_WGR, H.HA_BEZEICHNUNG, H.HA_HERKUNFT, H.HA_SELEKT, H.HA_SPERRE, A.AR_BESTAND, "
    "H.HA_EKPREIS, H.HA_PREIS1, H.HA_PREIS2, H.HA_PREIS3, H.HA_PREIS4, H.HA_PREIS5, H.HA_PREIS6, H.HA_PREIS7, "
    "H.HA_PREIS8, H.HA_PREIS9, H.HA_PREIS10 FROM HAUPTARTIKEL H LEFT JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = H.HA_ARTIKELNUMMER "
    "WHERE H.HA_ARTIKELNUMMER BETWEEN $1 AND $2 AND CAST(H.HA_WGR AS INTEGER) BETWEEN $3 AND $4 AND COALESCE(H.HA_SPERRE, FALSE) = FALSE "
    "ORDER BY H.HA_ARTIKELNUMMER";
// The third value is true, so settled lots drop out; a lot whose flag is null counts as unsettled
// and is named separately, as a comparison with null would exclude it.
const char* const PlainPartie =
    "SELECT * FROM PARTIE WHERE PA_EKDATUM BETWEEN $1 AND $2 AND (PA_ERLEDIGT IS NULL OR PA_ERLEDIGT <> $3) "
    "ORDER BY PA_NUMMER";

} // namespace

int main(int argc, char** argv)
{
    // Fonts for the PDFs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_lists sqlite|pg [connection] [rows] [documents]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int n = args.next(QStringLiteral("100000")).toInt();
    // Zero is allowed and ends the program after the lists; a negative number is treated as zero.
    const int documents = std::max(0, args.next(QStringLiteral("1000")).toInt());
    registerDatabaseProcedures(ProcedureRegistry::global());

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_lists"));
    const ConnectionParams& params = scratch.params();
    Connection c;
    c.open(params);
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("KUNDEN"), QStringLiteral("BELEG"), QStringLiteral("ARTIKEL"),
                                  QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PARTIE"), QStringLiteral("KHBASIS"),
                                  QStringLiteral("PREISE"), QStringLiteral("PARAMETER"),
                                  QStringLiteral("BELEGPOS"), QStringLiteral("BELEGZ"), QStringLiteral("AUFTRAG"),
                                  QStringLiteral("ADRARTIKEL"), QStringLiteral("LIEFER"), QStringLiteral("PFANDART")});
    // The open-item and price lists read from these views, so they come after the tables and
    // before the first list is built.
    createViews(c, {QStringLiteral("OPLISTE"), QStringLiteral("OPLISTEKD"), QStringLiteral("PREISLISTE")});
    seed(c, n);
    // PostgreSQL plans with stored statistics, which a fresh bulk load does not have yet. Without
    // this the measured times could rest on poor plans.
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
    printf("%s: %d customers, open items, articles; %d lots\n", pg ? "PostgreSQL" : "SQLite", n, 2 * n);

    const QString vonSuch = QStringLiteral("A"), bisSuch = QStringLiteral("ZZZZZZZZZZ");
    TDMSTDRUCK stdruck(c);
    // Selection and order are rows that StatementBauen reads later, so both must be posted before
    // the first case runs. They stay unchanged through the five runs.
    stdruck.MD_SELEKT.Open();
    stdruck.MD_SELEKT.Append();
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("LOGIK")).setAsString(QStringLiteral("und"));
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("FELD")).setAsString(QStringLiteral("KD_SUCHNAME"));
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("OP")).setAsString(QStringLiteral("><"));
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("G")).setAsBoolean(true);
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("VonWert")).setAsString(vonSuch);
    stdruck.MD_SELEKT.FieldByName(QStringLiteral("BisWert")).setAsString(bisSuch);
    stdruck.MD_SELEKT.Post();
    stdruck.MD_SORT.Open();
    stdruck.MD_SORT.Append();
    stdruck.MD_SORT.FieldByName(QStringLiteral("Sortierung")).setAsString(QStringLiteral("KD_SUCHNAME"));
    stdruck.MD_SORT.FieldByName(QStringLiteral("Art")).setAsString(QStringLiteral("aufsteigend"));
    stdruck.MD_SORT.Post();

    Query op(c), preise(c);
    TDMPOS pos(c);
    // 761 days after the start is 31 January 2026, later than every due date and purchase date in
    // the data, so the date limit excludes nothing.
    const QDate last = Start.addDays(Days + 30);

    // The lambdas hold references to the queries and modules declared above, which must therefore
    // outlive this vector.
    std::vector<ListCase> cases;
    cases.push_back({"Kundenliste",
                     [&] {
                         // Building the statement belongs to the measured time, as does opening
                         // the query. A reason text instead of a statement ends the benchmark.
                         const StammdruckSQL s = stdruck.StatementBauen(5, -1);
                         if (!s.ok())
                             throw std::runtime_error(s.grund.toStdString());
                         stdruck.Qy_Daten.Open();
                         return readAll(stdruck.Qy_Daten);
                     },
                     PlainKunden,
                     {vonSuch, bisSuch}});
    cases.push_back({"OP-Liste",
                     [&] {
                         OPListenAuswahl a;
                         // The program's list takes the date as text, here 31.01.2026, while the
                         // plain statement binds the same day as a date value.
                         a.faelligkeit = last.toString(QStringLiteral("dd.MM.yyyy"));
                         if (!OPListeSetzen(op, a))
                             throw std::runtime_error("open-item list not built");
                         op.Open();
                         return readAll(op);
                     },
                     PlainOP,
                     {last, qint64(0), qint64(99999)}});
    cases.push_back({"Preisliste",
                     [&] {
                         PreislistenAuswahl a;
                         // An empty text means success. There is no Open here, so this call has to
                         // leave the query ready for readAll.
                         const QString hinweis = preislisteAufbereiten(preise, a);
                         if (!hinweis.isEmpty())
                             throw std::runtime_error(hinweis.toStdString());
                         return readAll(preise);
                     },
                     PlainPreise,
                     {QStringLiteral("0"), QStringLiteral("ZZZZZZZ"), 0, 99999}});
    cases.push_back({"Partien gefiltert",
                     [&] {
                         // The filter fields are set while the query is closed, and PartieFilter
                         // applies them before it opens again.
                         pos.Qy_Partie.Close();
                         pos.Selektion = 2;
                         pos.DatumVon = Start;
                         pos.DatumBis = last;
                         pos.PartieFilter(true);
                         pos.Qy_Partie.Open();
                         return readAll(pos.Qy_Partie);
                     },
                     PlainPartie,
                     {Start, last, true}});

    // The statements keep the order of the cases, because read() below picks one by the index of
    // its case.
    std::vector<const char*> sql;
    for (const ListCase& l : cases)
        sql.push_back(l.plain);
    // Opened once before the loop, so connecting is not part of the plain side's measured time.
    std::unique_ptr<bench::PlainStatements> plain = bench::openPlainStatements(pg, params.database, sql);
    int rc = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        ListCase& l = cases[i];
        std::vector<double> ours, theirs;
        qint64 ourRows = 0, plainRows = 0;
        for (int run = 0; run < 5; ++run) {
            // Ours and the plain statement alternate within each run, so a slow phase of the
            // machine falls on both and not on one side's median.
            ours.push_back(bench::seconds([&] { ourRows = l.ours(); }));
            // the hand-written list reads every value of every row, as the grid's store holds them
            theirs.push_back(bench::seconds([&] { plainRows = plain->read(int(i), l.values); }));
        }
        // Equal counts are not enough: both sides could lose the same rows, so the count must also
        // reach n.
        if (ourRows != plainRows || ourRows < n) {
            fprintf(stderr, "%s: %lld rows, the plain statement %lld, wanted at least %d\n", l.name,
                    static_cast<long long>(ourRows), static_cast<long long>(plainRows), n);
            rc = 1;
        }
        // The ratio is taken between medians, so one slow run does not decide it. More than 1.5 is
        // marked in the printout and does not change rc.
        const double om = bench::median(ours), pm = bench::median(theirs);
        printf("%-18s %7lld rows   ours %7.3f s (%.3f-%.3f)   plain %7.3f s (%.3f-%.3f)   ratio %.2f%s\n", l.name,
               static_cast<long long>(ourRows), om, *std::min_element(ours.begin(), ours.end()),
               *std::max_element(ours.begin(), ours.end()), pm, *std::min_element(theirs.begin(), theirs.end()),
               *std::max_element(theirs.begin(), theirs.end()), om / pm, om / pm > 1.5 ? "   over 1.5" : "");
        fflush(stdout);
    }
    plain.reset();
    if (documents == 0) {
        c.close();
        return rc;
    }

    // --- documents to PDF ---------------------------------------------------------
    seedNotes(c, documents + 1);
    // The statistics are renewed because the order lines have just been filled for the first time.
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
    QTemporaryDir archiveRoot;
    int archives = 0;
    // Every call returns a new numbered folder, so the file counts below see the documents of one
    // run alone. ARCHIV1 is the first run of the single note.
    const auto newArchive = [&] {
        const QString dir = archiveRoot.filePath(QStringLiteral("ARCHIV%1").arg(++archives));
        QDir().mkpath(dir);
        return dir;
    };
    {
        TDMBELEG belege(c);
        ReportModuleServices services;
        TDMREPORT rep(c, services);
        report::Report note;
        rep.addPipelines(note.Pipelines);
        note.MainPipeline = rep.BDEP_Beleg.userName();
        ShownPipelines shown(rep);
        // Kind V with type L restricts the table to the delivery notes, leaving out the many
        // invoices seeded before.
        belege.Filter = BelegListenFilter{QStringLiteral("V"), QStringLiteral("L"), false, QString(), QDate(), QDate(2099, 12, 31)};
        belege.SetBelegFilter(true);
        belege.TB_Beleg.Open();
        belege.TB_BELEGPOS.Open();
        // the pipelines as the batch print window binds them
        const std::pair<report::Pipeline*, DataSet*> links[] = {
            {&rep.BDEP_Beleg, &belege.TB_Beleg},       {&rep.BDEP_BelegZ, &belege.Tb_BelegZ},
            {&rep.BDEP_BelegPos, &belege.TB_BELEGPOS}, {&rep.BDEP_Auftrag, &belege.Tb_Auftrag},
            {&rep.BDEP_AdrPfand, &belege.Tb_AdrPfand}, {&rep.BDEP_BelegPosPF, &belege.MT_belegPosPF},
            {&rep.BDEP_OPListe, &belege.Qy_OPListe}};
        // The pipelines receive plain pointers, so the sources must stay at their address. Holding
        // them through unique_ptr ensures that while the vector grows.
        std::vector<std::unique_ptr<report::DataSetSource>> sources;
        for (const auto& [pipe, ds] : links) {
            sources.push_back(std::make_unique<report::DataSetSource>(*ds));
            pipe->setSource(sources.back().get());
        }
        // Restricts the main pipeline to the record the table stands on, so one call of Generate
        // yields one note and not the whole table.
        rep.BDEP_Beleg.setRange(report::PipelineRange::CurrentRecord);
        note.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/VKLieferschein.rtm"));

        QList<BelegMarke> marks;
        // Walks the whole table and notes the keys of each record, from which both the single
        // prints and the batch take their documents.
        for (belege.TB_Beleg.First(); !belege.TB_Beleg.Eof(); belege.TB_Beleg.Next())
            marks << BelegMarke{belege.TB_Beleg.FieldByName(QStringLiteral("BE_LFDNR")).asInteger(),
                                belege.TB_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger()};
        // One note more than the batch needs must be listed: the last is kept for measuring t.
        // Otherwise the later figures would mean nothing, so the program ends here.
        if (marks.size() != documents + 1 || belege.TB_BELEGPOS.Active() == false) {
            fprintf(stderr, "delivery notes: %lld listed, wanted %d\n", static_cast<long long>(marks.size()), documents + 1);
            return 1;
        }
        StepClock steps;
        BelegdruckDienste d;
        d.erzeugen = [&] { return note.Generate(); };
        d.meldung = [](const QString& text) { fprintf(stderr, "%s\n", qPrintable(text)); };
        // Called as each document begins; the mark it sets is what printRun later turns into times
        // for single documents.
        d.schritt = [&](int, const QString&) {
            steps.step();
            return false;
        };
        Belegdruck lauf(belege, rep, d);

        // t: one note of 20 lines, the note not in the run below, five times
        std::vector<double> one;
        // Each of the five prints goes to its own folder, so none meets a file left by the one
        // before.
        for (int run = 0; run < 5; ++run) {
            const QString dir = newArchive();
            one.push_back(bench::seconds([&] { lauf.PdfExport({marks.last()}, dir, false); }));
        }
        const double t = bench::median(one);
        const QString sample = QDir(archiveRoot.filePath(QStringLiteral("ARCHIV1"))).entryList(QDir::Files).value(0);
        printf("one note of 20 lines to PDF: t = %.4f s (%.4f-%.4f), %s, %lld bytes\n", t,
               *std::min_element(one.begin(), one.end()), *std::max_element(one.begin(), one.end()), qPrintable(sample),
               static_cast<long long>(QFileInfo(archiveRoot.filePath(QStringLiteral("ARCHIV1/") + sample)).size()));
        fflush(stdout);

        // Leaves out the last mark, the note already printed for t.
        const QList<BelegMarke> batch = marks.mid(0, documents);
        const QString dir = newArchive();
        BelegdruckErgebnis e;
        // Started directly before the measured call, because printRun subtracts these marks from
        // the total and needs both to begin at nearly the same moment.
        steps.start();
        const double total = bench::seconds([&] { e = lauf.PdfExport(batch, dir, false); });
        const int written = int(QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
        // The result list and the files on disk are checked separately: a document reported as
        // done without a file, or two written under one name, shows as a difference.
        if (e.gedruckt.size() != documents || written != documents) {
            fprintf(stderr, "PDF-Export: %lld done, %d files, wanted %d\n", static_cast<long long>(e.gedruckt.size()),
                    written, documents);
            rc = 1;
        }
        printRun("PDF-Export", int(e.gedruckt.size()), total, steps, t, rc);

        // the lot archive: the lots of one supplier as lot management shows them
        TDMGLOBAL global;
        pos.Qy_Partie.Close();
        // Replaces the date filter of the lot list by the supplier alone; the null dates clear the
        // limits set there. The query is closed before and opened after, as in the list case.
        pos.Selektion = 0;
        pos.DatumVon = pos.DatumBis = QDate();
        pos.Lieferant = 70000;
        pos.PartieFilter(true);
        pos.Qy_Partie.Open();
        const int lots = pos.Qy_Partie.RecordCount();
        global.ReportGlobal.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/POS_Partieabrechnung.rtm"));
        report::DataSetSource source(pos.Qy_Partie);
        global.BDEPGlobal.setSource(&source);
        // Reports one lot at a time, as the current-record range does for the notes. It is
        // switched back below, before the source goes out of scope.
        global.SetCurrentRecord(true);
        LotArchiveSteps lotSteps;
        lotSteps.erzeugen = [&] { return global.ReportGlobal.Generate(); };
        lotSteps.protokoll = [](const QString&) {};
        lotSteps.schritt = [&](int) {
            steps.step();
            return false;
        };
        const QString lotDir = newArchive();
        int archived = 0;
        // The clock is reused, so the marks of the PDF export have to go before the lots are
        // timed.
        steps.start();
        const double lotTotal = bench::seconds([&] { archived = archiviereLose(pos.Qy_Partie, lotDir, lotSteps); });
        global.SetCurrentRecord(false);
        // The source was declared after the module and is destroyed first; the pipeline must let
        // go of it by then.
        global.BDEPGlobal.setSource(nullptr);
        const int lotFiles = int(QDir(lotDir).entryList({QStringLiteral("PA_*.pdf")}, QDir::Files).size());
        // Every listed lot must be archived and have its file. There must also be at least as many
        // lots as documents asked for; as the supplier has one lot per 100 rows, a larger document
        // count needs more rows.
        if (archived != lots || lotFiles != lots || lots < documents) {
            fprintf(stderr, "lot archive: %d archived, %d files, %d lots listed\n", archived, lotFiles, lots);
            rc = 1;
        }
        // Lots are measured against the t of a delivery note, so the target rate is the same as
        // for the export.
        printRun("Partien-Archiv", archived, lotTotal, steps, t, rc);
        // The sources are destroyed before the report module, so the pipelines are detached from
        // them here.
        for (const auto& link : links)
            link.first->setSource(nullptr);
    }
    c.close();
    // Is 1 after a wrong row or file count, too low a rate or a slowdown over the limit, and 0
    // otherwise.
    return rc;
}
