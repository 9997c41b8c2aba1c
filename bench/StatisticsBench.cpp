// How fast the stock lists, the document journal and the statistics are
// prepared over a tenant of two years, each list from its button to the last
// row the grid would show, against the same result by one hand-written
// statement over the base tables through the engine's own interface.
//   khbench_statistics sqlite [lines] [documents]
//   khbench_statistics pg "<libpq connection string>" [lines] [documents]
// Defaults: 1,000,000 lines in 50,000 documents over 2024 and 2025, 5,000
// articles, 1,000 customers and 200 suppliers, a payment for every invoice,
// and as many offers without lines as there are documents (the journal reads
// 100,000 headers); one document in 125 in another currency, so that the
// plain statements of the lists in home currency convert as ours do
// (KH_BENCH_HOME_ONLY: all at home, the plain sums unconverted). PostgreSQL
// is vacuumed and checkpointed after seeding (KH_BENCH_NO_VACUUM: analysed
// only). Each list is run five times, the two sides taking turns (a list of
// less than a tenth of a second repeated within each run to last that long,
// as often on both sides, the repetitions alternating between the sides so
// that both run under the same state of the machine; KH_BENCH_RUNS: another
// number of runs). Each run opens both sides anew and runs each once untimed
// before it is timed: the server process behind a connection keeps a speed of
// its own for the connection's life (the same statement on two connections
// differs by up to a half below a millisecond), so that one connection per
// side for all runs would compare two server processes rather than two
// statements (KH_BENCH_ONE_CONNECTION: one connection per side for all runs,
// to see what the server does with a statement past its fifth run). Medians
// and ranges are printed with the ratio ours / plain, the row counts of both
// sides are compared, and for the money lists one total column of ours
// against the plain statement's plain SUM, to the cent.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "stock/lists/DocumentJournal.h"
#include "stock/lists/StockByDate.h"
#include "stock/lists/StockList.h"
#include "stock/lists/TDMKLUMSATZ.h"
#include "stock/lists/TDMSTATISTIK.h"
#include "stock/lists/TDMTGSTAT.h"

#include "masterdata/TDMQUERY.h"

#include "core/app/ProcedureCatalog.h"
#include "core/app/StatementRunner.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/db/ReadingLogin.h"
#include "core/dbmaint/ProcedureScript.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>

using namespace kh;
using namespace kh::db;

namespace {

int Articles = 5000;
constexpr int Customers = 1000;
constexpr int Suppliers = 200;
constexpr int Lots = 2000;   // every fourth sales line comes from one
const QDate Start(2024, 1, 1);
constexpr int Days = 731;   // 2024 and 2025

QString articleOf(int n) { return QStringLiteral("%1").arg(10000 + n % Articles); }
qint64 customerOf(int n) { return 10000 + n % Customers; }
qint64 supplierOf(int n) { return 70000 + n % Suppliers; }

void seedMaster(Connection& c)
{
    Transaction tx(c);
    for (int a = 0; a < Articles; a += 250) {
        QStringList rows, heads;
        QVariantList p, h;
        for (int i = a; i < std::min(Articles, a + 250); ++i) {
            rows << QStringLiteral("(?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 1.1, 1.05)");
            p << articleOf(i) << QStringLiteral("Artikel %1").arg(i) << (1 + i % 40) << double(i % 13 - 3) << double(i % 13 - 3);
            heads << QStringLiteral("(?, ?, ?, 1.25, 1)");
            h << articleOf(i) << QStringLiteral("Artikel %1").arg(i) << (1 + i % 40);
        }
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_WGR, AR_BESTAND, AR_KOLLIBESTAND, "
                              "AR_EKMENGE, AR_KOLLIEK, AR_VKMENGE, AR_KOLLIVK, AR_VORJAHR, AR_INVENTUR, AR_EKWERT, AR_VKWERT, "
                              "AR_EKPREIS, AR_DEKPREIS) VALUES ") + rows.join(u','), p);
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR, HA_EKPREIS, HA_PREISART) "
                              "VALUES ") + heads.join(u','), h);
    }
    for (int k = 0; k < Customers; k += 250) {
        QStringList rows;
        QVariantList p;
        for (int i = k; i < std::min(Customers, k + 250); ++i) {
            rows << QStringLiteral("(?, ?, ?, ?)");
            p << customerOf(i) << QStringLiteral("Kunde %1").arg(i) << (1 + i % 20) << (i % 10 ? QStringLiteral("DE") : QStringLiteral("NL"));
        }
        c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ADRGR, KD_LAENDERSCHLUESSEL) VALUES ") + rows.join(u','), p);
    }
    {
        QStringList rows;
        QVariantList p;
        for (int i = 0; i < Suppliers; ++i) {
            rows << QStringLiteral("(?, ?, ?, 'DE')");
            p << supplierOf(i) << QStringLiteral("Lieferant %1").arg(i) << (1 + i % 5);
        }
        c.exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_ADRGR, LI_LAENDERSCHLUESSEL) VALUES ") + rows.join(u','), p);
    }
    for (int l = 0; l < Lots; l += 250) {
        QStringList rows;
        QVariantList p;
        for (int i = l; i < std::min(Lots, l + 250); ++i) {
            rows << QStringLiteral("(?, ?, ?, ?, ?)");
            p << qint64(i + 1) << supplierOf(i) << Start.addDays(i % Days) << double(50 + i % 30)
              << QVariant::fromValue(Currency::fromDouble(1.5 + (i % 11) * 0.05));
        }
        c.exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_LIEFER, PA_EKDATUM, PA_EKKOLLI, PA_EKPREIS) VALUES ") + rows.join(u','), p);
    }
    c.exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG, WA_KUEZEL, WA_FAKTOR, WA_NK, WA_EUROKZ) "
                          "VALUES (1, 'Euro', 'EUR', 1, 2, TRUE)"));
    tx.commit();
}

// Documents of the usual kinds, their lines spread over the articles; the
// header sums are the sums of their lines. Every invoice has its payment some
// days later. Then as many offers without lines (the journal's headers).
// Unless homeOnly, one document in 250 is in a currency at factor 2 and one
// in 250 euro-flagged at factor 0.5 (the home currency's 1 over it: 2
// again), factors that convert exactly, so that a plain sum of the amounts
// times the factor equals the exact conversion to the cent: the totals
// checked prove that both sides convert.
void seedDocuments(Connection& c, int documents, int lines, bool homeOnly)
{
    static const char* const kinds[][2] = {{"V", "L"}, {"V", "R"}, {"V", "L"}, {"V", "R"}, {"V", "G"},
                                           {"E", "R"}, {"E", "L"}, {"V", "A"}, {"E", "B"}, {"V", "R"}};
    const int perDocument = std::max(1, lines / std::max(1, documents));
    Transaction tx(c);
    int line = 0;
    QStringList heads, rows, pays;
    QVariantList h, p, z;
    const auto flush = [&] {
        if (!heads.isEmpty())
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                  "BE_LIEFDAT, BE_NETTO, BE_BRUTTO, BE_STSATZ1, BE_NETTO1, BE_NETTOWARENWERT, BE_WARENWERT, BE_WAEHRKZ, "
                                  "BE_WAEHRFAKT, BE_WAEHREURO) VALUES ")
                       + heads.join(u','),
                   h);
        if (!rows.isEmpty())
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, "
                                  "BP_LMENGE, BP_MASSE, BP_EINZELPREIS, BP_WARENWERT, BP_NETTO, BP_LAGFAKT, BP_LAGER, BP_EKPREIS, "
                                  "BP_WGR, BP_PARTIE, BP_ENTSORGUNG, BP_VERGUETUNG, BP_PREISART, BP_STSATZ, BP_SS) VALUES ")
                       + rows.join(u','),
                   p);
        if (!pays.isEmpty())
            c.exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_ADRESSNR, ZA_BELEG, ZA_BELEGDATUM, ZA_DATUM, "
                                  "ZA_ZAHLBETRAG, ZA_SKBETRAG, ZA_ZAHLART, ZA_ZAHLNR) VALUES ")
                       + pays.join(u','),
                   z);
        heads.clear(), rows.clear(), pays.clear(), h.clear(), p.clear(), z.clear();
    };
    for (int d = 0; d < documents; ++d) {
        const auto& k = kinds[d % 10];
        const bool sales = k[0][0] == 'V';
        const qint64 address = sales ? customerOf(d * 7) : supplierOf(d * 3);
        const QDate day = Start.addDays(d % Days);
        const int lagfakt = (sales ? -1 : 1) * (k[1][0] == 'G' ? -1 : 1);
        Currency netto;
        for (int i = 0; i < perDocument && line < lines; ++i, ++line) {
            const double kolli = 1 + line % 9;
            const Currency preis = Currency::fromDouble(2.345 + (line % 17) * 0.1);
            const Currency wert = Currency::fromDouble(kolli * preis.toDouble());
            netto += wert;
            rows << QStringLiteral("(?, ?, ?, ?, 'A', ?, 'Ware', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.5, 1, 0, 7, 1)");
            p << k[0] << k[1] << qint64(d + 1) << qint64(i + 1) << articleOf(line * 13) << address << day << day << kolli
              << kolli * 10 << kolli << kolli * 10.5 << QVariant::fromValue(preis) << QVariant::fromValue(wert)
              << QVariant::fromValue(wert) << lagfakt << (k[1][0] != 'B') << QVariant::fromValue(Currency::fromDouble(1.9))
              << (1 + (line * 13) % Articles % 40) << (sales && line % 4 == 0 ? qint64(1 + line % Lots) : qint64(0));
        }
        const Currency brutto = netto + netto.percent(7, Rounding::HalfAway, 2);
        // home, factor 2, euro-flagged: sales and purchase invoices and delivery notes
        const int n = d % 500;
        const int waehrung = homeOnly ? 0 : n == 11 || n == 135 ? 1 : n == 42 || n == 196 ? 2 : 0;
        heads << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, 7, ?, ?, ?, ?, ?, ?)");
        h << k[0] << k[1] << qint64(d + 1) << address << QStringLiteral("Adresse %1").arg(address) << day << day
          << QVariant::fromValue(netto) << QVariant::fromValue(brutto) << QVariant::fromValue(netto)
          << QVariant::fromValue(netto) << QVariant::fromValue(netto) << (waehrung == 0 ? 1 : waehrung == 1 ? 2 : 3)
          << (waehrung == 0 ? 1.0 : waehrung == 1 ? 2.0 : 0.5) << (waehrung == 2);
        if (k[1][0] == 'R') {
            pays << QStringLiteral("(?, 'Z', ?, ?, ?, ?, ?, 0, 'B', 1)");
            z << (sales ? QStringLiteral("K") : QStringLiteral("L")) << address << qint64(d + 1) << day
              << day.addDays(d % 21) << QVariant::fromValue(brutto);
        }
        if (rows.size() >= 1000 || heads.size() >= 100)
            flush();
    }
    flush();
    for (int d = 0; d < documents; ++d) {
        const qint64 address = customerOf(d * 11);
        const QDate day = Start.addDays(d % Days);
        heads << QStringLiteral("('V', 'N', ?, ?, ?, ?, ?, 0, 0, 7, 0, 0, 0, 1, 1, FALSE)");
        h << qint64(d + 1) << address << QStringLiteral("Adresse %1").arg(address) << day << day;
        if (heads.size() >= 1000)
            flush();
    }
    flush();
    tx.commit();
}

// The shipped files (procedure script, structure, statement files): the
// source tree's, or those of another tree's data directory named by
// KH_BENCH_DATA (to measure one build against the files of another).
QString dataFile(const char* name)
{
    const QString dir = qEnvironmentVariableIsEmpty("KH_BENCH_DATA") ? QStringLiteral(KH_SOURCE_DIR "/data")
                                                                      : qEnvironmentVariable("KH_BENCH_DATA");
    return dir + u'/' + QLatin1String(name);
}

void createViews(Connection& c, const QStringList& views)
{
    QString text;
    if (!readScriptFile(dataFile("KHProcedure.sql"), text))
        throw std::runtime_error("procedure script not readable");
    for (const QString& block : splitScriptBlocks(text).blocks)
        if (views.contains(GetName(block.trimmed(), true)))
            c.exec(block.trimmed());
}

// One list of the comparison: ours prepares it as its window does and reads
// every row, answering their number; plain runs the hand-written statement
// ($1, $2 … each once, in order) and reads every column of every row once. total (after the runs) is ours' sum of the
// money column named by the plain statement's column plainTotal.
struct ListCase
{
    QString name;
    std::function<qint64()> ours;
    QByteArray plain;
    std::vector<QVariant> values;
    std::function<double()> total = {};
    QString plainTotal = {};
};

// A list of a few milliseconds is repeated back to back within one run,
// as often on both sides, so that a run lasts about a tenth of a second:
// the timer's and the scheduler's noise then weigh on it no more than on the
// long lists. once: the time of one list.
int repeatsPerRun(double once)
{
    constexpr double RunSeconds = 0.1;
    return once >= RunSeconds ? 1 : std::min(1000, int(std::ceil(RunSeconds / std::max(once, 1e-5))));
}

qint64 readAll(Query& q)
{
    q.fetchAll();
    return q.fetchedRowCount();
}

// The sum of a column over every row of an open dataset, as amounts.
double columnSum(DataSet& ds, const char* column)
{
    Currency sum;
    Field& f = ds.FieldByName(QString::fromLatin1(column));
    for (ds.First(); !ds.Eof(); ds.Next())
        sum += f.asCurrency();
    return sum.toDouble();
}

double columnFloatSum(DataSet& ds, const char* column)
{
    double sum = 0;
    Field& f = ds.FieldByName(QString::fromLatin1(column));
    for (ds.First(); !ds.Eof(); ds.Next())
        sum += f.asFloat();
    return sum;
}

// Stock list, all stocks by article number: the list's columns, those of the
// grid and the five it selects and positions by.
const char* const PlainBestandg =
    "SELECT H.HA_ARTIKELNUMMER, H.HA_PREISART, H.HA_STCK_KG, H.HA_BEZEICHNUNG, A.AR_INVDATUM, A.AR_INVENTUR, "
    "A.AR_EKMENGE, A.AR_KOLLIEK, A.AR_EKPREIS, H.HA_EKPREIS, A.AR_VKMENGE, A.AR_KOLLIVK, A.AR_BESTAND, "
    "A.AR_KOLLIBESTAND, A.AR_BEMENGE, A.AR_ARTIKELNUMMER, H.HA_SPERRE, H.HA_SELEKT, H.HA_WGR "
    "FROM HAUPTARTIKEL H JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = H.HA_ARTIKELNUMMER "
    "WHERE H.HA_SPERRE IS NULL OR H.HA_SPERRE = FALSE ORDER BY H.HA_ARTIKELNUMMER";
// Stock by date over every article up to the last day.
const char* const PlainBestanddatum =
    "SELECT P.BP_HAUPTARTIKEL, A.AR_BEZEICHNUNG, A.AR_EKMENGE, A.AR_EKWERT, A.AR_VKMENGE, A.AR_VKWERT, A.AR_VORJAHR, "
    "A.AR_INVDIFF, A.AR_BESTAND, SUM(P.BP_KART_ANZAHL * P.BP_LAGFAKT), SUM(P.BP_MENGE * P.BP_LAGFAKT) "
    "FROM BELEGPOS P JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL WHERE P.BP_POSART = 'A' "
    "AND P.BP_BELEGART NOT IN ('F', 'N', 'B') AND P.BP_LIEFDAT <= $1 "
    "GROUP BY P.BP_HAUPTARTIKEL, A.AR_BEZEICHNUNG, A.AR_EKMENGE, A.AR_EKWERT, A.AR_VKMENGE, A.AR_VKWERT, "
    "A.AR_VORJAHR, A.AR_INVDIFF, A.AR_BESTAND ORDER BY P.BP_HAUPTARTIKEL";
// The sales journal over all five kinds, by number.
const char* const PlainJournal =
    "SELECT * FROM BELEG WHERE BE_BELEGART IN ('N', 'L', 'R', 'K', 'G') AND BE_KENNZEICHEN = 'V' ORDER BY BE_NUMMER";

// The turnover sums of the statistics pages over lines of sign (-1 sales).
QByteArray umsatzSummen(const char* sign)
{
    return QStringLiteral("AVG(B.BP_EINZELPREIS) AS PREIS, SUM(B.BP_KART_ANZAHL) AS KOLLI, SUM(B.BP_LMENGE) AS LMENGE, "
                          "SUM(%1 * B.BP_MENGE * B.BP_LAGFAKT) AS MENGE, SUM(%1 * B.BP_MASSE * B.BP_LAGFAKT) AS GEWICHT, "
                          "SUM(%1 * B.BP_WARENWERT * B.BP_ENTSORGUNG / 100 * B.BP_LAGFAKT) AS ENTS, "
                          "SUM(%1 * B.BP_WARENWERT * B.BP_VERGUETUNG / 100 * B.BP_LAGFAKT) AS RV, "
                          "SUM(%1 * B.BP_WARENWERT * B.BP_LAGFAKT) AS WARENWERT, ")
        .arg(QLatin1String(sign))
        .toLatin1();
}

const QByteArray PlainKunden =
    "SELECT B.BP_ADRESSNR, K.KD_NAME1, K.KD_ADRGR, K.KD_LAENDERSCHLUESSEL, B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG, "
    + umsatzSummen("-1")
    + "SUM(-1 * B.BP_NETTO * B.BP_LAGFAKT) AS UMSATZ FROM BELEGPOS B JOIN KUNDEN K ON K.KD_NUMMER = B.BP_ADRESSNR "
      "JOIN HAUPTARTIKEL A ON A.HA_ARTIKELNUMMER = B.BP_HAUPTARTIKEL WHERE B.BP_KENNZEICHEN = 'V' "
      "AND B.BP_BELEGART IN ('R', 'G') AND B.BP_POSART = 'A' AND B.BP_DATUM BETWEEN $1 AND $2 "
      "GROUP BY B.BP_ADRESSNR, K.KD_NAME1, K.KD_ADRGR, K.KD_LAENDERSCHLUESSEL, B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG "
      "ORDER BY B.BP_ADRESSNR, B.BP_HAUPTARTIKEL";
const QByteArray PlainLiefer =
    "SELECT B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG, B.BP_ADRESSNR, L.LI_NAME1, L.LI_ADRGR, L.LI_LAENDERSCHLUESSEL, "
    + umsatzSummen("1")
    + "SUM(B.BP_NETTO * B.BP_LAGFAKT) AS UMSATZ FROM BELEGPOS B JOIN LIEFER L ON L.LI_NUMMER = B.BP_ADRESSNR "
      "JOIN HAUPTARTIKEL A ON A.HA_ARTIKELNUMMER = B.BP_HAUPTARTIKEL WHERE B.BP_KENNZEICHEN = 'E' "
      "AND B.BP_BELEGART IN ('R', 'G') AND B.BP_POSART = 'A' AND B.BP_DATUM BETWEEN $1 AND $2 "
      "GROUP BY B.BP_ADRESSNR, L.LI_NAME1, L.LI_ADRGR, L.LI_LAENDERSCHLUESSEL, B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG "
      "ORDER BY B.BP_ADRESSNR, B.BP_HAUPTARTIKEL";
const QByteArray PlainArtikel =
    "SELECT B.BP_KENNZEICHEN, B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG, B.BP_WGR, " + umsatzSummen("-1")
    + "SUM(B.BP_NETTO) AS NETTO, SUM(-1 * B.BP_NETTO * B.BP_LAGFAKT) AS UMSATZ FROM BELEGPOS B "
      "JOIN HAUPTARTIKEL A ON A.HA_ARTIKELNUMMER = B.BP_HAUPTARTIKEL WHERE B.BP_KENNZEICHEN = 'V' "
      "AND B.BP_BELEGART IN ('R', 'G') AND B.BP_POSART = 'A' AND B.BP_DATUM BETWEEN $1 AND $2 "
      "GROUP BY B.BP_HAUPTARTIKEL, A.HA_BEZEICHNUNG, B.BP_WGR, B.BP_KENNZEICHEN ORDER BY B.BP_HAUPTARTIKEL, B.BP_KENNZEICHEN";

// The customers' (suppliers') documents of the period with their lines, by
// address, date and number; the net value counts credit notes negative.
QByteArray plainAdressUmsatz(bool kunden)
{
    return QStringLiteral(
               "SELECT X.%1, X.%2, B.BE_BELEGART, B.BE_NUMMER, B.BE_DATUM, B.BE_BRUTTO, "
               "CASE WHEN B.BE_BELEGART = 'G' THEN -B.BE_NETTO ELSE B.BE_NETTO END AS NEWERT, "
               "CASE WHEN P.BP_POSNR = 1 THEN CASE WHEN B.BE_BELEGART = 'G' THEN -B.BE_NETTO ELSE B.BE_NETTO END ELSE 0 END "
               "AS BELEGWERT, P.* FROM %3 X JOIN BELEG B ON B.BE_ADRESSNR = X.%1 AND B.BE_KENNZEICHEN = '%4' AND %5 "
               "AND B.BE_DATUM >= $1 AND B.BE_DATUM <= $2 JOIN BELEGPOS P ON P.BP_KENNZEICHEN = B.BE_KENNZEICHEN "
               "AND P.BP_BELEGART = B.BE_BELEGART AND P.BP_BELEGNUMMER = B.BE_NUMMER "
               "ORDER BY X.%1, B.BE_DATUM, B.BE_NUMMER, P.BP_POSNR")
        .arg(kunden ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"),
             kunden ? QStringLiteral("KD_NAME1") : QStringLiteral("LI_NAME1"),
             kunden ? QStringLiteral("KUNDEN") : QStringLiteral("LIEFER"), kunden ? QStringLiteral("V") : QStringLiteral("E"),
             kunden ? QStringLiteral("B.BE_BELEGART NOT IN ('F', 'N')") : QStringLiteral("B.BE_BELEGART <> 'B'"))
        .toLatin1();
}

// The lines of one direction of a day with the address's name.
QByteArray plainTag(bool einkauf)
{
    return QStringLiteral("SELECT P.*, X.%1 FROM BELEGPOS P LEFT JOIN %2 X ON X.%3 = P.BP_ADRESSNR "
                          "WHERE P.BP_KENNZEICHEN = '%4' AND P.BP_POSART = 'A' AND P.BP_BELEGART IN ('L', 'R', 'G', 'K') "
                          "AND P.BP_DATUM = $1 ORDER BY P.BP_POSART, P.BP_HAUPTARTIKEL")
        .arg(einkauf ? QStringLiteral("LI_NAME1") : QStringLiteral("KD_NAME1"), einkauf ? QStringLiteral("LIEFER") : QStringLiteral("KUNDEN"),
             einkauf ? QStringLiteral("LI_NUMMER") : QStringLiteral("KD_NUMMER"), einkauf ? QStringLiteral("E") : QStringLiteral("V"))
        .toLatin1();
}

// The sales documents of a day, by kind.
const char* const PlainTagBelege = "SELECT * FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_DATUM = $1 ORDER BY BE_BELEGART";
const char* const PlainTagBelegeEK = "SELECT * FROM BELEG WHERE BE_KENNZEICHEN = 'E' AND BE_DATUM = $1 ORDER BY BE_BELEGART";

// The day's summary: its delivery notes, invoices and credit notes of both
// directions, and its payments.
const char* const PlainGesamtBelege = "SELECT * FROM BELEG WHERE BE_KENNZEICHEN IN ('E', 'V') AND BE_BELEGART IN ('R', 'L', 'G') "
                                      "AND BE_DATUM = $1 ORDER BY BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER";
const char* const PlainGesamtZahlungen = "SELECT * FROM ZAHLUNGEN WHERE ZA_DATUM = $1 ORDER BY ZA_ART, ZA_TYP, ZA_ZAHLART";

// The payments of a day.
const char* const PlainTagZahlungen = "SELECT * FROM ZAHLUNGEN WHERE ZA_DATUM = $1 ORDER BY ZA_ART, ZA_BELEG";

// The sales lines of a day that came from a lot, with the lot, the
// customer's name and the purchase value.
const char* const PlainKommission =
    "SELECT A.PA_NUMMER, A.PA_EKDATUM, A.PA_LIEFER, A.PA_EKKOLLI, A.PA_EKPREIS, P.BP_LFDNUMMER, P.BP_BELEGART, "
    "P.BP_BELEGNUMMER, P.BP_ADRESSNR, K.KD_NAME1, P.BP_DATUM, P.BP_LIEFDAT, P.BP_HAUPTARTIKEL, P.BP_BEZEICHNUNG, P.BP_WGR, "
    "P.BP_KART_ANZAHL, P.BP_MENGE, P.BP_PREISART, P.BP_EKPREIS, P.BP_EINZELPREIS, P.BP_LWERT, "
    "P.BP_EKPREIS * CASE WHEN P.BP_PREISART <> 0 THEN P.BP_MENGE ELSE P.BP_KART_ANZAHL END AS BP_EKWERT "
    "FROM BELEGPOS P JOIN PARTIE A ON A.PA_NUMMER = P.BP_PARTIE LEFT JOIN KUNDEN K ON K.KD_NUMMER = P.BP_ADRESSNR "
    "WHERE P.BP_KENNZEICHEN = 'V' AND P.BP_POSART = 'A' AND P.BP_BELEGART IN ('L', 'R', 'G', 'K') AND P.BP_PARTIE > 0 "
    "AND P.BP_DATUM = $1 ORDER BY P.BP_HAUPTARTIKEL";

// The day closing: receipts and issues per article, the prices of the last
// receipt and issue line, the article's stocks.
const char* const PlainAbschluss =
    "SELECT G.ARTIKELNR, G.BELEGNR, G.BEZEICHNUNG, A.AR_BESTAND, A.AR_VTBESTAND, A.AR_VTDATUM, G.ZUGANG, "
    "ZG.BP_EINZELPREIS AS ZGPREIS, G.ABGANG, AG.BP_EINZELPREIS AS AGPREIS, G.ZUGANG - G.ABGANG AS BESTANDNEU FROM ("
    "SELECT P.BP_HAUPTARTIKEL AS ARTIKELNR, MIN(P.BP_BELEGNUMMER) AS BELEGNR, MIN(P.BP_BEZEICHNUNG) AS BEZEICHNUNG, "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'E' THEN P.BP_LAGFAKT * P.BP_LMENGE ELSE 0 END) AS ZUGANG, "
    "SUM(CASE WHEN P.BP_KENNZEICHEN = 'V' THEN -P.BP_LAGFAKT * P.BP_LMENGE ELSE 0 END) AS ABGANG, "
    "MAX(CASE WHEN P.BP_KENNZEICHEN = 'E' THEN P.BP_LFDNUMMER END) AS ZGLFD, "
    "MAX(CASE WHEN P.BP_KENNZEICHEN = 'V' THEN P.BP_LFDNUMMER END) AS AGLFD "
    "FROM BELEGPOS P WHERE P.BP_KENNZEICHEN IN ('E', 'V') AND P.BP_POSART = 'A' "
    "AND P.BP_BELEGART IN ('L', 'R', 'G', 'K') AND P.BP_DATUM = $1 GROUP BY P.BP_HAUPTARTIKEL) G "
    "LEFT JOIN BELEGPOS ZG ON ZG.BP_LFDNUMMER = G.ZGLFD LEFT JOIN BELEGPOS AG ON AG.BP_LFDNUMMER = G.AGLFD "
    "LEFT JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = G.ARTIKELNR ORDER BY G.ARTIKELNR";

QByteArray kalender(const Dialect& d, const QString& e)
{
    return QStringLiteral("%1 AS WOCHE, %2 AS QUARTAL, %3 AS JAHR").arg(d.isoWeek(e), d.quarter(e), d.year(e)).toLatin1();
}

// The factor from a document's currency to the home currency: 1 at home
// (or without a factor), the document's factor, or for a euro-flagged
// document the home currency's factor over the document's. Without
// conversion (the home-only tenant): 1.
bool Convert = true;
QByteArray zuHaus(const char* b)
{
    if (!Convert)
        return "1";
    return QStringLiteral("CASE WHEN COALESCE(%1.BE_WAEHRKZ, 1) = 1 OR COALESCE(%1.BE_WAEHRFAKT, 0) <= 0 THEN 1 "
                          "WHEN %1.BE_WAEHREURO THEN COALESCE(NULLIF(W.WA_FAKTOR, 0), 1) / %1.BE_WAEHRFAKT "
                          "ELSE %1.BE_WAEHRFAKT END")
        .arg(QLatin1String(b))
        .toLatin1();
}
QByteArray waehrung() { return Convert ? " LEFT JOIN WAEHRUNG W ON W.WA_NR = 1" : ""; }

QByteArray signiert(const char* column)
{
    return QStringLiteral("SUM(CASE WHEN B.BE_BELEGART = 'G' THEN -B.%1 ELSE B.%1 END * %2)")
        .arg(QLatin1String(column), QLatin1String(zuHaus("B")))
        .toLatin1();
}

// The daily values of one direction's delivery notes, invoices and credit notes.
QByteArray plainMonat(const Dialect& d, bool einkauf)
{
    return "SELECT B.BE_DATUM AS DATUM, B.BE_BELEGART AS ART, " + signiert("BE_NETTOWARENWERT") + " AS NETTOWARENWERT, "
           + signiert("BE_PFANDWERT") + " AS PFANDWERT, " + signiert("BE_WARENWERT") + " AS WARENWERT, "
           + signiert("BE_NETTO") + " AS NETTO, " + signiert("BE_BRUTTO") + " AS BRUTTO, "
           + kalender(d, QStringLiteral("B.BE_DATUM")) + " FROM BELEG B" + waehrung() + " WHERE B.BE_KENNZEICHEN = '" + (einkauf ? "E" : "V")
           + "' AND B.BE_BELEGART IN ('L', 'R', 'G') AND COALESCE(B.BE_STORNO, FALSE) = FALSE "
             "AND B.BE_DATUM BETWEEN $1 AND $2 GROUP BY B.BE_DATUM, B.BE_BELEGART ORDER BY 1, 2";
}

QByteArray plainZahlungen(const Dialect& d)
{
    return "SELECT Z.ZA_DATUM AS DATUM, Z.ZA_ART, SUM(Z.ZA_ZAHLBETRAG) AS ZAHLBETRAG, SUM(Z.ZA_SKBETRAG) AS SKBETRAG, "
           "COUNT(*) AS ANZAHL, "
           + kalender(d, QStringLiteral("Z.ZA_DATUM"))
           + " FROM ZAHLUNGEN Z WHERE Z.ZA_DATUM BETWEEN $1 AND $2 GROUP BY Z.ZA_DATUM, Z.ZA_ART ORDER BY 1, 2";
}

// The days of the period with the net purchase and sales values.
QByteArray plainMoSumme(const Dialect& d)
{
    const auto seite = [](const char* kz, const char* von, const char* bis) {
        return "(SELECT B.BE_DATUM AS DATUM, " + signiert("BE_NETTO") + " AS NETTO, " + signiert("BE_NETTOWARENWERT")
               + " AS NETTOWARENWERT FROM BELEG B" + waehrung() + " WHERE B.BE_KENNZEICHEN = '" + kz
               + "' AND B.BE_BELEGART IN ('L', 'R', 'G') AND COALESCE(B.BE_STORNO, FALSE) = FALSE AND B.BE_DATUM BETWEEN "
               + von + " AND " + bis + " GROUP BY B.BE_DATUM)";
    };
    return "SELECT D.DATUM, " + kalender(d, QStringLiteral("D.DATUM"))
           + ", E.NETTO AS NETTOEK, E.NETTOWARENWERT AS NETTOEK1, V.NETTO AS NETTOVK, V.NETTOWARENWERT AS NETTOVK1 FROM ("
             "SELECT BE_DATUM AS DATUM FROM BELEG WHERE BE_KENNZEICHEN IN ('E', 'V') AND BE_BELEGART IN ('L', 'R', 'G') "
             "AND BE_DATUM BETWEEN $1 AND $2 GROUP BY BE_DATUM) D LEFT JOIN "
           + seite("E", "$3", "$4") + " E ON E.DATUM = D.DATUM LEFT JOIN " + seite("V", "$5", "$6")
           + " V ON V.DATUM = D.DATUM ORDER BY D.DATUM";
}

// The revenue list: the sales lines of the articles in the period, credit
// notes and complaints negative, in home currency, with the purchase value.
QByteArray plainErloese()
{
    return "SELECT P.BP_KENNZEICHEN, P.BP_BELEGART, P.BP_BELEGNUMMER, P.BP_POSNR, P.BP_DATUM, P.BP_LIEFDAT, P.BP_ADRESSNR, "
    "P.BP_HAUPTARTIKEL, P.BP_BEZEICHNUNG, P.BP_KART_ANZAHL, P.BP_ST_KG, P.BP_MENGE, P.BP_PREISART, P.BP_EINZELPREIS, "
    "P.BP_NETTO, P.BP_LMENGE, P.BP_LWERT, P.BP_LPREIS, P.BP_EKPREIS, A.AR_DEKPREIS AS LEKPREIS, B.BE_WAEHRKZ, "
    "CASE WHEN P.BP_BELEGART IN ('G', 'K') THEN -P.BP_NETTO ELSE P.BP_NETTO END * " + zuHaus("B") + " AS UMSATZ, "
    "CASE WHEN P.BP_BELEGART IN ('G', 'K') THEN -1 ELSE 1 END * P.BP_EKPREIS "
    "* CASE WHEN COALESCE(P.BP_PREISART, 0) <> 0 THEN P.BP_MENGE ELSE P.BP_KART_ANZAHL END AS EKWERT "
    "FROM BELEGPOS P LEFT JOIN BELEG B ON B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART "
    "AND B.BE_NUMMER = P.BP_BELEGNUMMER LEFT JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL" + waehrung() + " "
    "WHERE P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('L', 'R', 'G', 'K') AND P.BP_POSART = 'A' "
    "AND P.BP_HAUPTARTIKEL BETWEEN $1 AND $2 AND P.BP_DATUM BETWEEN $3 AND $4 ORDER BY P.BP_HAUPTARTIKEL, P.BP_DATUM";
}

QString plainForConnection(const QByteArray& plain)
{
    QString s = QString::fromLatin1(plain);
    for (int n = 99; n >= 1; --n)
        s.replace(QStringLiteral("$%1").arg(n), QStringLiteral("?"));
    return s;
}

// Equal to the cent: less than half a cent apart.
bool sameCents(double a, double b) { return std::abs(a - b) < 0.005; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_statistics sqlite|pg [connection] [lines] [documents]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int lines = args.next(QStringLiteral("1000000")).toInt();
    const int documents = args.next(QStringLiteral("50000")).toInt();
    // KH_BENCH_HOME_ONLY: every document in home currency and the plain sums
    // without conversion (the comparison as it was before foreign documents).
    const bool homeOnly = !qEnvironmentVariableIsEmpty("KH_BENCH_HOME_ONLY");
    Convert = !homeOnly;
    registerDatabaseProcedures(ProcedureRegistry::global());

    QString readingLogin;
    int rc = 0;
    {
        bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_statistics"));
        const ConnectionParams& params = scratch.params();
        Connection c;
        c.open(params);
        bench::createStructureTables(c, dataFile("KISTENHOF.DBS"),
                                     {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"),
                                      QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PARTIE"), QStringLiteral("PARAMETER"),
                                      QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("WAEHRUNG"),
                                      QStringLiteral("ZAHLUNGEN")});
        createViews(c, {QStringLiteral("BESTANDSLISTE"), QStringLiteral("BESTANDMITPARTIE"), QStringLiteral("BELEGJOURNAL"),
                        QStringLiteral("MSBELEG"), QStringLiteral("MSEK"), QStringLiteral("MSVK"), QStringLiteral("MSEKLD"),
                        QStringLiteral("MSVKLD"), QStringLiteral("MSZAHL"), QStringLiteral("TS001"), QStringLiteral("TS002"),
                        QStringLiteral("TS003"),
                        QStringLiteral("ERLOESE")});
        seedMaster(c);
        seedDocuments(c, documents, lines, homeOnly);
        if (pg) {
            // The state of a database in use: statistics, visibility map and
            // hint bits set, dirty pages written, so that neither autovacuum
            // nor a checkpoint falls into the measured runs of one side
            // (KH_BENCH_NO_VACUUM: statistics only, as freshly seeded).
            if (qEnvironmentVariableIsEmpty("KH_BENCH_NO_VACUUM")) {
                c.execScript(QStringLiteral("VACUUM ANALYZE"));
                c.execScript(QStringLiteral("CHECKPOINT"));
            } else {
                c.execScript(QStringLiteral("ANALYZE"));
            }
            readingLogin = readingLoginName(c.selectValue(QStringLiteral("SELECT current_database()")).toString());
            if (!setUpReadingLogin(c, readingLogin))
                throw std::runtime_error("the reading login could not be set up");
        }
        printf("%s: %d lines in %d documents, %d offers, %d articles%s\n", pg ? "PostgreSQL" : "SQLite", lines, documents,
               documents, Articles, homeOnly ? ", home currency only" : ", 0.8 % in other currencies");

        const Dialect dialect = c.dialect();   // a copy: each run opens the connection anew
        TDMQUERY query(c);
        TDMSTATISTIK statistik(c);
        if (!statistik.LoadSQLScripte(dataFile("sql")))
            throw std::runtime_error("the statistics' statement files are missing");
        // the runner opens its own reading connection, anew with each run
        std::optional<StatementRunner> runner;
        const auto newRunner = [&] {
            runner.emplace(c);
            runner->setTimeLimitSeconds(0);
        };
        newRunner();
        TDMKLUMSATZ klumsatz(c);
        TDMTGSTAT tgstat(c);
        Query journal(c);

        const QDate last = Start.addDays(Days - 1);
        const QDate jahrVon(2025, 1, 1), jahrBis(2025, 12, 31);
        const QDate tag = Start.addDays(400);
        std::vector<ListCase> cases;
        cases.push_back({QStringLiteral("Bestandsliste"),
                         [&] {
                             BestandslisteAuswahl a;
                             a.sortierung = Bestandsortierung::Artikelnummer;
                             bestandslisteAufbereiten(query.Qy_Bestandg, a);
                             const qint64 n = readAll(query.Qy_Bestandg);
                             query.Qy_Bestandg.Close();
                             return n;
                         },
                         PlainBestandg,
                         {}});
        cases.push_back({QStringLiteral("Bestand nach Datum"),
                         [&] {
                             BestanddatumAuswahl a;
                             a.bis = last;
                             a.vonArtikel = QString();
                             a.bisArtikel = QStringLiteral("ZZZZZZ");
                             BestanddatumAufbereiten(query, a);
                             const qint64 n = readAll(query.Qy_Bestanddatum);
                             query.Qy_Bestanddatum.Close();
                             return n;
                         },
                         PlainBestanddatum,
                         {last}});
        cases.push_back({QStringLiteral("Belegjournal"),
                         [&] {
                             BelegjournalAuswahl a;
                             std::fill(std::begin(a.arten), std::end(a.arten), true);
                             belegjournalOeffnen(journal, a);
                             return readAll(journal);
                         },
                         PlainJournal,
                         {},
                         [&] { return columnSum(journal, "BE_NETTO"); },
                         QStringLiteral("BE_NETTO")});

        // The turnover statistics of a page over both years, as the start button runs them.
        const auto umsatz = [&](UmsatzSeite seite) {
            return [&, seite] {
                UmsatzAuswahl a;
                a.seite = seite;
                a.vonDatum = Start;
                a.bisDatum = last;
                UmsatzBereich b;
                SetParameter(a, b, last);
                statistik.aufbereiten(*runner, a, b);
                return qint64(statistik.ergebnis(seite).RecordCount());
            };
        };
        const auto umsatzSumme = [&](UmsatzSeite seite) {
            return [&, seite] { return columnSum(statistik.ergebnis(seite), "UMSATZ"); };
        };
        cases.push_back({QStringLiteral("Umsatz Kunden"), umsatz(Kundenumsatz), PlainKunden, {Start, last},
                         umsatzSumme(Kundenumsatz), QStringLiteral("UMSATZ")});
        cases.push_back({QStringLiteral("Umsatz Lieferanten"), umsatz(Lieferantenumsatz), PlainLiefer, {Start, last},
                         umsatzSumme(Lieferantenumsatz), QStringLiteral("UMSATZ")});
        cases.push_back({QStringLiteral("Umsatz Artikel"), umsatz(Artikelumsatz), PlainArtikel, {Start, last},
                         umsatzSumme(Artikelumsatz), QStringLiteral("UMSATZ")});

        // Customer (supplier) turnover of a year: every address, each of its
        // documents, the lines of each, as the grids follow one another.
        double adressTotal = 0;
        const auto adressUmsatz = [&](bool kunden) {
            return [&, kunden] {
                klumsatz.schliessen(kunden);
                klumsatz.Filtersetzen(kunden, jahrVon, jahrBis);
                klumsatz.oeffnen(kunden);
                Table& adressen = klumsatz.adressen(kunden);
                Table& belege = klumsatz.belege(kunden);
                Table& positionen = klumsatz.positionen(kunden);
                Field& wert = belege.FieldByName(QStringLiteral("BE_NEWERT"));
                qint64 n = 0;
                Currency sum;
                for (adressen.First(); !adressen.Eof(); adressen.Next())
                    for (belege.First(); !belege.Eof(); belege.Next()) {
                        sum += wert.asCurrency();
                        n += positionen.RecordCount();
                    }
                adressTotal = sum.toDouble();
                return n;
            };
        };
        cases.push_back({QStringLiteral("Kundenumsatz"), adressUmsatz(true), plainAdressUmsatz(true), {jahrVon, jahrBis},
                         [&] { return adressTotal; }, QStringLiteral("BELEGWERT")});
        cases.push_back({QStringLiteral("Lieferantenumsatz"), adressUmsatz(false), plainAdressUmsatz(false), {jahrVon, jahrBis},
                         [&] { return adressTotal; }, QStringLiteral("BELEGWERT")});

        // The day: lines of both directions, then the closing of the day.
        const auto tagesliste = [&](Tagesrichtung r, Query& q) {
            return [&, r] {
                TagesAuswahl a;
                a.tag = tag;
                tagesAufbereiten(q, r, a);
                return readAll(q);
            };
        };
        cases.push_back({QStringLiteral("Tag Verkauf"), tagesliste(Tagesrichtung::Verkauf, tgstat.Qy_TagVK), plainTag(false), {tag},
                         [&] { return columnSum(tgstat.Qy_TagVK, "BP_NETTO"); }, QStringLiteral("BP_NETTO")});
        cases.push_back({QStringLiteral("Tag Einkauf"), tagesliste(Tagesrichtung::Einkauf, tgstat.Qy_TagEK), plainTag(true), {tag},
                         [&] { return columnSum(tgstat.Qy_TagEK, "BP_NETTO"); }, QStringLiteral("BP_NETTO")});
        cases.push_back({QStringLiteral("Tagesabschluss"),
                         [&] {
                             TagesAuswahl e, v;
                             e.tag = v.tag = tag;
                             abschlussAufbereiten(c, e, v, false, Abschlusssortierung::Hauptartikel, tgstat.MD_Abschluss);
                             return qint64(tgstat.MD_Abschluss.RecordCount());
                         },
                         PlainAbschluss,
                         {tag},
                         [&] { return columnFloatSum(tgstat.MD_Abschluss, "BESTANDNEU"); },
                         QStringLiteral("BESTANDNEU")});

        // The day's documents, payments and lot sales, each as its page of
        // the daily statistics opens it.
        const auto tagesseite = [&](Query& q, QStringList sql) {
            return [&, sql] {
                q.Close();
                q.setSQL(sql);
                q.setParam(QStringLiteral("Datum"), tag);
                q.Open();
                return readAll(q);
            };
        };
        cases.push_back({QStringLiteral("Tag Belege VK"),
                         tagesseite(tgstat.Qy_BelegVK, belegZeilen(Tagesrichtung::Verkauf, false, Belegsortierung::Belegart)),
                         PlainTagBelege, {tag}, [&] { return columnSum(tgstat.Qy_BelegVK, "BE_NETTO"); }, QStringLiteral("BE_NETTO")});
        cases.push_back({QStringLiteral("Tag Belege EK"),
                         tagesseite(tgstat.Qy_BelegEK, belegZeilen(Tagesrichtung::Einkauf, false, Belegsortierung::Belegart)),
                         PlainTagBelegeEK, {tag}, [&] { return columnSum(tgstat.Qy_BelegEK, "BE_NETTO"); },
                         QStringLiteral("BE_NETTO")});
        // the summary page's two grids, on the module's own statements
        const auto gesamt = [&](Query& q) {
            return [&] {
                q.Close();
                q.setParam(QStringLiteral("Datum"), tag);
                q.Open();
                return readAll(q);
            };
        };
        cases.push_back({QStringLiteral("Gesamt Belege"), gesamt(tgstat.Qy_GesamtBeleg), PlainGesamtBelege, {tag},
                         [&] { return columnSum(tgstat.Qy_GesamtBeleg, "BE_NETTO"); }, QStringLiteral("BE_NETTO")});
        cases.push_back({QStringLiteral("Gesamt Zahlungen"), gesamt(tgstat.Qy_GesamtKAsse), PlainGesamtZahlungen, {tag},
                         [&] { return columnSum(tgstat.Qy_GesamtKAsse, "ZA_ZAHLBETRAG"); }, QStringLiteral("ZA_ZAHLBETRAG")});
        cases.push_back({QStringLiteral("Tag Zahlungen"), tagesseite(tgstat.Qy_Kasse, kassenZeilen(Kassensortierung::Belegnummer)),
                         PlainTagZahlungen, {tag}, [&] { return columnSum(tgstat.Qy_Kasse, "ZA_ZAHLBETRAG"); },
                         QStringLiteral("ZA_ZAHLBETRAG")});
        cases.push_back({QStringLiteral("Kommission"),
                         tagesseite(tgstat.Qy_Kommision, kommissionZeilen(false, Kommissionssortierung::Hauptartikel)),
                         PlainKommission, {tag}, [&] { return columnSum(tgstat.Qy_Kommision, "BP_EKWERT"); },
                         QStringLiteral("BP_EKWERT")});

        // The year 2025 of the monthly statistics.
        const Periode jahr{2025, 0};
        const auto monat = [&](Monatswerte w, Query& q) {
            return [&, w] {
                monatAufbereiten(q, w, false, jahr);
                return readAll(q);
            };
        };
        cases.push_back({QStringLiteral("Monat Einkauf"), monat(Monatswerte::Einkauf, tgstat.Qy_MonatEK), plainMonat(dialect, true),
                         {jahrVon, jahrBis}, [&] { return columnSum(tgstat.Qy_MonatEK, "NETTO"); }, QStringLiteral("NETTO")});
        cases.push_back({QStringLiteral("Monat Verkauf"), monat(Monatswerte::Verkauf, tgstat.Qy_MonatVK), plainMonat(dialect, false),
                         {jahrVon, jahrBis}, [&] { return columnSum(tgstat.Qy_MonatVK, "NETTO"); }, QStringLiteral("NETTO")});
        cases.push_back({QStringLiteral("Monat Zahlungen"), monat(Monatswerte::Zahlungen, tgstat.Qy_MonatZA), plainZahlungen(dialect),
                         {jahrVon, jahrBis}, [&] { return columnSum(tgstat.Qy_MonatZA, "ZAHLBETRAG"); },
                         QStringLiteral("ZAHLBETRAG")});
        cases.push_back({QStringLiteral("Monat Rohertrag"),
                         [&] {
                             erloeseAufbereiten(c, false, jahr, tgstat.MD_MOSUMME);
                             return qint64(tgstat.MD_MOSUMME.RecordCount());
                         },
                         plainMoSumme(dialect),
                         {jahrVon, jahrBis, jahrVon, jahrBis, jahrVon, jahrBis},
                         [&] { return columnSum(tgstat.MD_MOSUMME, "NETTOVK"); },
                         QStringLiteral("NETTOVK")});

        // The revenue list of every article over 2025.
        cases.push_back({QStringLiteral("Erloese"),
                         [&] {
                             erloeseAufbereiten(statistik.Qy_Erloese, QStringLiteral("0"), QStringLiteral("99999999"), jahrVon,
                                                jahrBis, false);
                             return readAll(statistik.Qy_Erloese);
                         },
                         plainErloese(),
                         {QStringLiteral("0"), QStringLiteral("99999999"), jahrVon, jahrBis},
                         [&] { return columnSum(statistik.Qy_Erloese, "UMSATZ"); },
                         QStringLiteral("UMSATZ")});

        // Only some lists, by name (KH_BENCH_LISTS="Erloese,Tagesabschluss").
        const QStringList only = qEnvironmentVariable("KH_BENCH_LISTS").split(u',', Qt::SkipEmptyParts);
        if (!only.isEmpty())
            std::erase_if(cases, [&](const ListCase& l) { return !only.contains(l.name); });

        std::vector<const char*> sql;
        for (const ListCase& l : cases)
            sql.push_back(l.plain.constData());
        std::unique_ptr<bench::PlainStatements> plain = bench::openPlainStatements(pg, params.database, sql);
        const int runs = qEnvironmentVariableIsEmpty("KH_BENCH_RUNS") ? 5 : qMax(1, qEnvironmentVariableIntValue("KH_BENCH_RUNS"));
        const bool oneConnection = !qEnvironmentVariableIsEmpty("KH_BENCH_ONE_CONNECTION");
        // Both sides on new connections (new server processes), each list run
        // once untimed on each: ours prepares its statement there, and both
        // fill the new process's caches.
        const auto freshSides = [&](int list, const ListCase& l) {
            plain.reset();
            runner.reset();
            c.close();
            c.open(params);
            newRunner();
            plain = bench::openPlainStatements(pg, params.database, sql);
            l.ours();
            plain->read(list, l.values);
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            ListCase& l = cases[i];
            std::vector<double> ours, theirs;
            qint64 ourRows = 0;
            int repeats = 1;
            try {
                // A first untimed pass of each side tells how often a run
                // repeats the list.
                const double once = bench::seconds([&] { ourRows = l.ours(); }) + bench::seconds([&] { plain->read(int(i), l.values); });
                repeats = repeatsPerRun(once / 2);
                for (int run = 0; run < runs; ++run) {
                    if (!oneConnection)
                        freshSides(int(i), l);
                    // The repetitions of a run alternate between the sides,
                    // so that both run under the same state of the machine.
                    double ourTime = 0, plainTime = 0;
                    for (int k = 0; k < repeats; ++k) {
                        ourTime += bench::seconds([&] { ourRows = l.ours(); });
                        // the hand-written list reads every value of every row, as ours holds them
                        plainTime += bench::seconds([&] { plain->read(int(i), l.values); });
                    }
                    ours.push_back(ourTime / repeats);
                    theirs.push_back(plainTime / repeats);
                }
            } catch (const std::exception& e) {
                fprintf(stderr, "%s: %s\n", qPrintable(l.name), e.what());
                rc = 1;
                continue;
            }
            const QString inner = plainForConnection(l.plain);
            Rows check = c.select(QStringLiteral("SELECT COUNT(*)%1 FROM (%2) X")
                                      .arg(l.plainTotal.isEmpty() ? QString() : QStringLiteral(", SUM(X.%1)").arg(l.plainTotal), inner),
                                  QVariantList(l.values.begin(), l.values.end()));
            check.next();
            const qint64 plainRows = check.value(0).toLongLong();
            if (ourRows != plainRows) {
                fprintf(stderr, "%s: %lld rows, the plain statement %lld\n", qPrintable(l.name), static_cast<long long>(ourRows),
                        static_cast<long long>(plainRows));
                rc = 1;
            }
            QString totals;
            if (l.total) {
                const double ourTotal = l.total();
                const double plainTotal = check.value(1).toDouble();
                totals = QStringLiteral("   %1 %2 / %3").arg(l.plainTotal).arg(ourTotal, 0, 'f', 4).arg(plainTotal, 0, 'f', 4);
                if (!sameCents(ourTotal, plainTotal)) {
                    fprintf(stderr, "%s: %s %.4f, the plain statement %.4f\n", qPrintable(l.name), qPrintable(l.plainTotal),
                            ourTotal, plainTotal);
                    rc = 1;
                }
            }
            const double om = bench::median(ours), pm = bench::median(theirs);
            printf("%-20s %7lld rows   ours %9.2f ms (%.2f-%.2f)   plain %9.2f ms (%.2f-%.2f)   ratio %.2f   x%d%s\n",
                   qPrintable(l.name), static_cast<long long>(ourRows), om * 1e3,
                   *std::min_element(ours.begin(), ours.end()) * 1e3, *std::max_element(ours.begin(), ours.end()) * 1e3,
                   pm * 1e3, *std::min_element(theirs.begin(), theirs.end()) * 1e3,
                   *std::max_element(theirs.begin(), theirs.end()) * 1e3, om / pm, repeats, qPrintable(totals));
            fflush(stdout);
        }
        plain.reset();
        c.close();
    }
    if (pg && !readingLogin.isEmpty() && qEnvironmentVariableIsEmpty("KH_BENCH_KEEP")) {
        // The scratch database is gone; its reading login goes with it (a
        // kept database keeps its login).
        ConnectionParams ap;
        ap.engine = Engine::PostgreSQL;
        ap.database = args.conninfo();
        Connection admin;
        admin.open(ap);
        admin.execScript(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(readingLogin));
    }
    return rc;
}
