// The payment dialog offscreen: what "Zahlung buchen" decides, the deduction
// field, the discount hints and a handed-over payment shown read-only.
#include "documentflow/PaymentEntryRules.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_ZahlMaske.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Fixture for the dialog tests: the payments module runs on database tables holding one customer
// and three open documents. Prompts are answered from a script, so no message box waits for a
// click. The test bodies drive the dialog through its widgets and check the module's payment row,
// which both sides share.
class PaymentDialog : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped or failed base set-up leaves dm, prompts and services null; TearDown copes
        // because resetting an empty unique_ptr does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("BELEG"), QStringLiteral("ZAHLUNGEN"),
                                      QStringLiteral("KHBASIS")});
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Gemüse Müller')"));
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('ZA', '1', 'Bar'), ('ZA', '2', 'Scheck')"));
        // Every row shares address 10001, zero paid and deducted sums, a discount rate of 2.6, a
        // goods value of 200 and the rates 1.5 and 2. The hint test counts on these: 1.5 % of 200
        // is 3.00 and 2 % is 4.00.
        const char* sql = "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, BE_FALLDAT, BE_BRUTTO, "
                          "BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_ZAHLUNG, BE_ZBSK1, BE_NETTOWARENWERT, BE_ENTSORGUNG, BE_VERGUETUNG) "
                          "VALUES ('V', ?, ?, 10001, ?, ?, ?, 0, 0, ?, ?, 2.6, 200, 1.5, 2)";
        // Bound in the order type, number, document date, due date, gross, open amount, paid flag.
        // The credit note 3 has a positive gross of 50 but an open amount of -50, which is what
        // the magnitude check needs.
        for (const QVariantList& r : {QVariantList{"R", 1, QDate(2026, 3, 1), QDate(2026, 3, 1), 50.0, 50.0, false},
                                      QVariantList{"R", 2, QDate(2026, 3, 1), QDate(2026, 3, 1), 100.0, 100.0, false},
                                      QVariantList{"G", 3, QDate(2026, 3, 1), QDate(2026, 3, 1), 50.0, -50.0, false}})
            db().exec(QString::fromLatin1(sql), r);
        PaymentModuleServices s;
        s.userRecht = [](int recht) { return recht == 6; };   // may delete payments
        s.context = [] {
            DocumentRulesContext c;
            c.hauswaehrungFaktor = 1;
            return c;
        };
        dm = std::make_unique<TDMOP>(db(), s);
        // Set before the tables are opened, and later than the due date of all three documents, so
        // that none of them is still to fall due.
        dm->setFaelligK(QDate(2026, 12, 31));
        dm->OpenKunden();
        prompts = std::make_unique<ScriptedPrompts>();
        services = std::make_unique<kh::test::RecordingServices>();
    }
    void TearDown() override
    {
        // The module was built on the base class's connection, so it is released before the base
        // tear-down runs.
        services.reset();
        prompts.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }

    // A new payment on document nr, the dialog made for it.
    std::unique_ptr<TFrm_ZahlMaske> maske(qint64 nr)
    {
        // A document that is not found is reported but does not stop the helper; the payment would
        // then be made for whatever record is current. The new row stays unposted in Tb_ZahlungK,
        // so a caller cancels it before asking for the next dialog. The dialog points into dm's
        // datasets and must not outlive dm.
        EXPECT_TRUE(dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), nr));
        dm->NeueZahlung(dm->Tb_ZahlungK, dm->Tb_BelegK, dm->Tb_Kunden);
        auto m = std::make_unique<TFrm_ZahlMaske>(dm->Tb_ZahlungK, &dm->Tb_Kunden, &dm->Tb_BelegK);
        // The dialog is built directly here instead of through BucheZahlung, so the entry mode has
        // to be chosen by hand.
        m->setNurLesen(false);
        return m;
    }
    void set(const char* feld, double wert)
    {
        // Writes into the payment row itself and bypasses the input fields, so a case can set
        // amount and deduction independently of each other.
        dm->Tb_ZahlungK.FieldByName(QString::fromLatin1(feld)).setAsCurrency(Currency::fromDouble(wert));
    }
    double get(const char* feld) { return dm->Tb_ZahlungK.FieldByName(QString::fromLatin1(feld)).asFloat(); }

    std::unique_ptr<TDMOP> dm;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<kh::test::RecordingServices> services;
};

TEST_P(PaymentDialog, BookingChecksTheAmountAgainstTheOpenAmountByMagnitude)
{
    // One press of the booking button: the amounts entered, the scripted answer, and what must
    // come of it. A result of 1 means booked, 2 means given up.
    struct Case
    {
        const char* name;
        qint64 beleg;
        double zahl, abzug;
        int antwort;       // to the over-payment question
        int ergebnis;      // 0: the dialog stays open
        QStringList texte;
    };
    const QString ueber = QStringLiteral("Zahlbetrag größer als OP - Weiter ?");
    // On the open amount of 50, 50 + 5 = 55 asks, while 45 + 5 = 50 is exactly covered and does
    // not. For the credit note -60 asks although it is less than -50, because 60 is compared with
    // 50.
    const Case cases[] = {
        {"amount and deduction above the open amount", 1, 50, 5, PromptNo, 2, {ueber}},
        {"... confirmed", 1, 50, 5, PromptYes, 1, {ueber}},
        {"amount and deduction make the open amount", 1, 45, 5, PromptYes, 1, {}},
        {"no amount", 1, 0, 0, PromptYes, 0, {"Zahlbetrag = 0 !"}},
        {"credit note in full", 3, -50, 0, PromptYes, 1, {}},
        {"credit note over", 3, -60, 0, PromptNo, 2, {ueber}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        // An answer is scripted even where no question is expected; the comparison of the shown
        // texts below is what catches an unwanted question. Both lists are set anew so that
        // nothing carries over from the previous case.
        prompts->answers = {c.antwort};
        auto m = maske(c.beleg);
        set("ZA_ZAHLBETRAG", c.zahl);
        set("ZA_SKBETRAG", c.abzug);
        // The handler is called directly and no event loop runs, so the result can be read at once
        // and is still 0 when the handler refused to close the dialog.
        m->Bt_BuchenClick();
        EXPECT_EQ(m->result(), c.ergebnis);
        EXPECT_EQ(prompts->texts(), c.texte);
        // Leaves the dataset without a pending row, which the next round's new payment starts
        // from.
        dm->Tb_ZahlungK.Cancel();
    }
}

TEST_P(PaymentDialog, DeductionFieldSetsTheAmountAndHintsUseTheExactRate)
{
    auto m = maske(2);
    // The focus check below needs an active window, since Qt reports no focus widget without one.
    kh::test::showActive(m.get());
    auto* sk = m->findChild<QLineEdit*>(QStringLiteral("DBE_SKBETRAG"));
    auto* box = m->skontoBox();
    ASSERT_TRUE(sk && box);
    // The deduction can be typed only after the switch has been ticked.
    EXPECT_FALSE(sk->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), box);   // focus starts on the deduction switch
    // 2.6 % of 100 with the exact rate; disposal 1.5 % and refund 2 % of 200.
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("CE_SK1betrag"))->text(), QStringLiteral("2,60"));
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("CE_ENTS"))->text(), QStringLiteral("3,00"));
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("CE_RV"))->text(), QStringLiteral("4,00"));
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("CE_SUM"))->text(), QStringLiteral("7,00"));
    // The whole dialog, title bar included, fits a screen 1000 pixels high.
    EXPECT_LE(m->sizeHint().height(), 900);
    // The computed amounts are captioned for the clerk, not by their control names.
    for (QLabel* l : m->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().startsWith(QLatin1String("CE_"))) << l->text().toStdString();
    // The document's amounts to the cent.
    for (auto [feld, text] : {std::pair{"BE_OP", "100,00"}, {"BE_BRUTTO", "100,00"}, {"BE_ZAHLBETRAG", "0,00"},
                              {"BE_NETTOWARENWERT", "200,00"}}) {
        // The line edits carry the name of their database column as object name, which is how they
        // are found here.
        auto* e = m->findChild<QLineEdit*>(QString::fromLatin1(feld));
        ASSERT_NE(e, nullptr) << feld;
        EXPECT_EQ(e->text(), QString::fromLatin1(text)) << feld;
    }

    // Space toggles the check box as a user would, so the dialog's own reaction to the switch is
    // what enables the field.
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(sk->isEnabled());
    sk->setFocus();
    // With the old text selected, the typed digit replaces it; otherwise the 2 would be added to
    // what is already there.
    sk->selectAll();
    QTest::keyClicks(sk, QStringLiteral("2"));
    QTest::keyClick(sk, Qt::Key_Return);   // Enter leaves the field
    // Leaving the field stores the deduction and derives the amount from the open sum: 100 - 2 =
    // 98.
    EXPECT_DOUBLE_EQ(get("ZA_SKBETRAG"), 2);
    EXPECT_DOUBLE_EQ(get("ZA_ZAHLBETRAG"), 98);
    // The hint stays on the open amount.
    EXPECT_EQ(m->findChild<QLabel*>(QStringLiteral("CE_SK1betrag"))->text(), QStringLiteral("2,60"));
    // Unticking takes everything back: the flag is cleared, the deduction returns to 0 and the
    // field is locked again.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_SKONTO")).asBoolean());
    EXPECT_FALSE(sk->isEnabled());
    EXPECT_DOUBLE_EQ(get("ZA_SKBETRAG"), 0);
    // The next dialog enters its payment in the same dataset, so this row has to go first.
    dm->Tb_ZahlungK.Cancel();

    // A credit note takes no deduction.
    auto g = maske(3);
    EXPECT_FALSE(g->skontoBox()->isEnabled());
    dm->Tb_ZahlungK.Cancel();
}

TEST_P(PaymentDialog, HandedOverAndListedPaymentsOpenReadOnly)
{
    ASSERT_TRUE(dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 2));
    dm->NeueZahlung(dm->Tb_ZahlungK, dm->Tb_BelegK, dm->Tb_Kunden);
    // The flag marks the payment as handed over. It is posted directly, so the dialog below meets
    // a stored row and not a fresh entry.
    dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_KASSE")).setValue(true);
    dm->Tb_ZahlungK.Post();
    bool sawDialog = false;
    // BucheZahlung blocks in the modal dialog, so the checks are queued beforehand and run inside
    // the dialog's event loop. The click on BB_Cancel at the end is what lets the call return. An
    // ASSERT leaves just the lambda, hence sawDialog as proof that the body was reached.
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<TFrm_ZahlMaske*>(QApplication::activeModalWidget());
        ASSERT_TRUE(m);
        sawDialog = true;
        EXPECT_FALSE(m->zahlblock()->isEnabled());
        EXPECT_FALSE(m->buchenButton()->isEnabled());
        m->findChild<QPushButton*>(QStringLiteral("BB_Cancel"))->click();
    });
    // The result 2 comes from the cancel click. The document dataset may be null, in which case
    // the dialog opens for the payment alone.
    EXPECT_EQ(BucheZahlung(false, QStringLiteral("Kundenzahlung"), dm->Tb_ZahlungK, &dm->Tb_Kunden, nullptr), 2);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("Zahlung bereits übergeben")}));

    // Shown read-only from the payments list: no booking, the navigator for corrections.
    prompts->shown.clear();
    // The flag is cleared again so that the read-only state below can come just from the first
    // argument of BucheZahlung.
    dm->Tb_ZahlungK.Edit();
    dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_KASSE")).setValue(false);
    dm->Tb_ZahlungK.Post();
    sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<TFrm_ZahlMaske*>(QApplication::activeModalWidget());
        ASSERT_TRUE(m);
        sawDialog = true;
        // Unlike the handed-over payment, which disables the whole payment block, the listed one
        // keeps the block enabled and disables Panel3.
        EXPECT_TRUE(m->zahlblock()->isEnabled());
        EXPECT_FALSE(m->findChild<QWidget*>(QStringLiteral("Panel3"))->isEnabled());
        EXPECT_FALSE(m->buchenButton()->isEnabled());
        EXPECT_TRUE(m->findChild<QWidget*>(QStringLiteral("Navigator"))->isVisible());
        m->findChild<QPushButton*>(QStringLiteral("BB_Cancel"))->click();
    });
    EXPECT_EQ(BucheZahlung(true, QStringLiteral("Kundenzahlung"), dm->Tb_ZahlungK, &dm->Tb_Kunden, nullptr), 2);
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(prompts->shown.isEmpty());
}

TEST_P(PaymentDialog, CashBookAndTransferredPaymentsOpenReadOnlyAndAskBeforeDeleting)
{
    // Either flag on its own must lock the payment, so each round sets one of them on a new
    // payment of the same document.
    for (const char* flag : {"ZA_KASSE", "ZA_DTAUSOK"}) {
        SCOPED_TRACE(flag);
        prompts->shown.clear();
        ASSERT_TRUE(dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 2));
        dm->NeueZahlung(dm->Tb_ZahlungK, dm->Tb_BelegK, dm->Tb_Kunden);
        set("ZA_ZAHLBETRAG", 30);
        dm->Tb_ZahlungK.FieldByName(QString::fromLatin1(flag)).setValue(true);
        dm->Tb_ZahlungK.Post();
        // Kept as the key for finding this payment again, because the first round's payment stays
        // in the table.
        const qint64 nr = dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_LFDNR")).asInteger();

        bool sawDialog = false;
        QTimer::singleShot(0, [&] {
            auto* m = qobject_cast<TFrm_ZahlMaske*>(QApplication::activeModalWidget());
            ASSERT_TRUE(m);
            sawDialog = true;
            // The message came before the dialog.
            EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("Zahlung bereits übergeben")}));
            EXPECT_FALSE(m->zahlblock()->isEnabled());
            EXPECT_FALSE(m->buchenButton()->isEnabled());
            m->findChild<QPushButton*>(QStringLiteral("BB_Cancel"))->click();
        });
        EXPECT_EQ(BucheZahlung(false, QStringLiteral("Kundenzahlung"), dm->Tb_ZahlungK, &dm->Tb_Kunden, &dm->Tb_BelegK), 2);
        EXPECT_TRUE(sawDialog);
        // Looking at a locked payment must not leave the dataset in an edit state.
        EXPECT_EQ(dm->Tb_ZahlungK.State(), kh::db::DataSetState::Browse);

        // Deleting asks first; No keeps the payment.
        prompts->shown.clear();
        prompts->answers = {PromptNo};
        // The fixture grants right 6, so the deletion gets as far as the question and the scripted
        // No is what stops it.
        ASSERT_TRUE(dm->Tb_ZahlungK.Locate(QStringLiteral("ZA_LFDNR"), nr));
        EXPECT_FALSE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
        EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("Zahlung bereits verbucht! - trotzdem löschen?")}));
        // Counted in the database, so a row that had merely stayed visible in the dataset would
        // not pass.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_LFDNR = ?"), {nr}).toInt(), 1);
    }
}

TEST(PaymentEntryRules, DiscountHintsUseTheExactRate)
{
    // For example 2.5 % of 99.99 is 2.49975 and becomes 2.50, and 3 % of 0.50 is 0.015 and becomes
    // 0.02. With 10.7 % of 2.85 the exact 0.30495 gives 0.30, while a detour over 0.3050 would
    // round up to 0.31. A negative amount keeps its sign.
    const struct { double satz; double betrag; double hinweis; } cases[] = {
        {2.6, 100, 2.60}, {3, 100, 3.00}, {2.5, 99.99, 2.50}, {2.6, -100, -2.60}, {0, 100, 0},
        // 0.00495 and 0.30495: rounded once to cents, never first to four decimals
        {0.5, 0.99, 0.00}, {10.7, 2.85, 0.30}, {3, 0.50, 0.02},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rabattBetrag(c.satz, Currency::fromDouble(c.betrag)), Currency::fromDouble(c.hinweis)) << c.satz << " " << c.betrag;
}

KH_INSTANTIATE_DB_TEST(PaymentDialog);

} // namespace
