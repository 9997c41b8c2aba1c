// The sales entry's payment command on both engines: a payment equal to the
// open amount is added and settles the invoice, one above it marks the
// document paid with its gross, a cancelled dialog stores nothing, and a
// failing booking leaves neither the payment nor the document's sums.
#include "documentflow/SalesPayment.h"
#include "documentflow/tests/InvoicePaymentFixture.h"

#include "core/app/ProtocolProcedures.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;

namespace {

class SalesPayment : public kh::test::InvoicePaymentDbTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
        openOnInvoice(QStringLiteral("Gemüse Müller"), 100, QDate(2026, 3, 1), {QStringLiteral("PROTOKOLL")});
        kh::setPrompts(&prompts);
    }
    void TearDown() override
    {
        kh::setPrompts(nullptr);
        InvoicePaymentDbTest::TearDown();
    }
    int zahle(double betrag, int antwort = 1)
    {
        return VKZahlung(*op, op->Tb_ZahlungK, op->Tb_BelegK, op->Tb_Kunden, ctx(), [&] {

            op->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(betrag));
            return antwort;
        });
    }
    kh::test::ScriptedPrompts prompts;
};

TEST_P(SalesPayment, PaymentAgainstTheOpenAmount)
{
    const struct
    {
        double betrag;
        double zahlbetrag;
        bool bezahlt;
    } faelle[] = {{40, 40, false}, {100, 100, true}, {150, 100, true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.betrag);
        db().exec(QStringLiteral("DELETE FROM ZAHLUNGEN"));
        db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = 0, BE_OP = 100, BE_ZAHLUNG = ?"), {false});
        op->Tb_BelegK.Refresh();
        ASSERT_TRUE(op->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 7));
        EXPECT_EQ(zahle(fall.betrag), 1);
        EXPECT_NEAR(wert("SELECT BE_ZAHLBETRAG FROM BELEG"), fall.zahlbetrag, 1e-9);
        EXPECT_EQ(bezahlt(), fall.bezahlt);
        EXPECT_NEAR(wert("SELECT SUM(ZA_ZAHLBETRAG) FROM ZAHLUNGEN WHERE ZA_BELEG = 7"), fall.betrag, 1e-9);
    }
    // Settled now: a further payment is refused with the reason.
    EXPECT_EQ(zahle(10), 0);
    EXPECT_TRUE(prompts.texts().contains(QStringLiteral("Beleg bereits ausgeglichen !")));
}

TEST_P(SalesPayment, CancelledDialogOrFailedBookingStoresNothing)
{
    EXPECT_EQ(zahle(100, 2), 2);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM ZAHLUNGEN"), 0);
    EXPECT_FALSE(op->Tb_ZahlungK.isEditing());

    op->Tb_ZahlungK.BeforePost = [](kh::db::DataSet&) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(zahle(100), std::exception);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM ZAHLUNGEN"), 0);
    EXPECT_NEAR(wert("SELECT BE_ZAHLBETRAG FROM BELEG"), 0, 1e-9);
    EXPECT_FALSE(bezahlt());
}

KH_INSTANTIATE_DB_TEST(SalesPayment);

} // namespace
