// How fast sales lines are posted with price finding and all bookings, against
// the same rows written with plain prepared statements of the engine's own
// interface.
//   khbench_bookings sqlite [lines]
//   khbench_bookings pg "<libpq connection string>" [lines]
// Documents of 20 lines (19 article lines and one deposit line), one
// transaction per document on both sides:
//   posted: the header; per line GET_VKPREIS (GET_PFANDPREIS for the deposit
//           line) by name, the line row, and the bookings of the delta rule
//           (stock article, customer account, lot; deposit stock, deposit
//           account) through the booking procedures;
//   plain:  the header, the line rows and the same balance changes as plain
//           prepared INSERT and UPDATE statements, prices given.
// The two sides take turns in slices so that a busy machine hits both alike.
// Prints lines per second of both and the ratio posted / plain.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "documents/BookingProcedures.h"
#include "documents/Bookings.h"
#include "documents/PriceFinding.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/TableDdl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace kh;
using namespace kh::db;

namespace {

// The last line of each document is the deposit line, so article numbers whose index leaves 19
// when divided by 20 (19, 39 up to 199) are seeded but not sold. Changing one of these constants
// also changes the totals that main() expects.
constexpr int LinesPerDocument = 20;
constexpr int Articles = 200;
constexpr int Customers = 50;
// A fixed date instead of today keeps the runs alike. The weekly lists in seed() are placed around
// it.
const QDate Datum(2024, 3, 15);

// Numbers wrap at Articles and are padded to four digits: 207 gives H0007. lotOf() wraps the same
// way and gives 1007, so a line's lot is the one seeded for its article.
QString articleOf(int n) { return QStringLiteral("H%1").arg(n % Articles, 4, 10, QLatin1Char('0')); }
qint64 customerOf(int document) { return 10000 + document % Customers; }
qint64 lotOf(int n) { return 1000 + n % Articles; }

// Master data: main articles with price levels, stock articles, lots, a
// deposit type, customers; every customer has an account row (with his own
// price) for every article and one for the crates, every tenth article a
// weekly list.
void seed(Connection& c)
{
    // One transaction covers all the master data. The account rows alone are 50 * 201 = 10,050
    // inserts, and without it each would be committed on its own.
    Transaction tx(c);
    for (int a = 0; a < Articles; ++a) {
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_PREIS1, HA_EKPREIS) "
                              "VALUES (?, ?, ?, ?)"),
               {articleOf(a), QStringLiteral("Artikel %1").arg(a), QVariant::fromValue(Currency::fromRaw(15000 + a * 10)),
                QVariant::fromValue(Currency::fromRaw(10000 + a * 10))});
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND, AR_MASSE, AR_VKMENGE, "
                              "AR_KOLLIVK, AR_VKWERT, AR_EKMENGE, AR_KOLLIEK, AR_EKWERT) VALUES (?, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
               {articleOf(a)});
        c.exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKMENGE, PA_EKKOLLI, PA_EKWERT, PA_VKMENGE, "
                              "PA_VKKOLLI, PA_VKWERT, PA_BESTAND) VALUES (?, ?, 100000, 10000, 100000, 0, 0, 0, 100000)"),
               {lotOf(a), articleOf(a)});
        // The list runs from 12 to 18 March 2024 and so covers the document date. 20 of the 200
        // articles get one.
        if (a % 10 == 0)
            c.exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, PREIS, VONDATUM, BISDATUM, ADRESSNR) "
                                  "VALUES (?, 1, 1.4, ?, ?, 0)"),
                   {articleOf(a), Datum.addDays(-3), Datum.addDays(3)});
    }
    c.exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE) "
                          "VALUES (3, 'Kiste', 1.5, 0, 0)"));
    for (int k = 0; k < Customers; ++k) {
        c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_PREISLISTE) VALUES (?, ?, 1)"),
               {customerOf(k), QStringLiteral("Kunde %1").arg(k)});
        // An account row for every article and for the crates, so that the
        // plain side's update books into the rows the posted side books into.
        for (int a = 0; a < Articles; ++a)
            c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ADPREIS, AA_VKMENGE, "
                                  "AA_VKWERT, AA_EKMENGE, AA_EKWERT, AA_VORJAHR, AA_BESTAND) "
                                  "VALUES ('K', 'A', ?, ?, 1.3, 0, 0, 0, 0, 0, 0)"),
                   {customerOf(k), articleOf(a)});
        // The crate account carries the text '3', which has to agree with PF_NUMMER above and with
        // the article that lineOf() gives a deposit line. Otherwise the plain account update would
        // find no row.
        c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE, AA_VKWERT, "
                              "AA_EKMENGE, AA_EKWERT, AA_VORJAHR, AA_BESTAND) VALUES ('K', 'P', ?, '3', 0, 0, 0, 0, 0, 0)"),
               {customerOf(k)});
    }
    tx.commit();
}

// One line of the benchmark.
struct LineSpec
{
    bool deposit = false;
    QString artikel;
    qint64 partie = 0;
    double kolli = 0;
    double menge = 0;
};
// Computes a line from its document and position alone, so both sides and the check in main() get
// the same line without storing it. Document 2, position 4 gives n = 44: article H0044, lot 1044,
// 5 packages, quantity 50. Position 19 of that document gives n = 59: article 3, no lot, 5 crates
// and quantity 5.
LineSpec lineOf(int document, int pos)
{
    LineSpec s;
    const int n = document * LinesPerDocument + pos;
    s.deposit = pos == LinesPerDocument - 1;
    s.artikel = s.deposit ? QStringLiteral("3") : articleOf(n);
    s.partie = s.deposit ? 0 : lotOf(n);
    s.kolli = 1 + n % 5;
    s.menge = s.deposit ? s.kolli : s.kolli * 10;
    return s;
}

const QString InsertHeader = QStringLiteral(
    "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM) VALUES ('V', 'L', ?, ?, ?)");
const QString InsertLine = QStringLiteral(
    "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, "
    "BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_LMENGE, BP_EINZELPREIS, BP_LPREIS, BP_LWERT, "
    "BP_PARTIE, BP_LAGER, BP_ADRART) VALUES ('V', 'L', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// --- posted through the procedures -------------------------------------------------------

double priceOf(Connection& c, const LineSpec& s, qint64 kunde)
{
    if (s.deposit)
        return runProcedure(c, QStringLiteral("GET_PFANDPREIS"),
                            {{"IART", "V"}, {"IARTIKEL", s.artikel}, {"IADRESSE", kunde}, {"IDATUM", Datum}})
            .outputs().value(QStringLiteral("OPREIS")).toDouble();
    const QVariant p = runProcedure(c, QStringLiteral("GET_VKPREIS"),
                                    {{"IARTIKEL", s.artikel}, {"IADRESSE", kunde}, {"IPL", 1}, {"IDATUM", Datum}})
                           .outputs().value(QStringLiteral("OPREIS"));
    return p.typeId() == qMetaTypeId<Currency>() ? p.value<Currency>().toDouble() : p.toDouble();
}

void postDocuments(Connection& c, int from, int to)
{
    BookingSwitches switches;
    // The plain side updates PARTIE for its article lines, so lot booking has to be on here for
    // both sides to do the same work.
    switches.lots = true;
    for (int d = from; d < to; ++d) {
        Transaction tx(c);
        const qint64 kunde = customerOf(d);
        // writePlain() uses the number d + 1 too, in the same tables, so after a run each document
        // is stored twice. This works only as long as the structure file puts no unique index on
        // the document number or on number and position.
        c.exec(InsertHeader, {d + 1, kunde, Datum});
        for (int pos = 0; pos < LinesPerDocument; ++pos) {
            const LineSpec s = lineOf(d, pos);
            BookingLine line;
            line.kennzeichen = QStringLiteral("V");
            line.belegart = QStringLiteral("L");
            line.posart = s.deposit ? QStringLiteral("P") : QStringLiteral("A");
            line.hauptartikel = s.artikel;
            line.adressnr = kunde;
            line.partie = s.partie;
            line.datum = Datum;
            line.kartAnzahl = s.kolli;
            line.menge = line.lmenge = s.menge;
            line.stKg = s.deposit ? 1 : 10;
            line.lpreis = Currency::fromDouble(priceOf(c, s, kunde));
            // The line value comes from the price already converted to Currency and is rounded to
            // two decimals, while the plain side stores the bare product. That is why main()
            // compares quantities and not values.
            line.lwert = Currency::fromDouble(line.lpreis.toDouble() * s.menge).rounded(2);
            line.lager = line.adrart = true;
            c.exec(InsertLine, {d + 1, pos + 1, line.posart, s.artikel, kunde, Datum, s.kolli, line.stKg, s.menge,
                                s.menge, QVariant::fromValue(line.lpreis), QVariant::fromValue(line.lpreis),
                                QVariant::fromValue(line.lwert), s.partie, true, true});
            // The booking runs in the transaction that stored the line, so a document's rows and
            // its balances are committed together. An insert has no earlier state of the line,
            // hence the null pointer.
            bookLine(c, LineMode::Insert, &line, nullptr, switches);
        }
        tx.commit();
    }
}

// --- plain -------------------------------------------------------------------------------

const char* const PlainSql[] = {
    "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM) VALUES ('V', 'L', $1, $2, $3)",
    "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, "
    "BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_LMENGE, BP_EINZELPREIS, BP_LPREIS, BP_LWERT, "
    "BP_PARTIE, BP_LAGER, BP_ADRART) VALUES ('V', 'L', $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, "
    "true, true)",
    "UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND - $1, AR_KOLLIBESTAND = AR_KOLLIBESTAND - $2, AR_VKMENGE = "
    "AR_VKMENGE + $1, AR_KOLLIVK = AR_KOLLIVK + $2, AR_VKWERT = AR_VKWERT + $3 WHERE AR_ARTIKELNUMMER = $4",
    "UPDATE ADRARTIKEL SET AA_VKMENGE = AA_VKMENGE + $1, AA_VKWERT = AA_VKWERT + $2, AA_BESTAND = AA_BESTAND + $1, "
    "AA_LMENGE = $3 WHERE AA_TYP = 'K' AND AA_ART = $4 AND AA_ADRNR = $5 AND AA_HARTNR = $6",
    "UPDATE PARTIE SET PA_VKMENGE = PA_VKMENGE + $1, PA_VKKOLLI = PA_VKKOLLI + $2, PA_VKWERT = PA_VKWERT + $3, "
    "PA_BESTAND = PA_BESTAND - $1 WHERE PA_NUMMER = $4",
    "UPDATE PFANDART SET PF_VKMENGE = PF_VKMENGE + $1 WHERE PF_NUMMER = $2",
};
// Each enumerator is the position of its statement in PlainSql. A statement that is added or moved
// there needs the same change here, or run() is given values meant for another one.
enum Stmt { Header, Line, Article, Account, Lot, Deposit, StmtCount };

using Values = std::vector<QVariant>;

using Plain = bench::PlainStatements;

// Account updates of the plain side that found no row; the posted side books
// into the same rows, so there must be none.
qint64 missedAccounts = 0;

// Values are listed in the order of the $ numbers, and that order differs between statements:
// Article and Lot take quantity, packages, value, but Account takes quantity, value, packages. A $
// number used twice, such as $1 in Lot, is passed once.
void writePlain(Plain& p, int from, int to)
{
    for (int d = from; d < to; ++d) {
        p.begin();
        const qint64 kunde = customerOf(d);
        p.run(Header, {qint64(d + 1), kunde, Datum});
        for (int pos = 0; pos < LinesPerDocument; ++pos) {
            const LineSpec s = lineOf(d, pos);
            // The prices are the seeded ones, 1.5 from PFANDART and 1.3 from the customer's
            // account row, so no lookup is timed here. A quantity of 50 articles gives the value
            // 65, and 5 crates give 7.5.
            const double preis = s.deposit ? 1.5 : 1.3;
            const double wert = preis * s.menge;
            p.run(Line, {qint64(d + 1), qint64(pos + 1), QString(s.deposit ? "P" : "A"), s.artikel, kunde, Datum,
                         s.kolli, s.deposit ? 1.0 : 10.0, s.menge, s.menge, preis, preis, wert, s.partie});
            if (s.deposit) {
                p.run(Deposit, {s.menge, qint64(3)});
            } else {
                p.run(Article, {s.menge, s.kolli, wert, s.artikel});
                p.run(Lot, {s.menge, s.kolli, wert, s.partie});
            }
            if (p.run(Account, {s.menge, wert, s.kolli, QString(s.deposit ? "P" : "A"), kunde, s.artikel}) == 0)
                ++missedAccounts;
        }
        p.commit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_bookings sqlite|pg [connection] [lines]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int lines = args.next(QStringLiteral("100000")).toInt();
    // Only whole documents are written: 100000 lines make 5000 documents, 50 lines make 2 with 40
    // lines in all. A smaller number, or text that is no number, still gives one document.
    const int documents = std::max(1, lines / LinesPerDocument);

    // The procedures are called by name later, so both groups have to be registered before the
    // first document is posted.
    registerPriceFindingProcedures(ProcedureRegistry::global());
    registerBookingProcedures(ProcedureRegistry::global());

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_bookings"));
    const ConnectionParams& p = scratch.params();
    // A failed check sets this to 1 but does not stop the program, so the timings are still
    // printed. Callers have to look at the exit code to know whether they count.
    int rc = 0;
    {
        // The inner block ends both connections before scratch is destroyed, which deletes the
        // file or drops the database.
        Connection c;
        c.open(p);
        bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                     {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"),
                         QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ADRARTIKEL"), QStringLiteral("PARTIE"),
                         QStringLiteral("PFANDART"), QStringLiteral("PREISE"), QStringLiteral("KUNDEN")});
        seed(c);
        // Gives PostgreSQL's planner statistics on the rows just loaded, so that it does not plan
        // the first statements without them.
        if (pg)
            c.execScript(QStringLiteral("ANALYZE"));
        // Opened only after the tables exist, because statements cannot be prepared against
        // missing tables. It works from the database string and not through c, so each side has to
        // commit before the other writes: SQLite allows one writer at a time.
        std::unique_ptr<Plain> plain =
            bench::openPlainStatements(pg, p.database, {std::begin(PlainSql), std::end(PlainSql)});

        double posted = 0, written = 0;
        const int slices = 10;
        for (int k = 0; k < slices; ++k) {
            // Neighbouring slices share their border, so no document is skipped or written twice:
            // 25 documents give 0 to 2, 2 to 5 and at last 22 to 25. With fewer than ten documents
            // some slices are empty. The 64-bit product keeps large counts from overflowing.
            const int from = int(qint64(documents) * k / slices), to = int(qint64(documents) * (k + 1) / slices);
            written += bench::seconds([&] { writePlain(*plain, from, to); });
            posted += bench::seconds([&] { postDocuments(c, from, to); });
        }
        const qint64 rows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")).toLongLong();
        // Both sides write every line once, so 5000 documents have to leave 200,000 rows.
        const qint64 want = 2LL * documents * LinesPerDocument;
        if (rows != want) {
            fprintf(stderr, "%lld line rows stored, %lld expected\n", static_cast<long long>(rows),
                    static_cast<long long>(want));
            rc = 1;
        }
        // Both sides booked the same quantities: twice each line's.
        double articles = 0, crates = 0;
        // The expected sums are worked out again from lineOf(). The 19 article lines of a document
        // have 55 packages, which is a quantity of 550, and its deposit line has 5 crates. Booked
        // by both sides, that makes 1100 and 10 per document.
        for (int d = 0; d < documents; ++d)
            for (int pos = 0; pos < LinesPerDocument; ++pos)
                (lineOf(d, pos).deposit ? crates : articles) += 2 * lineOf(d, pos).menge;
        const double sold = c.selectValue(QStringLiteral("SELECT SUM(AR_VKMENGE) FROM ARTIKEL")).toDouble();
        const double given = c.selectValue(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART")).toDouble();
        // Quantities are whole numbers, which doubles add up exactly at this size, so the sums are
        // compared without a tolerance.
        if (sold != articles || given != crates) {
            fprintf(stderr, "booked %.0f sold and %.0f crates, %.0f and %.0f expected\n", sold, given, articles, crates);
            rc = 1;
        }
        // Both sides booked into the seeded account rows and no other.
        const qint64 accountRows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL")).toLongLong();
        // The two conditions catch different errors: a plain update without a row changes nothing
        // and shows only in the counter, while a posted booking that added an account row shows
        // only in the count. 50 customers with 201 rows each make 10,050.
        if (missedAccounts > 0 || accountRows != qint64(Customers) * (Articles + 1)) {
            fprintf(stderr, "%lld plain account updates found no row, %lld account rows\n",
                    static_cast<long long>(missedAccounts), static_cast<long long>(accountRows));
            rc = 1;
        }
        // These are the lines of one side, matching the time each side took for itself. It can
        // differ from the number asked for, because of the rounding to whole documents.
        const double n = double(documents) * LinesPerDocument;
        printf("%s: %d lines in documents of %d\n", pg ? "PostgreSQL" : "SQLite", int(n), LinesPerDocument);
        printf("posted with price finding and bookings: %8.3f s, %9.0f lines/s\n", posted, n / posted);
        printf("plain prepared statements:              %8.3f s, %9.0f lines/s\n", written, n / written);
        printf("ratio posted / plain: %.2f\n", posted / written);
        plain.reset();
        c.close();
    }
    return rc;
}
