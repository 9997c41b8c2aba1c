// The sales entry's payment command on both engines: a payment equal to the
// open amount is added and settles the invoice, one above it marks the
// document paid with its gross, a cancelled dialog stores nothing, and a
// failing booking leaves neither the payment nor the document's sums.
#include "documentflow/SalesPayment.h"
#include "documentflow/TDMOP.h"

#include "core/app/ProtocolProcedures.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;

namespace {

class SalesPayment : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("ZAHLUNGEN"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG"),
                                      QStringLiteral("PROTOKOLL")});
        kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Gemüse Müller')"));
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_GDI, "
                                 "BE_WAEHRKZ, BE_WAEHRFAKT) "
                                 "VALUES ('V', 'R', 7, 10001, 'Gemüse Müller', ?, ?, 100, 0, 0, 100, 100, ?, ?, 1, 1)"),
                  {QDate(2026, 3, 1), QDate(2026, 3, 15), false, false});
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
        kh::setPrompts(&prompts);
    }
    void TearDown() override
    {
        kh::setPrompts(nullptr);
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
        return c;
    }
    int zahle(double betrag, int antwort = 1)
    {
        return VKZahlung(*op, op->Tb_ZahlungK, op->Tb_BelegK, op->Tb_Kunden, ctx(), [&] {

            op->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(betrag));
            return antwort;
        });
    }
    double wert(const char* sql)
    {
        kh::db::Rows r = db().select(QLatin1String(sql));
        return r.next() ? Currency::fromVariant(r.value(0)).toDouble() : -1;
    }
    bool bezahlt() { return db().selectValue(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG")).toBool(); }

    kh::test::ScriptedPrompts prompts;
    std::unique_ptr<TDMOP> op;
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
