// How fast typed sales lines are finished, against the same rows written with
// plain prepared statements of the engine's own interface.
//   khbench_salesentry sqlite [lines]
//   khbench_salesentry pg "<libpq connection string>" [lines]
// Delivery notes of 20 typed article lines. Each line goes through the line
// entry as the grid drives it: kind "A" left (article taken, GET_VKPREIS),
// colli typed and left, the total left with Enter (the line checked and
// posted by the sales data module with its bookings, the header totals and,
// for every fourth article, the automatic deposit line).
// The plain side writes the header, the line rows (deposit lines included),
// the header totals and the same balance changes, prices given.
// Then one document of 1,100 lines: the post time of lines 10 to 109 against
// lines 1,000 to 1,099 (medians of each window).
// Prints lines per second of both, the ratio posted / plain and the two times.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "documents/BookingProcedures.h"
#include "documents/DocumentProcedures.h"
#include "documents/PositionProcedures.h"
#include "documents/PriceFinding.h"
#include "documents/SalesLineEntry.h"
#include "documents/TDMBelegVK.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProcedureCatalog.h"
#include "core/app/ProtocolProcedures.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace kh;
using namespace kh::db;

namespace {

constexpr int LinesPerDocument = 20;
constexpr int Articles = 200;
constexpr int Customers = 50;
const QDate Datum(2024, 3, 15);

QString articleOf(int n) { return QStringLiteral("H%1").arg(n % Articles, 4, 10, QLatin1Char('0')); }
bool withDeposit(int n) { return n % 4 == 3; }
qint64 customerOf(int document) { return 10000 + document % Customers; }

QString optionen(std::initializer_list<int> on)
{
    QString s(80, u'0');
    for (int n : on)
        s[n - 1] = u'1';
    return s;
}

// Main articles (every fourth with deposit type 3) with their stock articles,
// customers with an account row for every article and one for the crates,
// tax key 1.
void seed(Connection& c)
{
    Transaction tx(c);
    for (int a = 0; a < Articles; ++a) {
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_PREIS1, HA_EKPREIS, "
                              "HA_PFANDNR, HA_SS_VK, HA_STCK_KG, HA_PREISART, HA_LAGER, HA_ADR_VERFOLGUNG) "
                              "VALUES (?, ?, ?, ?, ?, 1, 10, 0, ?, ?)"),
               {articleOf(a), QStringLiteral("Artikel %1").arg(a), QVariant::fromValue(Currency::fromRaw(15000 + a * 10)),
                QVariant::fromValue(Currency::fromRaw(10000 + a * 10)), withDeposit(a) ? 3 : 0, true, true});
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND, AR_MASSE, AR_VKMENGE, "
                              "AR_KOLLIVK, AR_VKWERT, AR_EKMENGE, AR_KOLLIEK, AR_EKWERT, AR_PREISART) "
                              "VALUES (?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
               {articleOf(a)});
    }
    c.exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE, PF_PFANDOK, "
                          "PF_ADRART, PF_TAUSCHOK, PF_SS_VK) VALUES (3, 'Kiste', 1.5, 0, 0, ?, ?, ?, 1)"),
           {true, true, false});
    c.exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    c.exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
           {true});
    for (int k = 0; k < Customers; ++k) {
        c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_PREISLISTE, KD_PFAND, KD_NURSALDO, KD_ADRART, "
                              "KD_SSPFAND) VALUES (?, ?, 1, ?, ?, ?, 0)"),
               {customerOf(k), QStringLiteral("Kunde %1").arg(k), false, false, true});
        // An account row for every article and for the crates, so that the
        // plain side's update books into the rows the posted side books into.
        for (int a = 0; a < Articles; ++a)
            c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ADPREIS, AA_VKMENGE, "
                                  "AA_VKWERT, AA_EKMENGE, AA_EKWERT, AA_VORJAHR, AA_BESTAND) "
                                  "VALUES ('K', 'A', ?, ?, 1.3, 0, 0, 0, 0, 0, 0)"),
                   {customerOf(k), articleOf(a)});
        c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE, AA_VKWERT, "
                              "AA_EKMENGE, AA_EKWERT, AA_VORJAHR, AA_BESTAND) VALUES ('K', 'P', ?, '3', 0, 0, 0, 0, 0, 0)"),
               {customerOf(k)});
    }
    tx.commit();
}

// --- through the line entry ----------------------------------------------------------------

struct Entry
{
    std::unique_ptr<TDMBelegVK> dm;
    std::unique_ptr<SalesLineEntry> entry;
    QString artikel;
    qint64 nummer = 0;
    double tArtikel = 0;

    explicit Entry(Connection& c)
    {
        SalesModuleServices s;
        // The option strings are held once, as the program holds its parameters.
        s.context = [vk = optionen({3, 5, 9}), ek = optionen({}), st = optionen({})] {
            DocumentRulesContext ctx;
            ctx.vkOptionen = vk;
            ctx.ekOptionen = ek;
            ctx.stOptionen = st;
            ctx.hauswaehrungFaktor = 1;
            ctx.benutzer = QStringLiteral("BENCH");
            ctx.richtung = u'V';
            ctx.belegArt = u'L';
            return ctx;
        };
        s.defaults = [] {
            RecordDefaultsContext d;
            d.hauswaehrungFaktor = 1;
            d.heute = Datum;
            d.jetzt = QDateTime(Datum, QTime(10, 0));
            d.benutzer = QStringLiteral("BENCH");
            return d;
        };
        s.neueBelegNummer = [this](const QString&, const QString&, qint64& n) {
            n = ++nummer;
            return true;
        };
        s.lagerVorgabe = [] { return true; };
        dm = std::make_unique<TDMBelegVK>(c, s);
        dm->OpenTables();
        VKEingabeDienste d;
        d.sucheHauptArtikel = [this] { return std::optional<VKArtikelWahl>(VKArtikelWahl{artikel, 0}); };
        d.postLine = [this] { dm->PostLine(); };
        entry = std::make_unique<SalesLineEntry>(VKGrid::Klassisch, vkEingabeTabellen(*dm), s.context, d);
    }

    void newDocument(qint64 kunde)
    {
        DataSet& be = dm->TB_BelegVK;
        be.Append();
        be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(kunde);
        be.Post();
        DataSet& bp = dm->Tb_BelegPosVK;
        if (bp.isEditing())
            bp.Cancel();
        bp.Last();
        bp.Append();
    }
    // Types one line into the line the last one left; returns the seconds its finishing took.
    double typeLine(int n)
    {
        DataSet& bp = dm->Tb_BelegPosVK;
        artikel = articleOf(n);
        QElapsedTimer t;
        t.start();
        bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
        entry->leaveColumn(QStringLiteral("BP_POSART"), true);
        tArtikel += double(t.nsecsElapsed()) / 1e9;
        bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(double(1 + n % 5));
        entry->leaveColumn(QStringLiteral("BP_KART_ANZAHL"), true);
        t.start();
        const VKSpaltenSchritt s = entry->leaveColumn(QStringLiteral("BP_GESAMT"), true);
        const double sec = double(t.nsecsElapsed()) / 1e9;
        if (!s.neueZeile)
            throw std::runtime_error("line not finished");
        return sec;
    }
    void endDocument()
    {
        if (dm->Tb_BelegPosVK.isEditing())
            dm->Tb_BelegPosVK.Cancel();
    }
};

void postDocuments(Entry& e, int from, int to)
{
    for (int d = from; d < to; ++d) {
        e.newDocument(customerOf(d));
        for (int pos = 0; pos < LinesPerDocument; ++pos)
            e.typeLine(d * LinesPerDocument + pos);
        e.endDocument();
    }
}

// --- plain -------------------------------------------------------------------------------

const char* const PlainSql[] = {
    "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM) VALUES ('V', 'L', $1, $2, $3)",
    "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, "
    "BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_LMENGE, BP_EINZELPREIS, BP_LPREIS, BP_LWERT, "
    "BP_LAGER, BP_ADRART) VALUES ('V', 'L', $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, true, true)",
    "UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND - $1, AR_KOLLIBESTAND = AR_KOLLIBESTAND - $2, AR_VKMENGE = "
    "AR_VKMENGE + $1, AR_KOLLIVK = AR_KOLLIVK + $2, AR_VKWERT = AR_VKWERT + $3 WHERE AR_ARTIKELNUMMER = $4",
    "UPDATE ADRARTIKEL SET AA_VKMENGE = AA_VKMENGE + $1, AA_VKWERT = AA_VKWERT + $2, AA_BESTAND = AA_BESTAND + $1 "
    "WHERE AA_TYP = 'K' AND AA_ART = $3 AND AA_ADRNR = $4 AND AA_HARTNR = $5",
    "UPDATE PFANDART SET PF_VKMENGE = PF_VKMENGE + $1 WHERE PF_NUMMER = $2",
    "UPDATE BELEG SET BE_NETTO = BE_NETTO + $1, BE_BRUTTO = BE_BRUTTO + $2 WHERE BE_KENNZEICHEN = 'V' AND "
    "BE_BELEGART = 'L' AND BE_NUMMER = $3",
};
enum Stmt { Header, Line, Article, Account, Deposit, Totals, StmtCount };

using Values = std::vector<QVariant>;

using Plain = bench::PlainStatements;

// The plain documents are numbered above the typed ones.
constexpr qint64 PlainNumbers = 1000000;

// Account updates of the plain side that found no row; the posted side books
// into the same rows, so there must be none.
qint64 missedAccounts = 0;

void writePlain(Plain& p, int from, int to)
{
    for (int d = from; d < to; ++d) {
        const qint64 kunde = customerOf(d);
        const qint64 nr = PlainNumbers + d;
        p.begin();
        p.run(Header, {nr, kunde, Datum});
        p.commit();
        qint64 posnr = 0;
        for (int pos = 0; pos < LinesPerDocument; ++pos) {
            const int n = d * LinesPerDocument + pos;
            const double kolli = 1 + n % 5;
            const double menge = kolli * 10;
            const double preis = 1.3;
            const double wert = preis * menge;
            // One transaction per line, as each typed line is one user action.
            p.begin();
            p.run(Line, {nr, ++posnr, QStringLiteral("A"), articleOf(n), kunde, Datum, kolli, 10.0, menge, menge, preis,
                         preis, wert});
            p.run(Article, {menge, kolli, wert, articleOf(n)});
            if (p.run(Account, {menge, wert, QStringLiteral("A"), kunde, articleOf(n)}) == 0)
                ++missedAccounts;
            p.run(Totals, {wert, wert * 1.07, nr});
            if (withDeposit(n % Articles)) {
                p.run(Line, {nr, ++posnr, QStringLiteral("P"), QStringLiteral("3"), kunde, Datum, kolli, 1.0, kolli,
                             kolli, 1.5, 1.5, 1.5 * kolli});
                p.run(Deposit, {kolli, qint64(3)});
                if (p.run(Account, {kolli, 1.5 * kolli, QStringLiteral("P"), kunde, QStringLiteral("3")}) == 0)
                    ++missedAccounts;
                p.run(Totals, {1.5 * kolli, 1.5 * kolli * 1.07, nr});
            }
            p.commit();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_salesentry sqlite|pg [connection] [lines]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int lines = args.next(QStringLiteral("20000")).toInt();
    const int documents = std::max(1, lines / LinesPerDocument);

    ProcedureRegistry& reg = ProcedureRegistry::global();
    registerDatabaseProcedures(reg);
    registerDocumentProcedures(reg);
    registerBookingProcedures(reg);
    registerPositionProcedures(reg);
    registerProtocolProcedures(reg);

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_salesentry"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    try {
        Connection c;
        c.open(p);
        bench::createStructureTables(
            c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
            {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("BELEGZ"), QStringLiteral("BELEGPOSZ"),
             QStringLiteral("ZAHLUNGEN"), QStringLiteral("KUNDEN"), QStringLiteral("LIEFERADRESSEN"),
             QStringLiteral("ARTIKEL"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ADRARTIKEL"),
             QStringLiteral("PARTIE"), QStringLiteral("PFANDART"), QStringLiteral("PREISE"), QStringLiteral("STEUER"),
             QStringLiteral("WAEHRUNG"), QStringLiteral("GRUENERPUNKT"), QStringLiteral("PROTOKOLL")});
        seed(c);
        if (pg)
            c.execScript(QStringLiteral("ANALYZE"));
        std::unique_ptr<Plain> plain =
            bench::openPlainStatements(pg, p.database, {std::begin(PlainSql), std::end(PlainSql)});

        Entry e(c);
        double posted = 0, written = 0;
        const int slices = 10;
        for (int k = 0; k < slices; ++k) {
            const int from = int(qint64(documents) * k / slices), to = int(qint64(documents) * (k + 1) / slices);
            written += bench::seconds([&] { writePlain(*plain, from, to); });
            posted += bench::seconds([&] { postDocuments(e, from, to); });
        }
        const qint64 rows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")).toLongLong();
        qint64 want = 0;
        for (int n = 0; n < documents * LinesPerDocument; ++n)
            want += withDeposit(n % Articles) ? 4 : 2;
        if (rows != want) {
            fprintf(stderr, "%lld line rows stored, %lld expected\n", static_cast<long long>(rows),
                    static_cast<long long>(want));
            rc = 1;
        }

        // Both sides booked into the seeded account rows and no other.
        const qint64 accountRows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL")).toLongLong();
        if (missedAccounts > 0 || accountRows != qint64(Customers) * (Articles + 1)) {
            fprintf(stderr, "%lld plain account updates found no row, %lld account rows\n",
                    static_cast<long long>(missedAccounts), static_cast<long long>(accountRows));
            rc = 1;
        }
        // One long document: the finishing time from line 10 and from line
        // 1,000 on, each the median of a window of 100 lines.
        constexpr int Window = 100;
        e.newDocument(customerOf(0));
        std::vector<double> times;
        for (int n = 0; n < 1000 + Window; ++n)
            times.push_back(e.typeLine(n));
        e.endDocument();
        auto around = [&](int line) {
            return bench::median(std::vector<double>(times.begin() + line, times.begin() + line + Window));
        };
        const double t10 = around(10), t1000 = around(1000);

        const double n = double(documents) * LinesPerDocument;
        printf("%s: %d typed lines in documents of %d (every fourth with a deposit line)\n", pg ? "PostgreSQL" : "SQLite",
               int(n), LinesPerDocument);
        printf("typed and posted: %8.3f s, %9.0f lines/s\n", posted, n / posted);
        printf("  of which kind column (article, price finding): %.3f s\n", e.tArtikel);
        printf("plain prepared:   %8.3f s, %9.0f lines/s\n", written, n / written);
        printf("ratio posted / plain: %.2f\n", posted / written);
        printf("post time at lines 10-109: %.3f ms, at lines 1000-1099: %.3f ms (ratio %.2f, medians)\n", t10 * 1e3, t1000 * 1e3,
               t1000 / t10);
        plain.reset();
        e.dm.reset();
        c.close();
    } catch (const std::exception& ex) {
        fprintf(stderr, "failed: %s\n", ex.what());
        rc = 1;
    }
    return rc;
}
