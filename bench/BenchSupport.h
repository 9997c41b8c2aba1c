#pragma once
// What the benchmark programs share: reading the engine and connection from
// the command line, a scratch database that is dropped again at the end,
// creating tables from the shipped structure file, and the timing helpers.

#include "core/db/Connection.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace kh::bench {

// "sqlite|pg [connection] ...": the engine, the connection string for pg,
// and the further arguments in turn.
class BenchArgs
{
public:
    explicit BenchArgs(const QStringList& args);
    bool ok() const { return m_ok; }
    bool pg() const { return m_pg; }
    const QString& conninfo() const { return m_conninfo; }
    // the next argument, or fallback where it is not given
    QString next(const QString& fallback);

private:
    QStringList m_args;
    bool m_ok = false;
    bool m_pg = false;
    QString m_conninfo;
    int m_next = 2;
};

// A database of its own for one run: a file in a temporary folder on SQLite,
// a database "<prefix>_<pid>" on PostgreSQL that is dropped on destruction.
// With KH_BENCH_KEEP set in the environment the database stays after the run
// (its place is printed on stderr), so two builds' results can be compared.
class ScratchDatabase
{
public:
    ScratchDatabase(const BenchArgs& args, const QString& prefix);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const kh::db::ConnectionParams& params() const { return m_params; }
    const char* engineName() const;

private:
    QTemporaryDir m_dir;
    kh::db::ConnectionParams m_params;
    kh::db::Connection m_admin;
    QString m_pgDb;
};

// Creates the named tables with their indexes as the structure file at
// dbsPath describes them.
void createStructureTables(kh::db::Connection& c, const QString& dbsPath, const QStringList& tables);

// Wall-clock seconds that fn takes.
double seconds(const std::function<void()>& fn);

double median(std::vector<double> v);

} // namespace kh::bench
