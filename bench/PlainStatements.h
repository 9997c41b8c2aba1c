#pragma once
// The plain side of a benchmark: a fixed list of statements prepared once
// through the engine's own interface (sqlite3 or libpq) and run with bound
// values, without the database layer. Statements use $1, $2 … placeholders.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kh::bench {

class PlainStatements
{
public:
    virtual ~PlainStatements() = default;
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Runs statement number s of the list; errors are printed, not thrown.
    // Returns the number of rows it wrote.
    virtual qint64 run(int s, const std::vector<QVariant>& values) = 0;
    // Runs statement number s as a hand-written list would: every column of
    // every row is read once (SQLite: by its stored type; PostgreSQL: the
    // value and its length as received). Returns the number of rows read.
    virtual qint64 read(int s, const std::vector<QVariant>& values) = 0;
};

// database: the SQLite file, or the libpq connection string when pg.
std::unique_ptr<PlainStatements> openPlainStatements(bool pg, const QString& database,
                                                     const std::vector<const char*>& sql);

} // namespace kh::bench
