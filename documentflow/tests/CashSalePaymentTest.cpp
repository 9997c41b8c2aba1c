// The payment that ends a cash sale's entry on both engines: the row carries
// the amount and the amount given, the document is paid in the same
// transaction, and a failing booking leaves neither.
#include "documentflow/SalesPayment.h"
#include "documentflow/TDMOP.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;

namespace {

class CashSalePayment : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("ZAHLUNGEN"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG")});
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Barkunde')"));
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_GDI, "
                                 "BE_WAEHRKZ, BE_WAEHRFAKT) "
                                 "VALUES ('V', 'R', 7, 10001, 'Barkunde', ?, ?, 42.8, 0, 0, 42.8, 42.8, ?, ?, 1, 1)"),
                  {QDate(2026, 3, 15), QDate(2026, 3, 15), false, false});
        PaymentModuleServices s;
        s.context = [this] { return ctx(); };
        s.defaults = [] {
            RecordDefaultsContext d;
            d.benutzer = QStringLiteral("MEIER");
            d.heute = QDate(2026, 3, 15);
            return d;
        };
        op = std::make_unique<TDMOP>(db(), s);
        op->setFaelligK(QDate(2026, 12, 31));
        op->OpenKunden();
        ASSERT_TRUE(op->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 7));
    }
    void TearDown() override
    {
        op.reset();
        DbEngineTest::TearDown();
    }
    DocumentRulesContext ctx() const
    {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.vkOptionen = QString(80, u'0');
        c.ekOptionen = QString(80, u'0');
        c.stOptionen = QString(80, u'0');
        c.benutzer = QStringLiteral("MEIER");
        c.richtung = u'V';
        c.belegArt = u'R';
        c.barverkauf = true;
        return c;
    }
    void bar(double betrag, double gegeben)
    {
        VKBarZahlung(*op, op->Tb_ZahlungK, op->Tb_BelegK, op->Tb_Kunden, Currency::fromDouble(betrag),
                     Currency::fromDouble(gegeben), ctx());
    }
    double wert(const char* sql)
    {
        kh::db::Rows r = db().select(QLatin1String(sql));
        return r.next() ? Currency::fromVariant(r.value(0)).toDouble() : -1;
    }
    bool bezahlt() { return db().selectValue(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG")).toBool(); }

    std::unique_ptr<TDMOP> op;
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
