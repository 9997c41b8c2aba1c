// How fast the cash book books: 5,000 bookings into one day through the
// cash book's data module, and a take-over of 5,000 cash payments into one
// day, each against the same rows written by plain prepared statements of
// the engine's own interface (one transaction per booking: the booking row
// and the day's sums; for a payment also its flag).
//   khbench_kasse sqlite [bookings] [runs]
//   khbench_kasse pg "<libpq connection string>" [bookings] [runs]
// Each figure is the median of the runs with its range; the plain
// statements run half before and half after the module in every run.

#include "bench/BenchSupport.h"
#include "office/khkasse/rules/TDMKASSE.h"

#include "core/db/Connection.h"

#include <QCoreApplication>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace kh;
using namespace kh::db;
using namespace kh::kasse;

namespace {

// The placeholders follow PostgreSQL's style and may repeat: $1 fills both dates, $3 net, gross
// and receipt. PlainSqlite rewrites them to ?1 to ?3, which SQLite also binds by number, so one
// text serves both engines.
const char* const PlainBooking =
    "INSERT INTO KASSENBUCH (KA_ART, KA_DATUM, KA_BELEGDATUM, KA_KONTO, KA_GELDKONTO, KA_TEXT, KA_NETTO, KA_BRUTTO, "
    "KA_STEUER, KA_STSATZ, KA_EIN, KA_AUS, KA_HINWEIS, KA_USER, KA_ERFDATUM) "
    "VALUES ('E', $1, $1, $2, '1000', 'Plain', $3, $3, 0, 0, $3, 0, 'ZÜ', 'BENCH', '2026-03-15 10:00:00')";
// An update that matches no row is not an error, so the day has to be in KASSENTAGE beforehand;
// main() inserts it at the start of a run.
const char* const PlainDay =
    "UPDATE KASSENTAGE SET KT_EINNAHMEN = KT_EINNAHMEN + $1, KT_BESTAND = KT_BESTAND + $1 WHERE KT_DATUM = $2";
const char* const PlainFlag = "UPDATE ZAHLUNGEN SET ZA_KASSE = TRUE WHERE ZA_LFDNR = $1 AND ZA_KASSE = FALSE";

struct Plain
{
    virtual ~Plain() = default;
    virtual void book(const QString& day, qint64 payment) = 0;   // payment 0: a plain booking
};

struct PlainSqlite : Plain
{
    sqlite3* db = nullptr;
    sqlite3_stmt *ins = nullptr, *upd = nullptr, *flag = nullptr;
    // The module's connection has the same database open. WAL lets one connection read while
    // another writes, and the busy timeout makes a lock wait up to ten seconds instead of failing
    // at once.
    explicit PlainSqlite(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(db, 10000);
        auto prepare = [this](const char* text, sqlite3_stmt** st) {
            QByteArray sql(text);
            for (int n = 9; n >= 1; --n)
                sql.replace("$" + QByteArray::number(n), "?" + QByteArray::number(n));
            // SQLite keeps booleans as the integers 1 and 0. The replacement is textual and covers
            // the whole statement, so a column name containing TRUE or FALSE would be changed too.
            sql.replace("TRUE", "1").replace("FALSE", "0");
            sqlite3_prepare_v2(db, sql.constData(), -1, st, nullptr);
        };
        prepare(PlainBooking, &ins);
        prepare(PlainDay, &upd);
        prepare(PlainFlag, &flag);
    }
    ~PlainSqlite() override
    {
        sqlite3_finalize(ins);
        sqlite3_finalize(upd);
        sqlite3_finalize(flag);
        sqlite3_close(db);
    }
    // The reset makes the statement ready for the next row; it keeps the bindings, which book()
    // sets afresh anyway. An error is printed and the run goes on.
    void step(sqlite3_stmt* q)
    {
        if (sqlite3_step(q) != SQLITE_DONE)
            fprintf(stderr, "plain SQLite: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(q);
    }
    void book(const QString& day, qint64 payment) override
    {
        const QByteArray d = day.toUtf8();
        // Takes the write lock at the start, so a wait for another connection happens here and not
        // halfway through the booking.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The day's bytes belong to a local variable, so SQLite is told to copy them; the account
        // number is a literal that lives as long as the program and can be used in place.
        sqlite3_bind_text(ins, 1, d.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, "10001", -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 3, 1.19);
        step(ins);
        sqlite3_bind_double(upd, 1, 1.19);
        sqlite3_bind_text(upd, 2, d.constData(), -1, SQLITE_TRANSIENT);
        step(upd);
        if (payment) {
            sqlite3_bind_int64(flag, 1, payment);
            step(flag);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

struct PlainPg : Plain
{
    PGconn* c;
    // No parameter types are given to PQprepare(), so the server derives them from the columns and
    // the values can all be sent as text.
    explicit PlainPg(const QString& conninfo) : c(PQconnectdb(conninfo.toUtf8().constData()))
    {
        PQclear(PQprepare(c, "ins", PlainBooking, 0, nullptr));
        PQclear(PQprepare(c, "upd", PlainDay, 0, nullptr));
        PQclear(PQprepare(c, "flag", PlainFlag, 0, nullptr));
    }
    ~PlainPg() override { PQfinish(c); }
    void run(const char* name, const std::vector<QByteArray>& text)
    {
        std::vector<const char*> ptr;
        for (const QByteArray& t : text)
            ptr.push_back(t.constData());
        // Null lengths and formats mean zero-terminated text. The pointers refer to the arrays in
        // text, which outlive the call; the result has to be cleared by the caller, also after an
        // error.
        PGresult* r = PQexecPrepared(c, name, int(ptr.size()), ptr.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fprintf(stderr, "plain PostgreSQL: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
    void book(const QString& day, qint64 payment) override
    {
        PQclear(PQexec(c, "BEGIN"));
        run("ins", {day.toUtf8(), "10001", "1.19"});
        run("upd", {"1.19", day.toUtf8()});
        if (payment)
            run("flag", {QByteArray::number(payment)});
        PQclear(PQexec(c, "COMMIT"));
    }
};

// The recursive part counts from 0 to count - 1, so one statement inserts all rows. Row 0 is
// produced in any case, so count has to be at least 1. ZA_LFDNR is left to the database, and
// main() relies on the numbers coming out consecutive.
void seedPayments(Connection& c, int count, const QDate& date)
{
    Transaction tx(c);
    c.exec(QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n + 1 < %1) "
                          "INSERT INTO ZAHLUNGEN (ZA_ART, ZA_ADRESSNR, ZA_BELEG, ZA_BELEGDATUM, ZA_DATUM, ZA_ZAHLBETRAG, "
                          "ZA_ZAHLART, ZA_ZAHLNR, ZA_TEXT, ZA_KASSE) "
                          "SELECT 'K', 10000 + n %% 500, n, ?, ?, 1.19, 'B', 1, 'Zahlung', FALSE FROM s")
               .arg(count)
               .replace(QStringLiteral("%%"), QStringLiteral("%")),
           {date, date});
    tx.commit();
}

// Entry i of both vectors belongs to the same run. The ratio is formed per run and the median of
// these is printed, not the quotient of the two medians.
struct Figure
{
    std::vector<double> module, plain;
    void print(const char* what, int n) const
    {
        const auto rate = [n](double s) { return n / s; };
        std::vector<double> m(module), p(plain), ratio;
        for (size_t i = 0; i < m.size(); ++i)
            ratio.push_back(m[i] / p[i]);
        const auto [mlo, mhi] = std::minmax_element(m.begin(), m.end());
        const auto [plo, phi] = std::minmax_element(p.begin(), p.end());
        const auto [rlo, rhi] = std::minmax_element(ratio.begin(), ratio.end());
        // Times turn into rates here, so the ends swap: for 5000 bookings, 2 s and 4 s give 2500/s
        // and 1250/s. The ratio stays one of times, so above 1 the module is slower.
        printf("%-10s module %8.0f/s (%.0f-%.0f)  plain %8.0f/s (%.0f-%.0f)  ratio %.2f (%.2f-%.2f)\n", what,
               rate(bench::median(m)), rate(*mhi), rate(*mlo), rate(bench::median(p)), rate(*phi), rate(*plo),
               bench::median(ratio), *rlo, *rhi);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_kasse sqlite|pg [connection] [bookings] [runs]\n");
        return 2;
    }
    // At least two, so that both halves around the module's part have work.
    const int n = std::max(2, args.next(QStringLiteral("5000")).toInt());
    const int runs = std::max(1, args.next(QStringLiteral("3")).toInt());
    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_kasse"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    Connection c;
    c.open(p);
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("KASSENTAGE"), QStringLiteral("KASSENBUCH"), QStringLiteral("ZAHLUNGEN")});
    std::unique_ptr<Plain> plain;
    if (args.pg())
        plain = std::make_unique<PlainPg>(p.database);
    else
        plain = std::make_unique<PlainSqlite>(p.database);
    TDMKASSE dm(c);
    dm.Benutzer = QStringLiteral("BENCH");
    dm.Geldkonto = QStringLiteral("1000");
    dm.TabellenOeffnen(true);
    QDate day(2026, 3, 1);
    // The clock captures day by reference, so moving day on also moves the module's current date.
    dm.jetzt = [&] { return QDateTime(day, QTime(10, 0)); };
    Figure bookings, takeover;
    for (int r = 0; r < runs; ++r) {
        // A day of plain bookings written beside the module's day.
        const QDate plainDay = day.addDays(1000);
        c.exec(QStringLiteral("INSERT INTO KASSENTAGE (KT_DATUM, KT_ANFANG, KT_ENDE, KT_BESTAND, KT_EINNAHMEN, KT_AUSGABEN, "
                              "KT_USTEUER, KT_VSTEUER, KT_OK) VALUES (?, 0, 0, 0, 0, 0, 0, 0, ?)"),
               {plainDay, false});
        const QString pd = plainDay.toString(Qt::ISODate);
        // Books count rows on the plain day and returns the seconds. A firstPayment of 0 means
        // bookings without a payment; otherwise the payment numbers run upward from it. The flush
        // comes before the clock starts, so its cost stays out of the figure.
        auto writePlain = [&](int count, qint64 firstPayment) {
            c.flush();
            return bench::seconds([&] {
                for (int i = 0; i < count; ++i)
                    plain->book(pd, firstPayment ? firstPayment + i : 0);
            });
        };
        // --- bookings -----------------------------------------------------------------------
        dm.NeuerTag(Currency(), Currency());
        // Half before and half after the module, so a drift in the machine's speed hits both sides
        // alike. The second call takes n - n / 2, so an odd count loses nothing: 5 becomes 2 and
        // 3.
        double written = writePlain(n / 2, 0);
        c.flush();
        bookings.module.push_back(bench::seconds([&] {
            for (int i = 0; i < n; ++i) {
                dm.NeueBuchung();
                dm.Tb_Kasse.FieldByName(QStringLiteral("KA_BRUTTO")).setAsCurrency(Currency::fromRaw(11900));
                dm.Tb_Kasse.FieldByName(QStringLiteral("KA_STSATZ")).setAsFloat(19);
                dm.BuchungSpeichern(QStringLiteral("Verkauf"));
            }
        }));
        written += writePlain(n - n / 2, 0);
        bookings.plain.push_back(written);
        const Currency ein = Currency::fromVariant(c.selectValue(QStringLiteral("SELECT KT_EINNAHMEN FROM KASSENTAGE WHERE KT_DATUM = ?"), {day}));
        // Compared exactly, as money: 5000 bookings of 1.19 must give 5950. A booking lost or
        // counted twice shows up here and sets the exit code to 1, while the benchmark goes on.
        if (ein != Currency::fromRaw(11900) * n) {
            fprintf(stderr, "receipts %s, expected %s\n", qPrintable(ein.toPlainString()),
                    qPrintable((Currency::fromRaw(11900) * n).toPlainString()));
            rc = 1;
        }
        // --- take-over ------------------------------------------------------------------------
        day = day.addDays(1);
        dm.NeuerTag(Currency(), Currency());
        // The highest number before seeding tells the two sets apart. With before = 0 and n = 5000
        // the module's payments are 1 to 5000 and the plain ones 5001 to 10000, of which 5001 to
        // 7500 are booked before the module's part and the rest after it.
        const qint64 before = c.selectValue(QStringLiteral("SELECT COALESCE(MAX(ZA_LFDNR), 0) FROM ZAHLUNGEN")).toLongLong();
        seedPayments(c, n, day);                 // the module's payments
        seedPayments(c, n, day.addYears(10));    // the plain statements' payments (not listed: dated later)
        dm.Zahlarten = {1};
        // Reading the list and marking the payments happen before the clock starts; the figure
        // covers the take-over alone.
        dm.ZahlungenEinlesen();
        dm.AlleMarkieren(true);
        written = writePlain(n / 2, before + n + 1);
        int booked = 0;
        c.flush();
        takeover.module.push_back(bench::seconds([&] { booked = dm.ZahlungenUebernehmen(); }));
        written += writePlain(n - n / 2, before + n + 1 + n / 2);
        takeover.plain.push_back(written);
        const qint64 flagged = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_KASSE = ?"), {true}).toLongLong();
        // Flags of earlier runs stay in the table, so the expected count grows by 2 * n per run,
        // half from the module and half from the plain statements: 30000 after three runs of 5000.
        if (booked != n || flagged != 2LL * n * (r + 1)) {
            fprintf(stderr, "%d taken over, %lld flagged\n", booked, static_cast<long long>(flagged));
            rc = 1;
        }
        day = day.addDays(1);
    }
    printf("%s, %d per run, %d runs\n", scratch.engineName(), n, runs);
    bookings.print("bookings", n);
    takeover.print("take-over", n);
    dm.TabellenSchliessen();
    return rc;
}
