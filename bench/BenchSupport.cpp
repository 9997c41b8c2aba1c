/*
 * Gives a benchmark its arguments, a new database to work in, tables built from a structure file,
 * and a timer and median for the results. BenchArgs comes first, because ScratchDatabase takes the
 * engine and connection string from it. The program then opens connections of its own with
 * params() and creates its tables over them. The ScratchDatabase object has to outlive those
 * connections, since its end removes the data.
 */
#include "bench/BenchSupport.h"

#include "core/db/ConnectionString.h"
#include "core/db/Dialect.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/TableDdl.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace kh::bench {

using namespace kh::db;

BenchArgs::BenchArgs(const QStringList& args) : m_args(args)
{
    if (m_args.size() < 2)
        return;
    m_ok = true;
    m_pg = m_args[1] == QLatin1String("pg");
    // Only pg has a connection string, so it is taken here. The caller's own arguments then start
    // at index 3 for pg and at 2 for sqlite, and later next() calls need no engine check.
    if (m_pg)
        m_conninfo = next(QString());
}

QString BenchArgs::next(const QString& fallback)
{
    return m_args.value(m_next++, fallback);
}

ScratchDatabase::ScratchDatabase(const BenchArgs& args, const QString& prefix)
{
    if (args.pg()) {
        m_params.engine = Engine::PostgreSQL;
        ConnectionParams ap;
        ap.engine = Engine::PostgreSQL;
        ap.database = args.conninfo();
        // This connection stays on the given database, because PostgreSQL does not drop a database
        // from a session inside it.
        m_admin.open(ap);
        m_pgDb = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        m_admin.execScript(QStringLiteral("CREATE DATABASE ") + m_pgDb);
        ConnectionString target = ConnectionString::parse(args.conninfo());
        target.set(QStringLiteral("dbname"), m_pgDb);
        m_params.database = target.toString();
    } else {
        m_params.database = m_dir.filePath(QStringLiteral("KISTENHOF.ADD"));
        m_params.create = true;
    }
}

namespace {

bool keepScratch()
{
    return !qEnvironmentVariableIsEmpty("KH_BENCH_KEEP");
}

} // namespace

ScratchDatabase::~ScratchDatabase()
{
    if (keepScratch()) {
        m_dir.setAutoRemove(false);
        fprintf(stderr, "kept: %s\n", qPrintable(m_pgDb.isEmpty() ? m_params.database : m_pgDb));
        return;
    }
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    if (!m_pgDb.isEmpty())
        m_admin.execScript(QStringLiteral("DROP DATABASE ") + m_pgDb + QStringLiteral(" WITH (FORCE)"));
}

const char* ScratchDatabase::engineName() const
{
    return m_params.engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

void createStructureTables(Connection& c, const QString& dbsPath, const QStringList& tables)
{
    const StructureFile dbs = StructureFile::load(dbsPath);
    const Engine engine = c.engine();
    const ColumnTypeWriter types = [engine](const ColumnSpec& col) {
        return TypeMap::columnType(engine, col.type, col.size.trimmed().toInt(), col.decimals.trimmed().toInt());
    };
    const IndexNameWriter indexNames = [engine](const QString& table, const QString& index) {
        return Dialect(engine).physicalIndexName(table, index);
    };
    for (const QString& name : tables) {
        const TableStructure t = dbs.table(name);
        c.exec(createTableStatement(t, name, types));
        for (const QString& statement : createIndexStatements(t, name, indexNames))
            c.exec(statement);
    }
}

double seconds(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3.
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

} // namespace kh::bench
