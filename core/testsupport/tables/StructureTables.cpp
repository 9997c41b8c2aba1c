/*
 * Builds tables, indexes and views in a test database from two files under the source directory's
 * data folder. Table statements are generated from the structure file, with column types and index
 * names fitted to the connection's engine, while views run as the script words them. A name the
 * source lacks throws, and statements run before that are not undone here.
 */
#include "core/testsupport/tables/StructureTables.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/ProcedureScript.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/TableDdl.h"

#include <stdexcept>

namespace kh::test {

void createTables(kh::db::Connection& conn, const QStringList& tables)
{
    // Static, so the structure file is loaded on the first call and shared by later ones.
    static const StructureFile dbs = StructureFile::load(QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"));
    const kh::db::Engine engine = conn.engine();
    const ColumnTypeWriter types = [engine](const ColumnSpec& c) {
        return kh::db::TypeMap::columnType(engine, c.type, c.size.trimmed().toInt(), c.decimals.trimmed().toInt());
    };
    const IndexNameWriter indexNames = [engine](const QString& table, const QString& index) {
        return kh::db::Dialect(engine).physicalIndexName(table, index);
    };
    for (const QString& name : tables) {
        const TableStructure t = dbs.table(name);
        if (t.fields.isEmpty())
            throw std::runtime_error(("table missing in the structure file: " + name).toStdString());
        conn.exec(createTableStatement(t, name, types));
        for (const QString& statement : createIndexStatements(t, name, indexNames))
            conn.exec(statement);
    }
}

void createViews(kh::db::Connection& conn, const QStringList& views)
{
    QString text;
    if (!readScriptFile(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), text))
        throw std::runtime_error("procedure script not readable");
    // Names are struck off as their blocks run, so a repeated block is skipped and the remainder
    // was not found. Views arise in script order, not in the order asked for.
    QStringList missing = views;
    for (const QString& block : splitScriptBlocks(text).blocks) {
        const QString name = GetName(block.trimmed(), true);
        if (missing.removeAll(name) > 0)
            conn.exec(block.trimmed());
    }
    if (!missing.isEmpty())
        throw std::runtime_error(("view missing in the procedure script: " + missing.join(u',')).toStdString());
}

} // namespace kh::test
