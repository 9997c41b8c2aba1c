#include "masterdata/tests/MasterDataFixture.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/TableDdl.h"

namespace kh::test {

void createTables(kh::db::Connection& conn, const QStringList& tables)
{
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

void createDocumentTables(kh::db::Connection& conn)
{
    conn.execScript(QStringLiteral(
        "CREATE TABLE BELEG (BE_KENNZEICHEN CHAR(1), BE_BELEGART CHAR(1), BE_NUMMER INTEGER, BE_ADRESSNR INTEGER,"
        " BE_WAEHRKZ SMALLINT, BE_WAEHRFAKT DOUBLE PRECISION, BE_WAEHRBEZ VARCHAR(5), BE_WAEHREURO BOOLEAN,"
        " BE_WAEHRNK SMALLINT);\n"
        "CREATE TABLE BELEGPOS (BP_KENNZEICHEN CHAR(1), BP_BELEGART CHAR(1), BP_NUMMER INTEGER,"
        " BP_HAUPTARTIKEL VARCHAR(15), BP_POSART CHAR(1), BP_BEZEICHNUNG VARCHAR(50));\n"));
}

bool TestUmgebung::NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer)
{
    kh::db::StoredProc sp(m_conn, QStringLiteral("GET_NUMMER"));
    sp.ParamByName(QStringLiteral("FTYP")).setAsString(typ);
    sp.ParamByName(QStringLiteral("FART")).setAsString(art);
    sp.ExecProc();
    nummer = sp.ParamByName(QStringLiteral("FNummer")).asInteger();
    ++gezogen;
    return nummer != 0 && nummer != 1;
}

void TestUmgebung::GV_Zuweisen(kh::db::DataSet& parameter)
{
    kh::assignParameterValues(werte, [&parameter](const QString& c) { return parameter.FieldByName(c).value(); });
}

} // namespace kh::test
