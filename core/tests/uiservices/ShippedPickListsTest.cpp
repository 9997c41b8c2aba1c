// The pick-list files shipped for new tenants run on the tenant tables of
// both engines and return the key their callers expect.

#include "TestPrompts.h"

#include "core/app/TDM_DB.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/PickListFile.h"
#include "core/ui/PickListSearch.h"
#include "core/ui/Picklisten.h"

#include <QDir>
#include <QTemporaryDir>

using namespace kh;

class ShippedPickListsTest : public kh::test::DbEngineTest {};

// Puts each shipped file through the steps of a real search: read the text, parse it, open the
// query on the test's tables, then look for the key field and every column of the definition in
// the result.
TEST_P(ShippedPickListsTest, EveryFileRunsAndReturnsItsKey)
{
    kh::test::createTables(db(), {"KUNDEN", "LIEFER", "WARENGRUPPEN", "ADRESSGRUPPEN", "KHBASIS", "HAUPTARTIKEL",
                                  "ARTIKEL", "PFANDART"});
    // Four list kinds share KHBASIS and differ in KH_ART. With one row of each kind, a list that
    // lost its filter on KH_ART would return four rows instead of one.
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1) VALUES ('EG', '004', 'DE', 'Deutschland')");
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('ZA', '0', 'Barverkauf')");
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('MA', '7', 'Huber')");
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('TO', '3', 'Nordtour')");

    // An invalid oneKey means the table holds no rows here, so only the fields of the result are
    // checked.
    struct Case { QString file; QString key; QVariant oneKey; };
    const Case cases[] = {
        {PickListFiles::Kunden, "KD_NUMMER", {}},
        {PickListFiles::Liefer, "LI_NUMMER", {}},
        {PickListFiles::WGR, "WG_NR", {}},
        {PickListFiles::ADGR, "AG_NR", {}},
        {PickListFiles::EGS, "KH_IND2", "DE"},
        {PickListFiles::Artikel, "HA_ARTIKELNUMMER", {}},
        {PickListFiles::ZArt, "KH_IND1", "0"},
        {PickListFiles::MA, "KH_IND1", "7"},
        {PickListFiles::Lagerartikel, "AR_ARTIKELNUMMER", {}},
        {PickListFiles::Tour, "KH_IND1", "3"},
        {PickListFiles::Pfand, "PF_NUMMER", {}},
    };
    const QDir shipped(QStringLiteral(KH_SOURCE_DIR "/data/sql"));
    // Ties the directory to the table above: a PGD_ file added or removed without changing its
    // case fails here.
    EXPECT_EQ(shipped.entryList({"PGD_*.SQL"}, QDir::Files).size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto text = readPickListFile(shipped.filePath(c.file));
        // Has to stop the test, because the next line dereferences text.
        ASSERT_TRUE(text.has_value());
        const PickListDefinition def = parsePickList(*text);
        EXPECT_EQ(def.keyField, c.key);
        EXPECT_FALSE(def.caption.isEmpty());
        PickListQuery pick(db(), def);
        ASSERT_NO_THROW(pick.open());
        EXPECT_NE(pick.query().FindField(def.keyField), nullptr);
        for (const PickListColumn& column : def.columns)
            EXPECT_NE(pick.query().FindField(column.field), nullptr) << column.field.toStdString();
        if (c.oneKey.isValid()) {
            // Only the rows of its own list kind.
            ASSERT_EQ(pick.query().RecordCount(), 1);
            // Trimmed so that blanks padding the key don't matter. For EGS the expected key is
            // 'DE' from KH_IND2, not '004' from KH_IND1.
            EXPECT_EQ(pick.currentKey().toString().trimmed(), c.oneKey.toString());
        }
    }
}

KH_INSTANTIATE_DB_TEST(ShippedPickListsTest);

TEST(StandardPickLists, LookInTheTenantsSqlDirectory)
{
    kh::test::DecliningPrompts prompts;
    // Both directories are new and empty, so the search cannot find PGD_TO.SQL.
    QTemporaryDir program, sql;
    TDM_DB dm(program.path());
    dm.SQLVerzeichnis = sql.path() + "/";
    // A value set beforehand shows that PG_Suche itself clears the result when the file is
    // missing.
    QVariant result = "vorher";
    PG_Suche(dm, PickListFiles::Tour, result);
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(prompts.texts, QStringList{sql.path() + "/PGD_TO.SQL not Found !"});
}
