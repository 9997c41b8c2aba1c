// "Preise neu berechnen" of the article-price window over many main articles,
// against the same prices written with plain prepared UPDATE statements of
// the engine's own interface, one transaction per article on both sides:
//   khbench_prices sqlite [articles]
//   khbench_prices pg "<libpq connection string>" [articles]
// Prints articles per second of the run and the ratio run / plain. Both sides
// compute the prices with the same function; the run goes through the
// master-data module's table with its rules, record locks and posts.

#include "bench/BenchSupport.h"
#include "masterdata/ArtikelpreisLauf.h"
#include "masterdata/PriceCalculation.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DataSet.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace kh;
using kh::db::Connection;
using kh::db::ConnectionParams;
using kh::db::Engine;

namespace {

// The environment TDMSTAMM works in. It only refers to the connection, so it has to be declared
// after it and before the data module that uses it, as main does; destruction then runs in the
// opposite order.
class BenchUmgebung : public StammUmgebung
{
public:
    explicit BenchUmgebung(Connection& c) : m_conn(c) {}
    Connection& connection() override { return m_conn; }
    ParameterValues& parameter() override { return werte; }
    // Refuses each request for a new document number and sets nummer to 0, so that the caller gets
    // a defined value along with the false.
    bool NeueBelegNUMMER(const QString&, const QString&, qint64& nummer) override
    {
        nummer = 0;
        return false;
    }
    void GV_Zuweisen(kh::db::DataSet&) override {}
    QString benutzerName() const override { return QStringLiteral("BENCH"); }
    QString standardPasswort() const override { return QString(); }
    ParameterValues werte;

private:
    Connection& m_conn;
};

// Says Yes to the question and keeps quiet otherwise.
class JaPrompts : public Prompts
{
public:
    // buttons is a bit mask. A dialog that offers Yes gets Yes, every other one gets Ok even if
    // its mask has no such bit, so a run never waits for a user.
    int show(PromptKind, const QString&, const QString&, int buttons) override
    {
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
};

// Pads to six digits, so nummer(42) is "A000042". The padding makes text order equal to numeric
// order for up to 1,000,000 articles. The plain sides depend on that: they read the prices ordered
// by article number and take row i for article i.
QString nummer(int i) { return QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')); }
// The remainder is taken before the addition, so raw values run from 10000 to 509999: i = 1 gives
// 10037, and i = 13514 gives 500018 % 500000 + 10000 = 10018. The cast keeps the product out of
// int range trouble for large i.
Currency ekPreis(int i) { return Currency::fromRaw(10000 + qint64(i) * 37 % 500000); }

// Markups rise by 5 from list to list and shift by runde: runde 0 gives 5, 10, 15 and so on, runde
// 1 gives 6, 11, 16. Two calls with neighbouring values therefore differ in each list.
Preiskalkulation kalkulation(int runde)
{
    Preiskalkulation k;
    for (int n = 0; n < PreislistenAnzahl; ++n)
        k.prozent[size_t(n)] = Currency::fromInt(5 * (n + 1) + runde);
    k.aufrunden = true;
    return k;
}

void fill(Connection& c, int articles)
{
    kh::test::createTables(c, {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PREISE")});
    // One transaction around all inserts spares a commit per row. It must be committed before the
    // plain side's own connection can see the articles.
    kh::db::Transaction t(c);
    for (int i = 0; i < articles; ++i)
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_SPERRE, HA_ART, "
                              "HA_LAGER) VALUES (?, ?, ?, ?, 'S', ?)"),
               {nummer(i), QStringLiteral("Artikel %1").arg(i), QVariant::fromValue(ekPreis(i)), false, true});
    t.commit();
}

// Placeholders 1 to 10 are the prices in list order and 11 is the article number; both plain
// functions bind by these positions. A question mark may stand only for a placeholder, because
// plainPg replaces each one it finds.
const char* kUpdate = "UPDATE HAUPTARTIKEL SET HA_PREIS1 = ?, HA_PREIS2 = ?, HA_PREIS3 = ?, HA_PREIS4 = ?, HA_PREIS5 = ?, "
                      "HA_PREIS6 = ?, HA_PREIS7 = ?, HA_PREIS8 = ?, HA_PREIS9 = ?, HA_PREIS10 = ? "
                      "WHERE HA_ARTIKELNUMMER = ?";

// The plain side: reads the purchase prices, then one UPDATE per article, each its own transaction.
void plainSqlite(const QString& path, int articles, const Preiskalkulation& k)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The synchronous setting belongs to a connection and not to the file, so it has to be set
    // again on this one. In WAL mode NORMAL does not sync the log at each commit, which matters
    // with one commit per article.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    std::vector<Currency> ek;
    ek.reserve(size_t(articles));
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT HA_EKPREIS FROM HAUPTARTIKEL ORDER BY HA_ARTIKELNUMMER", -1, &sel, nullptr);
    while (sqlite3_step(sel) == SQLITE_ROW)
        ek.push_back(Currency::fromDouble(sqlite3_column_double(sel, 0)));
    sqlite3_finalize(sel);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kUpdate, -1, &st, nullptr);
    for (int i = 0; i < int(ek.size()); ++i) {
        std::array<Currency, PreislistenAnzahl> p{};
        vkPreiseRechnen(ek[size_t(i)], k, p);
        for (int n = 0; n < PreislistenAnzahl; ++n)
            sqlite3_bind_double(st, n + 1, p[size_t(n)].toDouble());
        const QByteArray nr = nummer(i).toUtf8();
        // The transient flag makes SQLite copy the text, since nr is gone at the end of this pass.
        sqlite3_bind_text(st, 11, nr.constData(), int(nr.size()), SQLITE_TRANSIENT);
        // No BEGIN has been issued, so SQLite commits with each step. This gives the one
        // transaction per article.
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound for the
        // next article.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void plainPg(const QString& conninfo, int articles, const Preiskalkulation& k)
{
    // Connecting, reading the purchase prices and preparing all happen in here, so they count in
    // the plain time, just as in plainSqlite.
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    std::vector<Currency> ek;
    ek.reserve(size_t(articles));
    PGresult* r = PQexec(c, "SELECT HA_EKPREIS FROM HAUPTARTIKEL ORDER BY HA_ARTIKELNUMMER");
    for (int i = 0; i < PQntuples(r); ++i)
        ek.push_back(*Currency::parse(QString::fromLatin1(PQgetvalue(r, i, 0))));
    PQclear(r);
    QByteArray sql(kUpdate);
    // Turns the question marks into $1 to $11 from left to right. The search resumes at the
    // replaced spot, which now holds a dollar sign, so each pass finds the next placeholder and
    // the loop ends when none is left.
    for (int n = 1, pos = 0; (pos = int(sql.indexOf('?', pos))) >= 0; ++n)
        sql.replace(pos, 1, "$" + QByteArray::number(n));
    PQclear(PQprepare(c, "upd", sql.constData(), 11, nullptr));
    for (int i = 0; i < int(ek.size()); ++i) {
        std::array<Currency, PreislistenAnzahl> p{};
        vkPreiseRechnen(ek[size_t(i)], k, p);
        // Owns the bytes that v points into, so it must live until the statement has been
        // executed. The pointers are collected only after all eleven texts are set, because an
        // assignment gives an entry another buffer.
        std::array<QByteArray, 11> text;
        const char* v[11];
        for (int n = 0; n < PreislistenAnzahl; ++n)
            text[size_t(n)] = p[size_t(n)].toPlainString().toLatin1();
        text[10] = nummer(i).toUtf8();
        for (int n = 0; n < 11; ++n)
            v[n] = text[size_t(n)].constData();
        // Null lengths and formats mean that all values go as zero-terminated text. Outside a
        // BEGIN the server commits each execution by itself.
        PQclear(PQexecPrepared(c, "upd", 11, v, nullptr, nullptr, 0));
    }
    PQfinish(c);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_prices sqlite|pg [connection] [articles]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int articles = args.next(QStringLiteral("20000")).toInt();

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_prices"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    JaPrompts ja;
    setPrompts(&ja);
    {
        Connection c;
        c.open(p);
        printf("%s: %d main articles\n", pg ? "PostgreSQL" : "SQLite", articles);
        fill(c, articles);
        // Runs after fill has committed, because VACUUM is not allowed inside a transaction block.
        // It gives the planner current statistics for both sides.
        if (pg)
            c.execScript(QStringLiteral("VACUUM ANALYZE HAUPTARTIKEL"));
        c.flush();

        BenchUmgebung env(c);
        TDMSTAMM stamm(env);
        double lauf = 0, plain = 0;
        // Rounds take turns so that a busy machine hits both sides alike; each
        // round uses other markups, so every post really changes the prices.
        const int runden = 3;
        for (int runde = 0; runde < runden; ++runde) {
            const Preiskalkulation kPlain = kalkulation(2 * runde);
            // The plain side goes first in each round, so the last prices written are those of the
            // run. The check after the loop relies on this order.
            plain += bench::seconds([&] {
                pg ? plainPg(p.database, articles, kPlain) : plainSqlite(p.database, articles, kPlain);
            });
            ArtikelpreisSitzung sitzung(stamm);
            sitzung.kalkulation = kalkulation(2 * runde + 1);
            sitzung.oeffnen();
            // Only the recalculation is timed; building and opening the session stay off the
            // clock.
            lauf += bench::seconds([&] { sitzung.preiseNeuBerechnen(); });
        }
        // The last run's prices must be what the calculation gives.
        std::array<Currency, PreislistenAnzahl> erwartet{};
        // With three rounds the last run used kalkulation(5), so list 10 has a markup of 5 * 10 +
        // 5 = 55. The check takes one sample, the tenth price of the last article, and needs at
        // least one article.
        vkPreiseRechnen(ekPreis(articles - 1), kalkulation(2 * runden - 1), erwartet);
        const Currency gespeichert = Currency::fromVariant(c.selectValue(
            QStringLiteral("SELECT HA_PREIS10 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?"), {nummer(articles - 1)}));
        if (gespeichert != erwartet[9]) {
            fprintf(stderr, "stored price %s, expected %s\n", qPrintable(gespeichert.toPlainString()),
                    qPrintable(erwartet[9].toPlainString()));
            rc = 1;
        }
        const double n = double(articles) * runden;
        printf("Preise neu berechnen: %.0f articles/s (%.3f s for %d x %d)\n", n / lauf, lauf, runden, articles);
        printf("plain prepared updates: %.0f articles/s (%.3f s)\n", n / plain, plain);
        // Both sides handled the same number of articles, so the times can be divided directly; a
        // value above 1 means the run is slower.
        printf("ratio run / plain: %.2f\n", lauf / plain);
        c.close();
    }
    // ja is a local of main, so the global pointer to it is taken back before it goes out of
    // scope.
    setPrompts(nullptr);
    return rc;
}
