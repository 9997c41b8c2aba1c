// Two processes book payments on one invoice at the same time through the
// payments module: every payment counts, and the invoice ends paid.
#include "documentflow/TDMOP.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

constexpr int Processes = 2;
// Two processes with 50 payments of one euro make exactly the gross of 100. Changing either
// constant means changing the invoice amount and the expected sums too.
constexpr int PaymentsEach = 50;

// Adds nothing to the base fixture; it gives the suite its own name for the instantiation at the
// end.
class PaymentsConcurrency : public test::DbEngineTest
{
};

TEST_P(PaymentsConcurrency, TwoProcessesPayingOneInvoiceBothCount)
{
    test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("BELEG"), QStringLiteral("ZAHLUNGEN")});
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Gemüse Müller')"));
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, BE_FALLDAT, "
                             "BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_WAEHRKZ, BE_WAEHRFAKT) "
                             "VALUES ('V', 'R', 4711, 10001, ?, ?, 100, 0, 0, 100, 100, ?, 1, 1)"),
              {QDate(2026, 3, 1), QDate(2026, 3, 1), false});
    // Each child runs the disabled test below in its own process, with the connection settings of
    // this test's database handed over.
    const std::vector<test::ChildResult> children =
        test::runChildTests("PaymentsChild.DISABLED_PayOneEuroFiftyTimes", Processes, test::childDbSettings(dbParams()), 300000);
    for (const test::ChildResult& child : children)
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    // The row count shows that no payment got lost. The sums on the invoice show that no process
    // overwrote what the other had added, which a correct row count alone would not reveal.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), Processes * PaymentsEach);
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4711"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(Currency::fromVariant(r.value(0)), Currency::fromDouble(100));
    EXPECT_TRUE(Currency::fromVariant(r.value(1)).isZero());
    EXPECT_TRUE(r.value(2).toBool());
}

TEST(PaymentsChild, DISABLED_PayOneEuroFiftyTimes)
{
    // The test has no database of its own, so it does nothing when disabled tests are run outside
    // a parent.
    if (!test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection db;
    db.open(test::childDbParams());
    PaymentModuleServices s;
    s.context = [] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        return c;
    };
    TDMOP dm(db, s);
    dm.setFaelligK(QDate(2026, 12, 31));
    dm.OpenKunden();
    // One positioning is enough, because the loop moves just the document list and the payments.
    ASSERT_TRUE(dm.Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), 10001));
    for (int i = 0; i < PaymentsEach; ++i) {
        // The list was read before the other process paid: the booking reads the invoice again.
        ASSERT_TRUE(dm.Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 4711));
        dm.NeueZahlung(dm.Tb_ZahlungK, dm.Tb_BelegK, dm.Tb_Kunden);
        // A new payment proposes the whole open amount, so it is cut down to one euro here.
        dm.Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(1));
        dm.ZahlungBuchen(dm.Tb_ZahlungK, dm.Tb_BelegK);
    }
}

KH_INSTANTIATE_DB_TEST(PaymentsConcurrency);

} // namespace
