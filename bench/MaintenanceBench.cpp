// The maintenance runs over a whole tenant: the data check, both turnover
// runs and the year-end deletion.
//   khbench_maintenance sqlite [documents] [linesPerDocument] [rounds]
//   khbench_maintenance pg "<libpq connection string>" [documents] [linesPerDocument] [rounds]
// The tenant is written with plain prepared statements: documents of three
// years (delivery notes, invoices and credit notes both ways) over 2,000
// articles, 2,000 customers and 200 suppliers, and the balances those lines
// book (stock articles, address accounts) summed on the side, so the check
// finds it clean. Then 100 stock balances are put off by one and the check
// must report exactly 100. Prints lines per second of each run, the deleted
// lines per second of the closing and the peak memory of the process.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "maintenance/common/MaintenanceProcedures.h"
#include "maintenance/common/MasterChecks.h"
#include "maintenance/common/Turnover.h"
#include "maintenance/common/YearEnd.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"
#include "documents/DocumentProcedures.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace kh;

namespace {

constexpr int Articles = 2000, Customers = 2000, Suppliers = 200;
const char* const Tables[] = {"PARAMETER", "HAUPTARTIKEL", "ARTIKEL", "KUNDEN", "LIEFER", "ADRARTIKEL", "WAEHRUNG",
                              "STEUER", "PFANDART", "ARUMSATZ", "ADUMSATZ", "BELEG", "BELEGPOS", "BELEGZ", "BELEGPOSZ",
                              "ZAHLUNGEN", "PARTIE", "PROTOKOLL"};

QString article(int n) { return QStringLiteral("A%1").arg(n % Articles, 5, 10, QLatin1Char('0')); }

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

struct Kind { const char* kz; const char* ba; int sign; };
// Stock signs of the kinds written: sales deliveries and invoices take
// stock out, credit notes bring it back; purchase the other way round.
const Kind Kinds[] = {{"V", "L", -1}, {"V", "R", -1}, {"V", "R", -1}, {"V", "G", 1}, {"E", "L", 1}, {"E", "R", 1}};

void writeTenant(const bench::BenchArgs& args, const bench::ScratchDatabase& scratch, int documents, int perDoc)
{
    std::unique_ptr<bench::PlainStatements> p = bench::openPlainStatements(
        args.pg(), scratch.params().database,
        {"INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, BE_NETTO, BE_BRUTTO, BE_OP, "
         "BE_ZAHLBETRAG, BE_SKBETRAG, BE_WAEHRKZ, BE_WAEHRFAKT, BE_STORNO, BE_ZAHLUNG) "
         "VALUES ($1, $2, $3, $4, $5, $6, $6, $7, 0, 0, 1, 1, FALSE, FALSE)",
         "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, "
         "BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_NETTO, BP_LWERT, BP_LAGER, BP_ADRART, "
         "BP_LAGFAKT) VALUES ($1, $2, $3, $4, 'A', $5, $6, $7, $7, $8, $9, $9, $10, $12, TRUE, TRUE, $11)",
         "INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND, AR_VORJAHR, AR_VJKOLLI, AR_VKMENGE, "
         "AR_EKMENGE, AR_KOLLIVK, AR_KOLLIEK) VALUES ($1, $2, $3, 0, 0, 0, 0, 0, 0)",
         "INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE, AA_EKMENGE, AA_VORJAHR, AA_BESTAND) "
         "VALUES ($1, 'A', $2, $3, $4, $5, 0, $6)",
         "INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER) VALUES ($1)",
         "INSERT INTO KUNDEN (KD_NUMMER, KD_WAEHRUNG, KD_SS) VALUES ($1, 1, 1)",
         "INSERT INTO LIEFER (LI_NUMMER, LI_WAEHRUNG, LI_SS) VALUES ($1, 1, 1)"});
    QHash<QString, std::pair<double, double>> stock;
    QHash<QString, double> accounts;
    p->begin();
    // One number range per direction and type: the two kinds of sales
    // invoices share theirs, so every document key is unique.
    QHash<QString, int> numbers;
    for (int d = 0; d < documents; ++d) {
        const int k = d % 6;
        const Kind& kind = Kinds[k];
        const bool sales = kind.kz[0] == 'V';
        const qint64 adresse = sales ? 10000 + d % Customers : 90000 + d % Suppliers;
        const QDate datum = QDate(2021 + d * 3 / documents, 1 + d % 12, 1 + d % 28);
        const int nr = ++numbers[QString::fromLatin1(kind.kz) + QString::fromLatin1(kind.ba)];
        double netto = 0;
        for (int l = 0; l < perDoc; ++l) {
            const QString a = article(d * 7 + l * 13);
            const double kolli = 1 + l % 4, menge = kolli * 10, wert = menge * 1.5;
            netto += wert;
            p->run(1, {QString::fromLatin1(kind.kz), QString::fromLatin1(kind.ba), nr, l + 1, a, adresse, datum, kolli,
                       menge, wert, kind.sign, wert});
            auto& s = stock[a];
            s.first += kind.sign * menge;
            s.second += kind.sign * kolli;
            accounts[QStringLiteral("%1|%2|%3").arg(sales ? "K" : "L").arg(adresse).arg(a)] +=
                (sales ? -kind.sign : kind.sign) * menge;
        }
        const double op = kind.ba[0] == 'R' ? netto : kind.ba[0] == 'G' ? -netto : 0;
        p->run(0, {QString::fromLatin1(kind.kz), QString::fromLatin1(kind.ba), nr, adresse, datum, netto, op});
        if (d % 5000 == 4999) {
            p->commit();
            p->begin();
        }
    }
    for (int a = 0; a < Articles; ++a) {
        const auto s = stock.value(article(a));
        p->run(4, {article(a)});
        p->run(2, {article(a), s.first, s.second});
    }
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        const QStringList k = it.key().split(u'|');
        const bool sales = k[0] == u"K";
        p->run(3, {k[0], k[1].toLongLong(), k[2], sales ? it.value() : 0.0, sales ? 0.0 : it.value(), it.value()});
    }
    for (int c = 0; c < Customers; ++c)
        p->run(5, {10000 + c});
    for (int s = 0; s < Suppliers; ++s)
        p->run(6, {90000 + s});
    p->commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as it is measured
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_maintenance sqlite|pg [conninfo] [documents] [linesPerDocument] [rounds]\n");
        return 2;
    }
    const int documents = args.next(QStringLiteral("200000")).toInt();
    const int perDoc = args.next(QStringLiteral("10")).toInt();
    const int rounds = std::max(1, args.next(QStringLiteral("5")).toInt());
    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_maint"));
    {
        db::Connection c;
        c.open(scratch.params());
        QStringList tables;
        for (const char* t : Tables)
            tables << QString::fromLatin1(t);
        bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), tables);
        QFile script(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"));
        script.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(script.readAll());
        const int at = text.indexOf(QStringLiteral("CREATE VIEW\n  OPLISTE"));
        const int end = text.indexOf(QStringLiteral("/*--*/"), at);
        c.exec(text.mid(at, end - at));
        c.exec(QStringLiteral("INSERT INTO PARAMETER (PA_VK, PA_EK) VALUES ('1111111111', '1111111111')"));
        c.exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 1)"));
        c.exec(QStringLiteral("INSERT INTO STEUER (SS_NR) VALUES (1)"));
    }
    const double write = bench::seconds([&] { writeTenant(args, scratch, documents, perDoc); });
    const qint64 lines = qint64(documents) * perDoc;
    std::printf("%s: %d documents, %lld lines written in %.1f s\n", scratch.engineName(), documents,
                static_cast<long long>(lines), write);

    auto& reg = db::ProcedureRegistry::global();
    registerDatabaseProcedures(reg);
    registerDocumentProcedures(reg);
    registerMaintenanceProcedures(reg);
    db::Connection c;
    c.open(scratch.params());
    QStringList found;
    const double check = bench::seconds([&] { found = checkArticles(c); });
    std::printf("check (articles): %lld findings, %.2f s, %.0f lines/s\n", static_cast<long long>(found.size()), check,
                lines / check);
    QStringList foundK;
    const double checkK = bench::seconds([&] { foundK = checkCustomers(c) + checkSuppliers(c); });
    std::printf("check (customers + suppliers): %lld findings, %.2f s, %.0f lines/s per replay\n",
                static_cast<long long>(foundK.size()), checkK, 2 * lines / checkK);
    c.exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND + 1 WHERE AR_ARTIKELNUMMER IN (SELECT "
                          "AR_ARTIKELNUMMER FROM ARTIKEL ORDER BY AR_ARTIKELNUMMER")
           + c.dialect().limit(100) + QStringLiteral(")"));
    found = checkArticles(c);
    std::printf("100 seeded faults: %lld reported\n", static_cast<long long>(found.size()));
    // Each run several rounds (the turnover runs are idempotent); the median
    // and the range of the rounds.
    const auto summary = [](const char* what, std::vector<double> rates) {
        std::sort(rates.begin(), rates.end());
        std::printf("%s: median %.0f, range %.0f - %.0f over %zu rounds\n", what, bench::median(rates), rates.front(),
                    rates.back(), rates.size());
    };
    for (const char* proc : {"SETALL_ADUMSATZ", "SETALL_ARUMSATZ"}) {
        std::vector<double> rates;
        for (int round = 0; round < rounds; ++round) {
            const double t = bench::seconds([&] { db::runProcedure(c, QString::fromLatin1(proc), {}); });
            std::printf("%s: %.2f s, %.0f lines/s\n", proc, t, lines / t);
            rates.push_back(lines / t);
        }
        summary(proc, rates);
    }
    // The closing changes the tenant: on SQLite each round starts from a copy
    // of the file as it was; PostgreSQL runs it once.
    const bool copies = !args.pg() && rounds > 1;
    const QString file = scratch.params().database, kept = file + QStringLiteral(".before");
    if (copies) {
        c.close();
        QFile::copy(file, kept);
    }
    std::vector<double> rates;
    for (int round = 0; round < (copies ? rounds : 1); ++round) {
        if (copies) {
            if (c.isOpen())
                c.close();
            QFile::remove(file);
            QFile::copy(kept, file);
            c.open(scratch.params());
        }
        DeletionCounts n;
        const double del = bench::seconds([&] { n = deleteUpTo(c, 2021); });
        std::printf("closing deletion up to 2021: %lld documents, %lld lines, %.2f s, %.0f deleted lines/s\n",
                    static_cast<long long>(n.documents), static_cast<long long>(n.lines), del, n.lines / del);
        // The closing writes the deletion's pages back after its pack
        // (ClosingPageSettings); here they are written back on their own.
        if (!args.pg()) {
            const double back = bench::seconds([&] { c.execScript(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")); });
            std::printf("  write-back of the deletion's pages: %.2f s (with it %.0f deleted lines/s)\n", back,
                        n.lines / (del + back));
        }
        std::fflush(stdout);
        rates.push_back(n.lines / del);
    }
    if (copies)
        QFile::remove(kept);
    summary("closing (deleted lines/s)", rates);
    c.exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND - 1 WHERE AR_ARTIKELNUMMER IN (SELECT "
                          "AR_ARTIKELNUMMER FROM ARTIKEL ORDER BY AR_ARTIKELNUMMER")
           + c.dialect().limit(100) + QStringLiteral(")"));
    found = checkArticles(c) + checkCustomers(c) + checkSuppliers(c);
    std::printf("after the deletion: %lld findings\n", static_cast<long long>(found.size()));
    std::printf("peak memory: %ld MB\n", peakMb());
    return 0;
}
