// How fast the delivery-note exchange writes, reads and books.
//   khbench_exchange sqlite|pg [connection] [notes]
// [notes] (default 10,000) delivery notes of 10 lines each, three figures,
// median and range of the runs and the ratio to plain code:
//   write   exportDocuments into Beleg.adt/BelegPos.adt, against the same
//           SELECTs copied by plain prepared INSERTs into a fresh SQLite file
//           in one transaction, synced and renamed (at most 2);
//   read    every line of BelegPos.adt read by column name, against a plain
//           step loop over the same columns (at most 2);
//   import  importDocuments with its bookings, one transaction per note,
//           against plain prepared inserts and balance updates per note
//           (at most 3).
// The machine load (1-minute load average) is printed with the figures.

#include "bench/BenchSupport.h"

#include "exchange/common/DocumentExchange.h"
#include "exchange/common/ExchangeFile.h"

#include "documents/BookingProcedures.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kh;

namespace {

// Both readers pick these six columns, so the read figure compares like with like. plainRead
// matches them case-sensitively against the file's column names, and a misspelt name would
// silently drop out of its work.
const QStringList kLineColumns{QStringLiteral("BP_BELEGNUMMER"), QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("BP_LMENGE"),
                               QStringLiteral("BP_LWERT"), QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("BP_DATUM")};

// Takes the first field of /proc/loadavg: "0.52 0.40 0.31 1/200 1234" gives 0.52. Where the file
// can't be opened, the result is -1, which report prints as the load.
double load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// Takes both vectors by value, because sorting must not reorder the caller's samples. Neither may
// be empty, since front() and back() supply the range. The ratio is ours over plain, so 2.00 means
// twice as slow, and a plain median of zero prints 0.00 instead of dividing.
void report(const char* what, std::vector<double> ours, std::vector<double> plain)
{
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    const double mo = bench::median(ours), mp = bench::median(plain);
    std::printf("%-8s ours %.3f s [%.3f..%.3f]  plain %.3f s [%.3f..%.3f]  ratio %.2f  load %.2f\n", what, mo, ours.front(),
                ours.back(), mp, plain.front(), plain.back(), mp > 0 ? mo / mp : 0.0, load());
    std::fflush(stdout);
}

// Lays down the tenant that all three figures work on: 20 articles A0 to A19 with zero balances,
// one customer 1001, and notes numbered from 1 with ten lines each. It runs in one transaction and
// outside any timing.
void fill(db::Connection& c, int notes)
{
    db::Transaction tx(c, true);
    for (int a = 0; a < 20; ++a)
        c.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_VKMENGE, AR_VKWERT, AR_KOLLIVK) VALUES (?, 0, 0, 0, 0)"),
               {QStringLiteral("A%1").arg(a)});
    c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (1001)"));
    for (int n = 1; n <= notes; ++n) {
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                              "BE_NETTO, BE_ERLEDIGT) VALUES ('V', 'L', ?, 1001, 'Obsthof Körner', ?, 250, ?)"),
               {n, QDate(2026, 3, 2), false});
        // The article is (n + p) % 20, so the ten lines of a note name ten different articles:
        // note 1 uses A2 to A11, note 15 wraps from A16 to A19 and on to A0 to A5. Each line is
        // worth 10 x 2.5 = 25, which makes the 250 in BE_NETTO.
        for (int p = 1; p <= 10; ++p)
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, "
                                  "BP_LPREIS, BP_EINZELPREIS, BP_LWERT, BP_LAGER, BP_ADRART) "
                                  "VALUES ('V', 'L', ?, ?, 'A', ?, 'Äpfel Elstar', 1001, ?, 10, 10, 10, 2.5, 2.5, 25, ?, ?)"),
                   {n, p, QStringLiteral("A%1").arg((n + p) % 20), QDate(2026, 3, 2), true, true});
    }
    tx.commit();
}

// Binds one value by its Qt type; i counts from 1, as SQLite parameters do. Null is tested before
// the type, because a null QVariant can still carry a type and would otherwise be stored as 0 or
// empty text.
int bindPlain(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toBool());
    case QMetaType::LongLong:
    case QMetaType::Int: return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Double: return sqlite3_bind_double(st, i, v.toDouble());
    // Dates are stored as ISO text such as 2026-03-02. SQLITE_TRANSIENT makes SQLite take its own
    // copy, which is needed because t is destroyed when the function returns.
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default:
        // The id of a custom type is only known at run time, so it can't be a case label and is
        // tested here, before everything else falls back to text.
        if (v.typeId() == qMetaTypeId<kh::Currency>())
            return sqlite3_bind_double(st, i, v.value<kh::Currency>().toDouble());
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

// The same SELECTs as the export, copied by plain prepared INSERTs.
void plainWrite(db::Connection& c, const QString& dir)
{
    // Opens a fresh hidden .part file and hands back its handle and prepared INSERT through the
    // two references. Placeholders follow the catalogue's field order and copy binds by position,
    // so that order must agree with the column order of the SELECT * below.
    const auto create = [&](const QString& table, const QString& live, sqlite3*& h, sqlite3_stmt*& ins) {
        const QString path = QDir(dir).filePath(QStringLiteral(".") + table + QStringLiteral(".part"));
        QFile::remove(path);
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        sqlite3_exec(h, "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr);
        QStringList cols, marks;
        // Columns are declared by name alone, without a type, so SQLite applies no affinity and
        // keeps each value in the form bindPlain gave it.
        for (const QString& f : c.catalogue().fieldNames(live)) {
            cols << f;
            marks << QStringLiteral("?");
        }
        sqlite3_exec(h, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(u',')).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(h, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')).toUtf8().constData(), -1,
                           &ins, nullptr);
    };
    // The statement is finalized first, because sqlite3_close refuses a connection that still has
    // one. Renaming comes last, so the .plain name appears after the commit and replaces the file
    // of the run before. The suffix keeps it apart from the exported .adt files in the same
    // folder.
    const auto finish = [&](const QString& table, sqlite3* h, sqlite3_stmt* ins) {
        sqlite3_finalize(ins);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        ::rename(QFile::encodeName(QDir(dir).filePath(QStringLiteral(".") + table + QStringLiteral(".part"))).constData(),
                 QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".plain"))).constData());
    };
    sqlite3 *hb = nullptr, *hp = nullptr;
    sqlite3_stmt *ib = nullptr, *ip = nullptr;
    create(QStringLiteral("Beleg"), QStringLiteral("BELEG"), hb, ib);
    create(QStringLiteral("BelegPos"), QStringLiteral("BELEGPOS"), hp, ip);
    // Result columns count from 0 and parameters from 1, hence i + 1. Reset makes the statement
    // usable for the next row but keeps old bindings; that does no harm, as every column is bound
    // again, nulls included.
    const auto copy = [](const db::Rows& r, sqlite3_stmt* ins) {
        for (int i = 0; i < r.columnCount(); ++i)
            bindPlain(ins, i + 1, r.value(i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    };
    // One transaction spans the header query and all line queries on the source side. It ends
    // before the two target files are committed.
    db::Transaction tx(c, false);
    db::Rows h = c.select(QStringLiteral("SELECT * FROM BELEG WHERE BE_KENNZEICHEN = ? AND BE_BELEGART = ? ORDER BY BE_NUMMER, BE_LFDNR"),
                          {QStringLiteral("V"), QStringLiteral("L")});
    // The position of BE_NUMMER is looked up once, ahead of the loop, instead of by name for each
    // note.
    const int nummer = h.indexOf(QStringLiteral("BE_NUMMER"));
    while (h.next()) {
        copy(h, ib);
        // Lines are fetched note by note, so 10,000 notes mean 10,001 SELECTs, and the lines land
        // in the file in note order.
        db::Rows l = c.select(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? "
                                             "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR, BP_LFDNUMMER"),
                              {QStringLiteral("V"), QStringLiteral("L"), h.value(nummer)});
        while (l.next())
            copy(l, ip);
    }
    tx.commit();
    finish(QStringLiteral("Beleg"), hb, ib);
    finish(QStringLiteral("BelegPos"), hp, ip);
}

// Both readers add the text lengths here and main uses the total in its exit code, so the compiler
// can't drop the reads as unused work.
double sink = 0;

// Opening the reader is part of the measured time, as is the open call in plainRead. The two empty
// arguments mean no filter and no filter values; plainImport fills the same places to pick one
// note's lines.
void ourRead(const QString& file)
{
    exchange::ExchangeReader r(file);
    r.forEach({}, {}, [](const exchange::ExchangeRecord& rec) {
        for (const QString& c : kLineColumns)
            sink += rec.value(c).toString().size();
        return true;
    });
}

void plainRead(const QString& file)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT * FROM BelegPos ORDER BY rowid", -1, &st, nullptr);
    // Column names are resolved to positions once, before the first step, so the row loop does no
    // name lookups.
    std::vector<int> idx;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        if (kLineColumns.contains(QString::fromUtf8(sqlite3_column_name(st, i))))
            idx.push_back(i);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i : idx) {
            // The variant is filled by the storage class of the cell. NULL leaves it invalid, and
            // its empty text adds 0 to the sum.
            QVariant v;
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: v = qint64(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(st, i); break;
            case SQLITE_TEXT:
                v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                break;
            default: break;
            }
            sink += v.toString().size();
        }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// Returns the tenant to the state before any import: documents, import records and customer
// balances are deleted, article balances go to zero. The rows of ARTIKEL and KUNDEN stay, because
// the plain import updates articles but doesn't insert them.
void resetTenant(db::Connection& c)
{
    c.exec(QStringLiteral("DELETE FROM BELEGPOS"));
    c.exec(QStringLiteral("DELETE FROM BELEG"));
    c.exec(QStringLiteral("DELETE FROM EXCHANGE_IMPORTS"));
    c.exec(QStringLiteral("DELETE FROM ADRARTIKEL"));
    c.exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 0, AR_VKMENGE = 0, AR_VKWERT = 0, AR_KOLLIVK = 0"));
}

// Plain inserts of the file's rows and plain balance updates, one transaction per note.
void plainImport(db::Connection& c, const exchange::ExchangeReader& heads, const exchange::ExchangeReader& lines)
{
    // The header reader drives the work, and the transaction lives inside the callback, so every
    // note is committed by itself before the next one is read.
    heads.forEach({}, {}, [&](const exchange::ExchangeRecord& h) {
        db::Transaction tx(c, true);
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, BE_NETTO) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {h.value(QStringLiteral("BE_KENNZEICHEN")), h.value(QStringLiteral("BE_BELEGART")), h.value(QStringLiteral("BE_NUMMER")),
                h.value(QStringLiteral("BE_ADRESSNR")), h.value(QStringLiteral("BE_NAME1")),
                QDate::fromString(h.value(QStringLiteral("BE_DATUM")).toString(), Qt::ISODate), h.value(QStringLiteral("BE_NETTO"))});
        // The note number alone selects the lines. That is enough because the files were exported
        // for one document kind, V and L.
        lines.forEach(QStringLiteral("BP_BELEGNUMMER = ?"), {h.value(QStringLiteral("BE_NUMMER"))}, [&](const exchange::ExchangeRecord& l) {
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_HAUPTARTIKEL, BP_ADRESSNR, BP_LMENGE, BP_LWERT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {l.value(QStringLiteral("BP_KENNZEICHEN")), l.value(QStringLiteral("BP_BELEGART")),
                    l.value(QStringLiteral("BP_BELEGNUMMER")), l.value(QStringLiteral("BP_POSNR")), l.value(QStringLiteral("BP_POSART")),
                    l.value(QStringLiteral("BP_HAUPTARTIKEL")), l.value(QStringLiteral("BP_ADRESSNR")),
                    l.value(QStringLiteral("BP_LMENGE")), l.value(QStringLiteral("BP_LWERT"))});
            // The quantity leaves the stock and enters the sales figures. A line of 10 pieces
            // worth 25 takes AR_BESTAND from 0 to -10 and raises AR_VKMENGE by 10 and AR_VKWERT by
            // 25.
            const double m = l.value(QStringLiteral("BP_LMENGE")).toDouble();
            c.exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND - ?, AR_VKMENGE = AR_VKMENGE + ?, AR_VKWERT = AR_VKWERT + ?, "
                                  "AR_KOLLIVK = AR_KOLLIVK + ? WHERE AR_ARTIKELNUMMER = ?"),
                   {m, m, l.value(QStringLiteral("BP_LWERT")).toDouble(), l.value(QStringLiteral("BP_KART_ANZAHL")).toDouble(),
                    l.value(QStringLiteral("BP_HAUPTARTIKEL"))});
            // The update is tried first, and a count of 0 changed rows means the customer has no
            // balance for this article yet, so it is inserted. After a reset, note 1 inserts ten
            // rows; once note 11 is booked all 20 articles exist and later lines only update.
            if (c.exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_VKMENGE = AA_VKMENGE + ?, AA_VKWERT = AA_VKWERT + ? WHERE AA_TYP = 'K' "
                                      "AND AA_ART = 'A' AND AA_ADRNR = ? AND AA_HARTNR = ?"),
                       {m, l.value(QStringLiteral("BP_LWERT")).toDouble(), l.value(QStringLiteral("BP_ADRESSNR")),
                        l.value(QStringLiteral("BP_HAUPTARTIKEL"))})
                == 0)
                c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE, AA_VKWERT) "
                                      "VALUES ('K', 'A', ?, ?, ?, ?)"),
                       {l.value(QStringLiteral("BP_ADRESSNR")), l.value(QStringLiteral("BP_HAUPTARTIKEL")), m,
                        l.value(QStringLiteral("BP_LWERT")).toDouble()});
            return true;
        });
        tx.commit();
        return true;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_exchange sqlite|pg [connection] [notes]\n");
        return 2;
    }
    const int notes = args.next(QStringLiteral("10000")).toInt();
    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_exchange"));
    db::Connection c;
    c.open(scratch.params());
    // The booking procedures go into the global registry before the first import, whose bookings
    // are part of the figure.
    registerBookingProcedures(db::ProcedureRegistry::global());
    // KH_SOURCE_DIR is fixed at compile time, so the program needs the source tree's structure
    // file when it runs.
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"),
                                  QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART"), QStringLiteral("KUNDEN"),
                                  QStringLiteral("PARTIE"), QStringLiteral("EXCHANGE_IMPORTS")});
    fill(c, notes);
    QTemporaryDir dir;
    std::printf("khbench_exchange %s, %d notes x 10 lines\n", scratch.engineName(), notes);

    std::vector<double> ours, plain;
    // Ours and plain take turns within each run, so a change in machine load during the test
    // touches both series.
    for (int run = 0; run < 5; ++run) {
        ours.push_back(bench::seconds([&] { exchange::exportDocuments(c, dir.path(), QStringLiteral("V"), QStringLiteral("L"), {}); }));
        plain.push_back(bench::seconds([&] { plainWrite(c, dir.path()); }));
    }
    report("write", ours, plain);

    ours.clear();
    plain.clear();
    // Both readers use the file left by the last export, so the write runs must come first.
    const QString lineFile = QDir(dir.path()).filePath(QStringLiteral("BelegPos.adt"));
    for (int run = 0; run < 5; ++run) {
        ours.push_back(bench::seconds([&] { ourRead(lineFile); }));
        plain.push_back(bench::seconds([&] { plainRead(lineFile); }));
    }
    report("read", ours, plain);

    ours.clear();
    plain.clear();
    // The set is opened once, outside the timing, and both imports share its readers: set[0] holds
    // the headers, set[1] the lines. The source is now the files alone, since the resets below
    // empty the live document tables.
    auto set = exchange::openImportSet(dir.path(), {exchange::kHeaderFile, exchange::kLineFile});
    exchange::ImportOptions o;
    o.salesOptions = QStringLiteral("11111");
    for (int run = 0; run < 3; ++run) {
        // Each import starts from the same empty tenant, and the reset stays outside the timed
        // lambda. Without the second reset the plain import would meet the documents just
        // imported.
        resetTenant(c);
        ours.push_back(bench::seconds([&] {
            const exchange::ImportResult r = exchange::importDocuments(c, *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), o);
            if (r.failed || r.read != notes)
                std::fprintf(stderr, "import failed: %s\n", qPrintable(r.error));
        }));
        resetTenant(c);
        plain.push_back(bench::seconds([&] { plainImport(c, *set[0], *set[1]); }));
    }
    report("import", ours, plain);
    // Only lengths are added to sink, so it can't be negative and the exit code here is 0.
    return sink < 0 ? 1 : 0;
}
