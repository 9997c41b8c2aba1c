// The master-data module inside the program: through the central data module.
#include "masterdata/DmDbUmgebung.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/app/NumberProcedures.h"
#include "core/app/TDM_DB.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Connects TDMSTAMM to a real TDM_DB through DmDbUmgebung and follows values across that link.
// Opening the parameter table fills the options in the central module, the user name comes back
// from it, and a new customer draws its number from NUMMERNNEU.
class DmDbUmgebungTest : public kh::test::DbEngineTest {};

TEST_P(DmDbUmgebungTest, ParametersAndCustomerNumbersGoThroughTheCentralDataModule)
{
    auto& registry = kh::db::ProcedureRegistry::global();
    // The registry is global and outlives a single test, so the second engine's run finds the
    // procedures already registered.
    if (!registry.contains(QStringLiteral("GET_NUMMER")))
        kh::registerNumberProcedures(registry);
    TDM_DB dm(tempDir());
    dm.DB().open(dbParams());
    dm.Benutzer.name = QStringLiteral("MEIER");
    kh::test::createTables(dm.DB(), {QStringLiteral("PARAMETER"), QStringLiteral("KHBASIS"), QStringLiteral("KUNDEN"),
                                     QStringLiteral("ANSPRECHPARTNER"), QStringLiteral("LIEFERADRESSEN"),
                                     QStringLiteral("NUMMERNNEU")});
    // The range starts at 20000 and nothing has been drawn yet, so the first customer has to get
    // exactly 20000.
    dm.DB().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('K', ' ', 20000, 29999, 0)"));

    DmDbUmgebung env(dm);
    TDMSTAMM stamm(env);
    stamm.Tb_Parameter.Open();
    EXPECT_EQ(dm.Parameter.stOptionen.left(4), QStringLiteral("1001"));
    EXPECT_EQ(stamm.recordDefaultsContext().benutzer, QStringLiteral("MEIER"));

    kh::test::ScriptedPrompts prompts;
    // Any question that comes up while the customer is added is answered with yes.
    prompts.defaultAnswer = PromptYes;
    stamm.TB_Kunden.Open();
    stamm.TB_Kunden.Append();
    EXPECT_EQ(stamm.TB_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 20000);
    stamm.TB_Kunden.Post();
    // General option 1 of the new parameter row: the contact follows.
    EXPECT_EQ(dm.DB().selectValue(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_ADRNR = 20000")).toInt(), 1);
    // Both datasets are closed before the connection they work on.
    stamm.TB_Kunden.Close();
    stamm.Tb_Parameter.Close();
    dm.DB().close();
}

KH_INSTANTIATE_DB_TEST(DmDbUmgebungTest);

} // namespace
