// The payment that ends a cash sale's entry on both engines: the row carries
// the amount and the amount given, the document is paid in the same
// transaction, and a failing booking leaves neither.
#include "documentflow/SalesPayment.h"
#include "documentflow/tests/InvoicePaymentFixture.h"

#include "core/base/Currency.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;

namespace {

class CashSalePayment : public kh::test::InvoicePaymentDbTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        barverkauf = true;
        openOnInvoice(QStringLiteral("Barkunde"), 42.8, QDate(2026, 3, 15));
    }
    void bar(double betrag, double gegeben)
    {
        VKBarZahlung(*op, op->Tb_ZahlungK, op->Tb_BelegK, op->Tb_Kunden, Currency::fromDouble(betrag),
                     Currency::fromDouble(gegeben), ctx());
    }
};

TEST_P(CashSalePayment, TheGrossIsPaidWithTheAmountGivenAndTheDocumentIsSettled)
{
    bar(42.8, 50);
    EXPECT_NEAR(wert("SELECT ZA_ZAHLBETRAG FROM ZAHLUNGEN WHERE ZA_BELEG = 7"), 42.8, 1e-9);
    EXPECT_NEAR(wert("SELECT ZA_GEGEBEN FROM ZAHLUNGEN WHERE ZA_BELEG = 7"), 50, 1e-9);
    EXPECT_NEAR(wert("SELECT BE_ZAHLBETRAG FROM BELEG"), 42.8, 1e-9);
    EXPECT_TRUE(bezahlt());
    EXPECT_FALSE(op->Tb_ZahlungK.isEditing());
}

TEST_P(CashSalePayment, AFailedBookingStoresNeitherRowNorPaidState)
{
    op->Tb_ZahlungK.BeforePost = [](kh::db::DataSet&) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(bar(42.8, 0), std::exception);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM ZAHLUNGEN"), 0);
    EXPECT_NEAR(wert("SELECT BE_ZAHLBETRAG FROM BELEG"), 0, 1e-9);
    EXPECT_FALSE(bezahlt());
    EXPECT_FALSE(op->Tb_ZahlungK.isEditing());
}

KH_INSTANTIATE_DB_TEST(CashSalePayment);

} // namespace
