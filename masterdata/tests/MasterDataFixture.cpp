/*
 * Supplies what the master-data tests need from the rest of the program: empty document tables,
 * document numbers drawn through a stored procedure, and the parameter row copied into memory.
 */
#include "masterdata/tests/MasterDataFixture.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/StoredProc.h"

namespace kh::test {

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
    // Counts every finished call, including those whose number is refused in the next line.
    ++gezogen;
    // The results 0 and 1 both count as failure, yet nummer already holds them then, so a caller
    // has to look at the return value.
    return nummer != 0 && nummer != 1;
}

void TestUmgebung::GV_Zuweisen(kh::db::DataSet& parameter)
{
    kh::assignParameterValues(werte, [&parameter](const QString& c) { return parameter.FieldByName(c).value(); });
}

} // namespace kh::test
