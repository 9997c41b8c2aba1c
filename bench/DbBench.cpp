// Dataset speed against the same work done with plain prepared statements of
// the engine's own interface, on one engine:
//   khbench_db sqlite [scanRows] [insertRows] [rounds] [tables]
//   khbench_db pg "<libpq connection string>" [scanRows] [insertRows] [rounds] [tables]
// tables: which scans run, "SCAN,SCAN_NOKEY" unless given (one alone, for
// instance, to count the instructions of one case under callgrind).
// Prints the times and the ratios dataset / plain. Both sides convert to the
// same Qt types with the same helpers, and each insert is its own transaction
// on both sides. Scans read a table with a unique key of NOT NULL columns, as
// real tables have, and the same rows in a table without a key. The two sides
// take turns in every round (inserts in slices) so that a busy machine or disk
// hits both alike; each figure is the median of its rounds, the ratio the
// median of the rounds' ratios. Memory: what the process grows by while the
// plain loop runs and while an open dataset holds every row.

#include "bench/BenchSupport.h"
#include "core/base/Currency.h"
#include "core/db/Backend.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace kh::db;
namespace bench = kh::bench;
using kh::bench::median;
using kh::bench::seconds;

namespace {

struct Sink
{
    qint64 n = 0;
    qint64 money = 0;
    qint64 days = 0;
    qint64 chars = 0;
    void take(qint64 nr, const QString& name, kh::Currency c, const QDate& d)
    {
        n += nr;
        chars += name.size();
        money += c.raw();
        days += d.toJulianDay();
    }
};

// Resident memory of the process in MB; memory freed before is given back
// to the system first, so that differences show what is held now.
double residentMb()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString nameOf(int i) { return QStringLiteral("Kunde Nummer %1").arg(i); }
QDate dateOf(int i) { return QDate(2020, 1, 1).addDays(i % 1500); }
kh::Currency moneyOf(int i) { return kh::Currency::fromRaw(qint64(i) * 137 % 100000000); }

// keyed: NR NOT NULL with a unique index, as the tables of the structure file have
void createTable(Connection& c, const QString& table, bool keyed = false)
{
    const Engine e = c.engine();
    c.exec(QStringLiteral("CREATE TABLE %1 (NR %2%3, NAME %4, BETRAG %5, DATUM %6)")
               .arg(table, TypeMap::columnType(e, "INTEGER"), keyed ? QStringLiteral(" NOT NULL") : QString(),
                    TypeMap::columnType(e, "CHAR", 40), TypeMap::columnType(e, "MONEY"), TypeMap::columnType(e, "DATE")));
    if (keyed)
        c.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (NR)").arg(c.dialect().physicalIndexName(table, QStringLiteral("PRIMARY")), table));
}

void fill(Connection& c, int rows)
{
    createTable(c, QStringLiteral("SCAN"), true);
    createTable(c, QStringLiteral("SCAN_NOKEY"));
    Transaction t(c);
    for (int i = 0; i < rows; ++i)
        c.exec(QStringLiteral("INSERT INTO SCAN (NR, NAME, BETRAG, DATUM) VALUES (?, ?, ?, ?)"),
               {i, nameOf(i), QVariant::fromValue(moneyOf(i)), dateOf(i)});
    c.exec(QStringLiteral("INSERT INTO SCAN_NOKEY (NR, NAME, BETRAG, DATUM) SELECT NR, NAME, BETRAG, DATUM FROM SCAN"));
    t.commit();
}

// memory: set to the growth while the dataset holds every row
Sink scanDataSet(Connection& c, const QString& table, double* memory = nullptr)
{
    Sink s;
    const double before = memory ? residentMb() : 0;
    Table t(c, table);
    t.Open();
    Field& nr = t.FieldByName(QStringLiteral("NR"));
    Field& name = t.FieldByName(QStringLiteral("NAME"));
    Field& betrag = t.FieldByName(QStringLiteral("BETRAG"));
    Field& datum = t.FieldByName(QStringLiteral("DATUM"));
    while (!t.Eof()) {
        s.take(nr.asInteger(), name.asString(), betrag.asCurrency(), datum.asDate());
        t.Next();
    }
    if (memory) *memory = residentMb() - before;
    return s;
}

// Rows from..to through dataset posts; the table stays open between slices.
struct DataSetInserter
{
    Table t;
    Field& nr;
    Field& name;
    Field& betrag;
    Field& datum;
    explicit DataSetInserter(Connection& c)
        : t(c, QStringLiteral("INS_DS")), nr((t.Open(), t.FieldByName(QStringLiteral("NR")))),
          name(t.FieldByName(QStringLiteral("NAME"))), betrag(t.FieldByName(QStringLiteral("BETRAG"))),
          datum(t.FieldByName(QStringLiteral("DATUM")))
    {
    }
    void insert(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            t.Append();
            nr.setAsInteger(i);
            name.setAsString(nameOf(i));
            betrag.setAsCurrency(moneyOf(i));
            datum.setAsDate(dateOf(i));
            t.Post();
        }
    }
};

// --- plain SQLite -----------------------------------------------------------------

sqlite3* openSqlite(const QString& path)
{
    sqlite3* db = nullptr;
    // as the layer opens it: one thread per connection, no mutex
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    return db;
}

Sink scanSqlite(const QString& path, const QString& table, double* memory = nullptr)
{
    Sink s;
    const double before = memory ? residentMb() : 0;
    sqlite3* db = openSqlite(path);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT NR, NAME, BETRAG, DATUM FROM " + table.toLatin1();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
        const kh::Currency c = sqlite3_column_type(st, 2) == SQLITE_INTEGER ? kh::Currency::fromInt(sqlite3_column_int64(st, 2))
                                                                             : kh::Currency::fromDouble(sqlite3_column_double(st, 2));
        s.take(sqlite3_column_int64(st, 0), name, c,
               detail::parseIsoDate(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3)));
    }
    if (memory) *memory = residentMb() - before;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return s;
}

struct SqliteInserter
{
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    explicit SqliteInserter(const QString& path) : db(openSqlite(path))
    {
        sqlite3_prepare_v2(db, "INSERT INTO INS_PLAIN (NR, NAME, BETRAG, DATUM) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    }
    ~SqliteInserter()
    {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    void insert(int from, int to)
    {
    for (int i = from; i < to; ++i) {
        const QByteArray name = nameOf(i).toUtf8();
        const QByteArray date = dateOf(i).toString(Qt::ISODate).toLatin1();
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, moneyOf(i).toDouble());
        sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    }
};

// --- plain PostgreSQL ----------------------------------------------------------------

Sink scanPg(const QString& conninfo, const QString& table, double* memory = nullptr)
{
    Sink s;
    const double before = memory ? residentMb() : 0;
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    const QByteArray sql = "SELECT NR, NAME, BETRAG, DATUM FROM " + table.toLatin1();
    PQclear(PQprepare(c, "scan", sql.constData(), 0, nullptr));
    PGresult* r = PQexecPrepared(c, "scan", 0, nullptr, nullptr, nullptr, 0);
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(PQgetvalue(r, i, 1), PQgetlength(r, i, 1));
        const kh::Currency m = detail::parseMoney(PQgetvalue(r, i, 2), PQgetlength(r, i, 2));
        s.take(strtoll(PQgetvalue(r, i, 0), nullptr, 10), name, m, detail::parseIsoDate(PQgetvalue(r, i, 3), PQgetlength(r, i, 3)));
    }
    if (memory) *memory = residentMb() - before;
    PQclear(r);
    PQfinish(c);
    return s;
}

struct PgInserter
{
    PGconn* c;
    explicit PgInserter(const QString& conninfo) : c(PQconnectdb(conninfo.toUtf8().constData()))
    {
        PQclear(PQprepare(c, "ins", "INSERT INTO INS_PLAIN (NR, NAME, BETRAG, DATUM) VALUES ($1, $2, $3, $4)", 4, nullptr));
    }
    ~PgInserter() { PQfinish(c); }
    void insert(int from, int to)
    {
    for (int i = from; i < to; ++i) {
        const QByteArray nr = QByteArray::number(i);
        const QByteArray name = nameOf(i).toUtf8();
        const QByteArray money = moneyOf(i).toPlainString().toLatin1();
        const QByteArray date = dateOf(i).toString(Qt::ISODate).toLatin1();
        const char* v[] = {nr.constData(), name.constData(), money.constData(), date.constData()};
        PQclear(PQexecPrepared(c, "ins", 4, v, nullptr, nullptr, 0));
    }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_db sqlite|pg [connection] [scanRows] [insertRows]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int scanRows = args.next(QStringLiteral("1000000")).toInt();
    const int insertRows = args.next(QStringLiteral("100000")).toInt();
    const int rounds = std::max(1, args.next(QStringLiteral("5")).toInt());
    const QStringList tables = args.next(QStringLiteral("SCAN,SCAN_NOKEY")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    {
        Connection c;
        c.open(p);
        printf("%s: filling %d rows...\n", pg ? "PostgreSQL" : "SQLite", scanRows);
        fill(c, scanRows);
        if (pg) {
            c.execScript(QStringLiteral("VACUUM ANALYZE SCAN"));
            c.execScript(QStringLiteral("VACUUM ANALYZE SCAN_NOKEY"));
        }
        createTable(c, QStringLiteral("INS_DS"), true);
        createTable(c, QStringLiteral("INS_PLAIN"), true);
        c.flush();

        auto plainScan = [&](const QString& table, double* memory = nullptr) {
            return pg ? scanPg(p.database, table, memory) : scanSqlite(p.database, table, memory);
        };
        auto same = [](const Sink& x, const Sink& y) {
            return x.n == y.n && x.money == y.money && x.days == y.days && x.chars == y.chars;
        };
        // warms the caches too
        double memPlain = 0, memDs = 0;
        const QString first = tables.value(0, QStringLiteral("SCAN"));
        plainScan(first, &memPlain);
        scanDataSet(c, first, &memDs);
        printf("memory while scanning %s: plain loop %+.0f MB, dataset holding all rows %+.0f MB\n", qPrintable(first), memPlain, memDs);
        // then the two sides take turns
        for (const QString& table : tables) {
            std::vector<double> plain, ds, ratio;
            Sink a1, b1;
            for (int round = 0; round < rounds; ++round) {
                // half the rounds start with the dataset
                const bool dsFirst = round % 2 == 1;
                double tp = 0, td = 0;
                if (dsFirst) td = seconds([&] { b1 = scanDataSet(c, table); });
                tp = seconds([&] { a1 = plainScan(table); });
                if (!dsFirst) td = seconds([&] { b1 = scanDataSet(c, table); });
                plain.push_back(tp);
                ds.push_back(td);
                ratio.push_back(td / tp);
                if (!same(a1, b1)) {
                    fprintf(stderr, "scan results differ\n");
                    rc = 1;
                }
            }
            printf("scan %-10s %8d rows: plain %7.3f s, dataset %7.3f s, ratio %.2f (medians of %d rounds)\n",
                   qPrintable(table), scanRows, median(plain), median(ds), median(ratio), rounds);
        }
        std::vector<double> insPlain, insDs, insRatio;
        {
            std::unique_ptr<PgInserter> pgIns;
            std::unique_ptr<SqliteInserter> liteIns;
            if (pg)
                pgIns = std::make_unique<PgInserter>(p.database);
            else
                liteIns = std::make_unique<SqliteInserter>(p.database);
            DataSetInserter dsIns(c);
            // every round inserts its share of the rows on both sides, in slices taken in turns
            const int slices = 10;
            for (int round = 0; round < rounds; ++round) {
                double tp = 0, td = 0;
                for (int k = 0; k < slices; ++k) {
                    const int part = round * slices + k, parts = rounds * slices;
                    const int from = int(qint64(insertRows) * part / parts), to = int(qint64(insertRows) * (part + 1) / parts);
                    tp += seconds([&] { pg ? pgIns->insert(from, to) : liteIns->insert(from, to); });
                    td += seconds([&] { dsIns.insert(from, to); });
                }
                insPlain.push_back(tp);
                insDs.push_back(td);
                insRatio.push_back(td / tp);
            }
        }
        const qint64 stored = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM INS_DS")).toLongLong();
        if (stored != insertRows) {
            fprintf(stderr, "dataset inserted %lld rows\n", static_cast<long long>(stored));
            rc = 1;
        }
        printf("insert %8d rows: plain %7.3f s, dataset %7.3f s, ratio %.2f (medians of %d rounds of %d rows)\n", insertRows,
               median(insPlain), median(insDs), median(insRatio), rounds, insertRows / rounds);
        c.close();
    }
    return rc;
}
