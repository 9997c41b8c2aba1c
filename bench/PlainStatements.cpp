/*
 * Runs a fixed list of prepared SQL statements directly through SQLite's C interface or libpq,
 * without the database layer in between. openPlainStatements picks the engine, connects and
 * prepares the whole list; after that a statement is named by its index in the list, and its
 * values are given in the order of $1, $2 and so on. run executes a statement and returns a row
 * count, read goes through every column of the result, and begin and commit put several calls into
 * one transaction. Each object owns one connection, and a statement that fails is reported on
 * stderr without stopping the caller.
 */
#include "bench/PlainStatements.h"

#include "core/db/RoundRatio.h"

#include <QDate>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>

namespace kh::bench {

namespace {

class PlainSqlite : public PlainStatements
{
public:
    PlainSqlite(const QString& path, const std::vector<const char*>& sqlList)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(db, 10000);
        // Money statements round through the same exact function as the layer's.
        kh::db::registerRoundRatio(db);
        // Preparing comes after the registration because SQLite looks up functions while it
        // compiles a statement. The null entries let the destructor finalize a statement that
        // could not be prepared.
        st.resize(sqlList.size(), nullptr);
        for (size_t i = 0; i < sqlList.size(); ++i) {
            QByteArray sql(sqlList[i]);
            // Highest first, so that $1 does not take the front of $10.
            for (int n = 99; n >= 1; --n)
                sql.replace("$" + QByteArray::number(n), "?" + QByteArray::number(n));
            sqlite3_prepare_v2(db, sql.constData(), -1, &st[i], nullptr);
        }
    }
    ~PlainSqlite() override
    {
        for (sqlite3_stmt* s : st)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // Takes the write lock at once, waiting up to the ten seconds set above, rather than at the
    // first change.
    void begin() override { sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }
    void commit() override { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    qint64 run(int s, const std::vector<QVariant>& v) override
    {
        sqlite3_stmt* q = bind(s, v);
        int rc = sqlite3_step(q);
        while (rc == SQLITE_ROW) // a statement with RETURNING
            rc = sqlite3_step(q);
        if (rc != SQLITE_DONE)
            fprintf(stderr, "plain SQLite: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(q);
        // Counts the rows of the connection's last INSERT, UPDATE or DELETE; an UPDATE that
        // matches nothing gives 0.
        return sqlite3_changes64(db);
    }
    qint64 read(int s, const std::vector<QVariant>& v) override
    {
        sqlite3_stmt* q = bind(s, v);
        const int columns = sqlite3_column_count(q);
        qint64 rows = 0;
        // Folded into one sum, so that no read can be left out.
        qint64 sum = 0;
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(q, i)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(q, i); break;
                case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(q, i)); break;
                case SQLITE_TEXT: {
                    const unsigned char* t = sqlite3_column_text(q, i);
                    // Length plus first byte: "Abc" adds 3 + 65 = 68.
                    sum += sqlite3_column_bytes(q, i) + (t ? t[0] : 0);
                    break;
                }
                case SQLITE_BLOB: {
                    const void* b = sqlite3_column_blob(q, i);
                    sum += sqlite3_column_bytes(q, i) + (b ? 1 : 0);
                    break;
                }
                default: break; // NULL
                }
            }
        }
        if (rc != SQLITE_DONE)
            fprintf(stderr, "plain SQLite: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(q);
        checksum = sum;
        return rows;
    }

private:
    // Expects a statement that has been reset, as run and read leave it. A reset keeps the old
    // bindings, so passing fewer values than before would reuse the earlier ones.
    sqlite3_stmt* bind(int s, const std::vector<QVariant>& v)
    {
        sqlite3_stmt* q = st[size_t(s)];
        for (int i = 0; i < int(v.size()); ++i) {
            const QVariant& x = v[size_t(i)];
            switch (x.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong: sqlite3_bind_int64(q, i + 1, x.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(q, i + 1, x.toDouble()); break;
            case QMetaType::Bool: sqlite3_bind_int(q, i + 1, x.toBool() ? 1 : 0); break;
            default: {
                // Dates go as text like 2024-02-01, which sorts and compares in date order.
                const QByteArray t = x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate).toLatin1()
                                                                     : x.toString().toUtf8();
                // TRANSIENT makes SQLite copy the text, since t is gone before the statement is
                // stepped.
                sqlite3_bind_text(q, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        return q;
    }

    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> st;
    qint64 checksum = 0;
};

class PlainPg : public PlainStatements
{
public:
    PlainPg(const QString& conninfo, const std::vector<const char*>& sqlList)
        : c(PQconnectdb(conninfo.toUtf8().constData()))
    {
        // Each statement's name is its index as text, so run(2, ...) executes the one called "2".
        for (size_t i = 0; i < sqlList.size(); ++i)
            PQclear(PQprepare(c, QByteArray::number(qulonglong(i)).constData(), sqlList[i], 0, nullptr));
    }
    ~PlainPg() override { PQfinish(c); }
    void begin() override { PQclear(PQexec(c, "BEGIN")); }
    void commit() override { PQclear(PQexec(c, "COMMIT")); }
    qint64 run(int s, const std::vector<QVariant>& v) override
    {
        PGresult* r = exec(s, v);
        // libpq gives the count as text, empty for commands that have none, which becomes 0.
        const qint64 rows = QByteArray(PQcmdTuples(r)).toLongLong();
        PQclear(r);
        return rows;
    }
    qint64 read(int s, const std::vector<QVariant>& v) override
    {
        PGresult* r = exec(s, v);
        const int rows = PQntuples(r), columns = PQnfields(r);
        qint64 sum = 0;
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < columns; ++i) {
                const char* value = PQgetvalue(r, row, i);
                // A NULL comes back as an empty string of length 0 and adds nothing.
                sum += PQgetlength(r, row, i) + value[0];
            }
        PQclear(r);
        checksum = sum;
        return rows;
    }

private:
    // The caller owns the result and has to clear it, also after an error.
    PGresult* exec(int s, const std::vector<QVariant>& v)
    {
        std::vector<QByteArray> text;
        std::vector<const char*> ptr;
        text.reserve(v.size());
        // 17 significant digits bring a double back unchanged: 0.1 travels as 0.10000000000000001.
        for (const QVariant& x : v)
            text.push_back(x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate).toLatin1()
                           : x.typeId() == QMetaType::Bool ? QByteArray(x.toBool() ? "t" : "f")
                           : x.typeId() == QMetaType::Double ? QByteArray::number(x.toDouble(), 'g', 17)
                                                              : x.toString().toUtf8());
        // The pointers only borrow from text, which therefore has to outlive the call below.
        for (const QByteArray& t : text)
            ptr.push_back(t.constData());
        PGresult* r = PQexecPrepared(c, QByteArray::number(s).constData(), int(ptr.size()), ptr.data(), nullptr, nullptr, 0);
        // Both states are success: the first for a command without rows, the second for a SELECT
        // or a RETURNING.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            fprintf(stderr, "plain PostgreSQL: %s\n", PQresultErrorMessage(r));
        return r;
    }

    PGconn* c;
    qint64 checksum = 0;
};

} // namespace

// For SQLite the database is a file path, for PostgreSQL a libpq connection string.
std::unique_ptr<PlainStatements> openPlainStatements(bool pg, const QString& database,
                                                     const std::vector<const char*>& sql)
{
    if (pg)
        return std::make_unique<PlainPg>(database, sql);
    return std::make_unique<PlainSqlite>(database, sql);
}

} // namespace kh::bench
