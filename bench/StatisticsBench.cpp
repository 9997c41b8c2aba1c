// How fast the stock lists, the document journal and the statistics are
// prepared over a tenant of two years, each list from its button to the last
// row the grid would show, against the same result by one hand-written
// statement over the base tables through the engine's own interface.
//   khbench_statistics sqlite [lines] [documents]
//   khbench_statistics pg "<libpq connection string>" [lines] [documents]
// Defaults: 1,000,000 lines in 50,000 documents over 2024 and 2025, 5,000
// articles, 1,000 customers and 200 suppliers. Each list is run five times,
// the two sides taking turns; medians and ranges are printed with the ratio
// ours / plain, and the row counts of both sides are compared.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "stock/lists/StockByDate.h"
#include "stock/lists/StockList.h"

#include "masterdata/TDMQUERY.h"

#include "core/app/ProcedureCatalog.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/dbmaint/ProcedureScript.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kh;
using namespace kh::db;

namespace {

int Articles = 5000;
constexpr int Customers = 1000;
constexpr int Suppliers = 200;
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
            rows << QStringLiteral("(?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 1.1)");
            p << articleOf(i) << QStringLiteral("Artikel %1").arg(i) << (1 + i % 40) << double(i % 13 - 3) << double(i % 13 - 3);
            heads << QStringLiteral("(?, ?, ?, 1.25, 1)");
            h << articleOf(i) << QStringLiteral("Artikel %1").arg(i) << (1 + i % 40);
        }
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_WGR, AR_BESTAND, AR_KOLLIBESTAND, "
                              "AR_EKMENGE, AR_KOLLIEK, AR_VKMENGE, AR_KOLLIVK, AR_VORJAHR, AR_INVENTUR, AR_EKWERT, AR_VKWERT, "
                              "AR_EKPREIS) VALUES ") + rows.join(u','), p);
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR, HA_EKPREIS, HA_PREISART) "
                              "VALUES ") + heads.join(u','), h);
    }
    tx.commit();
}

// Documents of the usual kinds, their lines spread over the articles; the
// header sums are the sums of their lines.
void seedDocuments(Connection& c, int documents, int lines)
{
    static const char* const kinds[][2] = {{"V", "L"}, {"V", "R"}, {"V", "L"}, {"V", "R"}, {"V", "G"},
                                           {"E", "R"}, {"E", "L"}, {"V", "A"}, {"E", "B"}, {"V", "R"}};
    const int perDocument = std::max(1, lines / std::max(1, documents));
    Transaction tx(c);
    int line = 0;
    for (int from = 0; from < documents; from += 100) {
        QStringList heads, rows;
        QVariantList h, p;
        for (int d = from; d < std::min(documents, from + 100); ++d) {
            const auto& k = kinds[d % 10];
            const bool sales = k[0][0] == 'V';
            const qint64 address = sales ? customerOf(d * 7) : supplierOf(d * 3);
            const QDate day = Start.addDays(d % Days);
            const int lagfakt = (sales ? -1 : 1) * (k[1][0] == 'G' ? -1 : 1);
            Currency netto;
            for (int i = 0; i < perDocument && line < lines; ++i, ++line) {
                const double kolli = 1 + line % 9;
                const Currency wert = Currency::fromDouble(kolli * (2.345 + (line % 17) * 0.1));
                netto += wert;
                rows << QStringLiteral("(?, ?, ?, ?, 'A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 7, 1)");
                p << k[0] << k[1] << qint64(d + 1) << qint64(i + 1) << articleOf(line * 13) << address << day << day
                  << kolli << kolli * 10 << QVariant::fromValue(wert) << lagfakt << (k[1][0] != 'B')
                  << QVariant::fromValue(Currency::fromDouble(kolli * 1.9));
            }
            heads << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, 7, ?)");
            h << k[0] << k[1] << qint64(d + 1) << address << QStringLiteral("Adresse %1").arg(address) << day << day
              << QVariant::fromValue(netto) << QVariant::fromValue(netto + netto.percent(7, Rounding::HalfAway, 2))
              << QVariant::fromValue(netto);
        }
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                              "BE_LIEFDAT, BE_NETTO, BE_BRUTTO, BE_STSATZ1, BE_NETTO1) VALUES ") + heads.join(u','), h);
        if (!rows.isEmpty())
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_HAUPTARTIKEL, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, BP_NETTO, "
                                  "BP_LAGFAKT, BP_LAGER, BP_EKPREIS, BP_STSATZ, BP_SS) VALUES ") + rows.join(u','), p);
    }
    tx.commit();
}

void createViews(Connection& c, const QStringList& views)
{
    QString text;
    if (!readScriptFile(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), text))
        throw std::runtime_error("procedure script not readable");
    for (const QString& block : splitScriptBlocks(text).blocks)
        if (views.contains(GetName(block.trimmed(), true)))
            c.exec(block.trimmed());
}

// One list of the comparison: ours prepares it as its window does and reads
// every row; plain runs the hand-written statement. Both answer their rows.
struct ListCase
{
    const char* name;
    std::function<qint64()> ours;
    const char* plain;
    std::vector<QVariant> values;
};

qint64 readAll(Query& q)
{
    q.fetchAll();
    const qint64 n = q.fetchedRowCount();
    q.Close();
    return n;
}

// Stock list, all stocks by article number.
const char* const PlainBestandg =
    "SELECT H.HA_ARTIKELNUMMER, H.HA_PREISART, H.HA_STCK_KG, H.HA_BEZEICHNUNG, A.AR_INVDATUM, A.AR_INVENTUR, "
    "A.AR_EKMENGE, A.AR_KOLLIEK, A.AR_EKPREIS, H.HA_EKPREIS, A.AR_VKMENGE, A.AR_KOLLIVK, A.AR_BESTAND, "
    "A.AR_KOLLIBESTAND FROM HAUPTARTIKEL H JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = H.HA_ARTIKELNUMMER "
    "WHERE H.HA_SPERRE IS NULL OR H.HA_SPERRE = FALSE ORDER BY H.HA_ARTIKELNUMMER";
// Stock by date over every article up to the last day.
const char* const PlainBestanddatum =
    "SELECT P.BP_HAUPTARTIKEL, A.AR_BEZEICHNUNG, A.AR_EKMENGE, A.AR_EKWERT, A.AR_VKMENGE, A.AR_VKWERT, A.AR_VORJAHR, "
    "A.AR_INVDIFF, A.AR_BESTAND, SUM(P.BP_KART_ANZAHL * P.BP_LAGFAKT), SUM(P.BP_MENGE * P.BP_LAGFAKT) "
    "FROM BELEGPOS P JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL WHERE P.BP_POSART = 'A' "
    "AND P.BP_BELEGART NOT IN ('F', 'N', 'B') AND P.BP_LIEFDAT <= $1 "
    "GROUP BY P.BP_HAUPTARTIKEL, A.AR_BEZEICHNUNG, A.AR_EKMENGE, A.AR_EKWERT, A.AR_VKMENGE, A.AR_VKWERT, "
    "A.AR_VORJAHR, A.AR_INVDIFF, A.AR_BESTAND ORDER BY P.BP_HAUPTARTIKEL";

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
    registerDatabaseProcedures(ProcedureRegistry::global());

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_statistics"));
    const ConnectionParams& params = scratch.params();
    Connection c;
    c.open(params);
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"),
                                  QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PARTIE"), QStringLiteral("PARAMETER")});
    createViews(c, {QStringLiteral("BESTANDSLISTE"), QStringLiteral("BESTANDMITPARTIE")});
    seedMaster(c);
    seedDocuments(c, documents, lines);
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
    printf("%s: %d lines in %d documents, %d articles\n", pg ? "PostgreSQL" : "SQLite", lines, documents, Articles);

    TDMQUERY query(c);
    const QDate last = Start.addDays(Days - 1);
    std::vector<ListCase> cases;
    cases.push_back({"Bestandsliste",
                     [&] {
                         BestandslisteAuswahl a;
                         a.sortierung = Bestandsortierung::Artikelnummer;
                         bestandslisteAufbereiten(query.Qy_Bestandg, a);
                         return readAll(query.Qy_Bestandg);
                     },
                     PlainBestandg,
                     {}});
    cases.push_back({"Bestand nach Datum",
                     [&] {
                         BestanddatumAuswahl a;
                         a.bis = last;
                         a.vonArtikel = QString();
                         a.bisArtikel = QStringLiteral("ZZZZZZ");
                         BestanddatumAufbereiten(query, a);
                         return readAll(query.Qy_Bestanddatum);
                     },
                     PlainBestanddatum,
                     {last}});

    std::vector<const char*> sql;
    for (const ListCase& l : cases)
        sql.push_back(l.plain);
    std::unique_ptr<bench::PlainStatements> plain = bench::openPlainStatements(pg, params.database, sql);
    int rc = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        ListCase& l = cases[i];
        std::vector<double> ours, theirs;
        qint64 ourRows = 0;
        for (int run = 0; run < 5; ++run) {
            ours.push_back(bench::seconds([&] { ourRows = l.ours(); }));
            theirs.push_back(bench::seconds([&] { plain->run(int(i), l.values); }));
        }
        const qint64 plainRows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM (%1) X")
                                                   .arg(QString::fromLatin1(l.plain).replace(QStringLiteral("$1"), QStringLiteral("?"))),
                                               QVariantList(l.values.begin(), l.values.end()))
                                     .toLongLong();
        if (ourRows != plainRows) {
            fprintf(stderr, "%s: %lld rows, the plain statement %lld\n", l.name, static_cast<long long>(ourRows),
                    static_cast<long long>(plainRows));
            rc = 1;
        }
        const double om = bench::median(ours), pm = bench::median(theirs);
        printf("%-22s %7lld rows   ours %7.3f s (%.3f-%.3f)   plain %7.3f s (%.3f-%.3f)   ratio %.2f\n", l.name,
               static_cast<long long>(ourRows), om, *std::min_element(ours.begin(), ours.end()),
               *std::max_element(ours.begin(), ours.end()), pm, *std::min_element(theirs.begin(), theirs.end()),
               *std::max_element(theirs.begin(), theirs.end()), om / pm);
    }
    plain.reset();
    c.close();
    return rc;
}
