// A quantity edited on the deposit page of the customer or supplier window
// goes through the deposit view of the master-data module; its post keeps the
// stored balance in step (carried-over balance plus the year's quantity).
#include "documents/StockRules.h"
#include "documents/tests/BookingsFixture.h"
#include "documents/tests/MasterDataEnv.h"

#include "masterdata/TDMSTAMM.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

class DepositPageBalance : public kh::test::BookingsDbTest
{
};

// Edits the quantity through the module's deposit view, once for a customer and once for a
// supplier, and reads the balance straight from the database. The test never writes AA_BESTAND
// after the insert, so a changed value has to come from the post.
TEST_P(DepositPageBalance, EditedQuantityRecomputesTheBalanceForCustomersAndSuppliers)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10005, 'Müller')"));
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_SUCHNAME) VALUES (70001, 'Hof', 'HOF')"));
    // Stored in step at the start: 5 carried over, nothing moved, balance 5.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_ADRNR, AA_HARTNR, AA_TYP, AA_ART, AA_VORJAHR, AA_VKMENGE, "
                             "AA_EKMENGE, AA_BESTAND) VALUES (10005, '4', 'K', 'P', 5, 0, 0, 5)"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_ADRNR, AA_HARTNR, AA_TYP, AA_ART, AA_VORJAHR, AA_VKMENGE, "
                             "AA_EKMENGE, AA_BESTAND) VALUES (70001, '4', 'L', 'P', -2, 0, 0, -2)"));
    test::MasterDataEnv env(db());
    TDMSTAMM stamm(env);
    // Wired before the views are opened and posted, so that the stock rules are in place for both
    // edits.
    wireStockRules(stamm);

    stamm.TB_Kunden.Open();
    stamm.Qy_KDPfand.Open();
    // Without a row there would be nothing to edit, so the test stops here.
    ASSERT_FALSE(stamm.Qy_KDPfand.IsEmpty());
    stamm.Qy_KDPfand.Edit();
    stamm.Qy_KDPfand.FieldByName(QStringLiteral("AA_VKMENGE")).setValue(12.0);
    stamm.Qy_KDPfand.Post();
    // 5 carried over + 12 = 17.
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_ADRNR = 10005")).toDouble(), 17.0);

    stamm.TB_Liefer.Open();
    stamm.Qy_LIPfand.Open();
    ASSERT_FALSE(stamm.Qy_LIPfand.IsEmpty());
    stamm.Qy_LIPfand.Edit();
    // The supplier's quantity is in the purchase column. The carried-over balance is negative
    // here: -2 + 7 = 5.
    stamm.Qy_LIPfand.FieldByName(QStringLiteral("AA_EKMENGE")).setValue(7.0);
    stamm.Qy_LIPfand.Post();
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_ADRNR = 70001")).toDouble(), 5.0);
}

} // namespace

KH_INSTANTIATE_DB_TEST(DepositPageBalance);
