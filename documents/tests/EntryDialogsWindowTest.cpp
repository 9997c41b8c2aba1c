// The document entry dialogs on the offscreen platform, worked as a clerk
// would, on a line table of each engine: the price-kind calculator, the cash
// dialog, the header percentages, the line calculation and the line
// information with its question on closing.
#include "documents/tests/DocumentsFixture.h"
#include "documents/tests/SalesModuleFixture.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/TFrm_BelegPosInfo.h"
#include "documents/ui/TFrm_Kalkulation.h"
#include "documents/ui/TFrm_Rabatte.h"
#include "documents/ui/TFrm_ZahlKasse.h"
#include "documents/ui/Tfrm_MEKalk.h"

#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::db::DataSet;
using kh::db::DataSetState;
using kh::test::AnswerNo;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

// Focus moves and leaving a field need the dialog to be the active window,
// which a loaded machine does not always make it by itself.
void aktiv(QWidget& w)
{
    // The short wait lets Qt deliver the activation before the caller moves the focus.
    QApplication::setActiveWindow(&w);
    QTest::qWait(1);
}

// Waits until the queued focus move of Enter has run.
void warteAufFokus(QWidget* weg)
{
    // Gives up after 200 rounds of 5 ms, about a second. If the focus never leaves the widget, the
    // caller's next expectation fails instead of the test hanging.
    for (int i = 0; i < 200 && QApplication::focusWidget() == weg; ++i)
        QTest::qWait(5);
}

// The tests look at a line from two sides: through the dataset handed to the dialog, which may
// hold unposted values, and through stored, which asks the database itself. A value counts as
// saved when the second one shows it.
class EntryDialogs : public kh::test::DocumentsDbTest
{
protected:
    // Line 1 of purchase delivery note 1: 3 colli of 12 kg, 24.00 per colli
    // (purchase 18.00), stock-effective as given.
    DataSet& line(const QString& posart = QStringLiteral("A"), int preisart = 0, bool lager = false)
    {
        // The quantity starts at 3, the colli count, so a result of 36 proves that the calculator
        // rewrote it. Purchase price and St/kg are filled because the calculator converts both
        // prices with the same factor.
        db().exec("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                  "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_PREISART, "
                  "BP_EINZELPREIS, BP_EKPREIS, BP_HERKUNFT, BP_LAGER, BP_LAGFAKT) "
                  "VALUES ('E', 'L', 1, 1, ?, 'A1', 'Äpfel', 10001, 3, 12, 3, ?, 24, 18, 'Spanien', ?, 1)",
                  {posart, preisart, lager});
        kh::db::Table& t = open(QStringLiteral("BELEGPOS"));
        // The row came in by SQL and not through this table, so the table is placed on it before a
        // dialog reads the current line.
        t.First();
        return t;
    }
    // Reads past the dataset, so edits that were not posted do not show. The column name is put
    // straight into the statement and has to be a literal from the test.
    QVariant stored(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_POSNR = 1").arg(QLatin1String(column)));
    }
    // Gives the stored amount with four places, 24 as "24.0000", which is the form the
    // expectations use.
    std::string storedMoney(const char* column)
    {
        return Currency::fromVariant(stored(column)).toPlainString().toStdString();
    }
    // Reads the field as the dataset holds it at the moment, including a value that is not posted
    // yet.
    static std::string money(const kh::db::Field& f) { return f.asCurrency().toPlainString().toStdString(); }
};

// --- price-kind calculator -----------------------------------------------------------------

TEST_P(EntryDialogs, ColliLineBecomesKgOrPieces)
{
    // To kg with the line's own St/kg: 24 / 12 = 2, 18 / 12 = 1.5 and 3 x 12 = 36. To pieces with
    // 10 typed: 24 / 10 = 2.4, 18 / 10 = 1.8 and 3 x 10 = 30, and the typed St/kg is stored with
    // the line.
    struct Case
    {
        int ziel;              // row in the target list
        const char* stKg;      // typed, or nullptr to keep the line's 12
        const char* preis;
        const char* ek;
        double menge;
        double stKgStored;
        int preisart;
    };
    const Case cases[] = {
        {0, nullptr, "2.0000", "1.5000", 36, 12, 1},
        {1, "10", "2.4000", "1.8000", 30, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ziel);
        // Each pass needs the untouched colli line again; a leftover line with number 1 would also
        // make the lookup in stored ambiguous.
        db().exec("DELETE FROM BELEGPOS");
        DataSet& bp = line();
        QStringList ziele;
        QString caption;
        // The steps are armed before MEKalkulator is called, because that call returns when the
        // dialog has closed. What is to be checked later is copied into locals, as the dialog no
        // longer exists by then.
        whenShown<Tfrm_MEKalk>([&](Tfrm_MEKalk& w) {
            for (int i = 0; i < w.LB_Ziel->count(); ++i)
                ziele << w.LB_Ziel->item(i)->text();
            caption = w.LA_Preis->text();
            EXPECT_EQ(w.LB_Ziel->currentRow(), 0);
            w.LB_Ziel->setCurrentRow(c.ziel);
            // Without a typed value the dialog has to work with the St/kg it took from the line.
            if (c.stKg) {
                aktiv(w);
                w.ED_StKg->setFocus();
                w.ED_StKg->selectAll();
                typeText(w.ED_StKg, QLatin1String(c.stKg));
                // Return leaves the field, and the fields below show the new result afterwards.
                // The focus move is queued, hence the wait before reading them.
                QTest::keyClick(w.ED_StKg, Qt::Key_Return);
                warteAufFokus(w.ED_StKg);
                EXPECT_EQ(w.ED_Menge->text(), "30");
                // Shown with a decimal comma and two places, while the line stores four.
                EXPECT_EQ(w.ED_Preis->text(), "2,40");
            }
            w.BB_Uebernehmen->click();
        });
        EXPECT_EQ(MEKalkulator(bp), EntryDialogOk);
        EXPECT_EQ(ziele, (QStringList{"kg", "stück"}));
        EXPECT_EQ(caption, "Kolli-Preis");
        // The line was in browse state when the calculator got it, so the calculator posts it
        // itself. Compare the inserted line in the next test.
        EXPECT_EQ(bp.State(), DataSetState::Browse);
        EXPECT_EQ(storedMoney("BP_EINZELPREIS"), c.preis);
        EXPECT_EQ(storedMoney("BP_EKPREIS"), c.ek);
        EXPECT_DOUBLE_EQ(stored("BP_MENGE").toDouble(), c.menge);
        EXPECT_DOUBLE_EQ(stored("BP_ST_KG").toDouble(), c.stKgStored);
        EXPECT_EQ(stored("BP_PREISART").toInt(), c.preisart);
        // A plain conversion neither asks nor warns.
        EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(" | ").toStdString();
    }
}

// Works on the appended line, not on the stored one: 2 x 5 = 10, 1.5 x 5 = 7.5 and 4 x 5 = 20. The
// calculator writes these into the fields of a line that is still being inserted and leaves the
// state alone.
TEST_P(EntryDialogs, KgLineBecomesColliAndInsertedLineStaysForTheGrid)
{
    DataSet& bp = line(QStringLiteral("A"), 1);
    bp.Append();
    // BP_MENGE is left out on purpose of the check below: the 20 found there can come from the
    // calculator alone.
    for (const auto& [feld, wert] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "L"}, {"BP_BELEGNUMMER", 1}, {"BP_POSNR", 2},
             {"BP_POSART", "A"}, {"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 5}, {"BP_PREISART", 1},
             {"BP_EINZELPREIS", 2}, {"BP_EKPREIS", 1.5}})
        bp.FieldByName(QLatin1String(feld)).setValue(wert);
    QString caption;
    whenShown<Tfrm_MEKalk>([&](Tfrm_MEKalk& w) {
        caption = w.LA_Preis->text();
        // A unit price has Kolli as its single target, so the preselected row is enough and no
        // choice is made.
        EXPECT_EQ(w.LB_Ziel->count(), 1);
        w.BB_Uebernehmen->click();
    });
    EXPECT_EQ(MEKalkulator(bp), EntryDialogOk);
    EXPECT_EQ(caption, "Stck/Kg-Preis");
    // Not posted: the grid that inserted the line posts it.
    EXPECT_EQ(bp.State(), DataSetState::Insert);
    EXPECT_EQ(money(bp.FieldByName("BP_EINZELPREIS")), "10.0000");
    EXPECT_EQ(money(bp.FieldByName("BP_EKPREIS")), "7.5000");
    EXPECT_DOUBLE_EQ(bp.FieldByName("BP_MENGE").asFloat(), 20);
    EXPECT_EQ(bp.FieldByName("BP_PREISART").asInteger(), 0);
    // Drops the inserted line, which nobody posts here.
    bp.Cancel();
}

// Lines of the kinds P, T and U are turned away with 0, a result different from both OK and
// Cancel, and the dialog is never shown.
TEST_P(EntryDialogs, CalculatorOpensOnlyOnArticleLines)
{
    for (const char* art : {"P", "T", "U"}) {
        db().exec("DELETE FROM BELEGPOS");
        DataSet& bp = line(QLatin1String(art));
        bool gezeigt = false;
        // If the dialog did open, reject would close it again, so that the test fails instead of
        // waiting in it.
        QPointer<QTimer> t = whenShown<Tfrm_MEKalk>([&](Tfrm_MEKalk& w) {
            gezeigt = true;
            w.reject();
        });
        EXPECT_EQ(MEKalkulator(bp), 0) << art;
        // Leaves the armed steps time to find a dialog before the flag is read.
        QTest::qWait(30);
        EXPECT_FALSE(gezeigt) << art;
        // The steps still wait for a dialog and refer to gezeigt of this pass, so they have to go
        // before the next pass. The QPointer is null if the timer is already gone, and deleting
        // null does nothing.
        delete t.data();
        EXPECT_EQ(stored("BP_PREISART").toInt(), 0);
    }
}

// The refusal happens on accepting, with a message, and keeps the dialog open so that the clerk
// can correct the value. Cancelling afterwards must leave both the dataset and the stored row at
// 24.00, kind 0 and St/kg 12.
TEST_P(EntryDialogs, CalculatorRefusesStKgZeroOnColliPriceAndAbortTouchesNothing)
{
    DataSet& bp = line();
    bool nochOffen = false;
    whenShown<Tfrm_MEKalk>([&](Tfrm_MEKalk& w) {
        w.ED_StKg->setFocus();
        w.ED_StKg->selectAll();
        typeText(w.ED_StKg, QStringLiteral("0"));
        w.BB_Uebernehmen->click();
        // Read between the two clicks: afterwards the dialog is closed in either case.
        nochOffen = w.isVisible();
        w.BB_Abbruch->click();
    });
    EXPECT_EQ(MEKalkulator(bp), EntryDialogCancel);
    EXPECT_TRUE(nochOffen);
    EXPECT_TRUE(prompts.texts.contains("St/kg darf nicht 0 sein !")) << prompts.texts.join(" | ").toStdString();
    EXPECT_EQ(bp.State(), DataSetState::Browse);
    EXPECT_EQ(money(bp.FieldByName("BP_EINZELPREIS")), "24.0000");
    EXPECT_EQ(stored("BP_PREISART").toInt(), 0);
    EXPECT_DOUBLE_EQ(stored("BP_ST_KG").toDouble(), 12);
}

// A failure while posting is reported once and keeps the dialog open. Cancelling then has to undo
// the values already written into the line, so that the dataset is back in browse state with the
// old price and kind.
TEST_P(EntryDialogs, RefusedPostLeavesTheLineAsStored)
{
    DataSet& bp = line();
    // Stands in for a post that the database refuses, at a point where the new values are already
    // in the fields.
    bp.BeforePost = [](DataSet&) { throw std::runtime_error("Datensatz gesperrt"); };
    QStringList fehler;
    // The handler refers to the local list, so it is taken out again right after the call.
    kh::uiServices().reportError = [&](const QString& message, const QString&) { fehler << message; };
    bool nochOffen = false;
    whenShown<Tfrm_MEKalk>([&](Tfrm_MEKalk& w) {
        w.BB_Uebernehmen->click();
        nochOffen = w.isVisible();
        w.BB_Abbruch->click();
    });
    EXPECT_EQ(MEKalkulator(bp), EntryDialogCancel);
    kh::uiServices().reportError = nullptr;
    // Without this the table would go on refusing every later post.
    bp.BeforePost = nullptr;
    EXPECT_TRUE(nochOffen);
    EXPECT_EQ(fehler.size(), 1);
    EXPECT_EQ(bp.State(), DataSetState::Browse);
    EXPECT_EQ(money(bp.FieldByName("BP_EINZELPREIS")), "24.0000");
    EXPECT_EQ(bp.FieldByName("BP_PREISART").asInteger(), 0);
}

// --- cash dialog -------------------------------------------------------------------------------

TEST_P(EntryDialogs, KasseOkOnlyWithoutNegativeChangeAbortGivesZero)
{
    // One pass ends with OK and hands back the 20 given, the other with Abbruch and hands back 0,
    // although the same 20 was in the field.
    struct Case
    {
        bool abbrechen;
        int ergebnis;
        const char* gegeben;
    };
    for (const Case& c : {Case{false, EntryDialogOk, "20.0000"}, Case{true, EntryDialogCancel, "0.0000"}}) {
        QStringList schritte;
        whenShown<TFrm_ZahlKasse>([&](TFrm_ZahlKasse& w) {
            // Nothing given yet counts as 0, which is 10.50 short, so OK starts disabled.
            schritte << w.ED_Zahlbetrag->text() + "|" + (w.BB_OK->isEnabled() ? "ok" : "-");
            typeText(w.ED_Gegeben, QStringLiteral("10"));
            schritte << w.ED_Zurueck->text() + "|" + (w.BB_OK->isEnabled() ? "ok" : "-");
            // Typing continues the text in the field, 10 becoming 10,50. That is exactly the
            // amount due, and change of zero enables OK.
            typeText(w.ED_Gegeben, QStringLiteral(",50"));
            schritte << w.ED_Zurueck->text() + "|" + (w.BB_OK->isEnabled() ? "ok" : "-");
            // Cleared first, as the next text would otherwise be appended to 10,50.
            w.ED_Gegeben->clear();
            typeText(w.ED_Gegeben, QStringLiteral("20"));
            schritte << w.ED_Zurueck->text() + "|" + (w.BB_OK->isEnabled() ? "ok" : "-");
            (c.abbrechen ? w.BB_Abbruch : w.BB_OK)->click();
        });
        // A start value that no case expects: the dialog has to overwrite it on OK and on abort.
        Currency gegeben = Currency::fromInt(99);
        // Raw amounts count ten-thousandths, so 105000 is 10.50.
        EXPECT_EQ(ShowKasse(Currency::fromRaw(105000), gegeben), c.ergebnis);
        EXPECT_EQ(gegeben.toPlainString(), c.gegeben);
        EXPECT_EQ(schritte, (QStringList{"10,50|-", "-0,50|-", "0,00|ok", "9,50|ok"}));
    }
    // Esc is an abort too.
    whenShown<TFrm_ZahlKasse>([](TFrm_ZahlKasse& w) {
        // 50 covers the 5 due and OK would be allowed, yet Esc has to discard the amount.
        typeText(w.ED_Gegeben, QStringLiteral("50"));
        QTest::keyClick(w.ED_Gegeben, Qt::Key_Escape);
    });
    Currency gegeben;
    EXPECT_EQ(ShowKasse(Currency::fromInt(5), gegeben), EntryDialogCancel);
    EXPECT_TRUE(gegeben.isZero());
}

// --- header percentages --------------------------------------------------------------------------

TEST_P(EntryDialogs, RabatteEditTheHeaderInEditAndAnswerOkOrCancel)
{
    // The header is posted first so that each pass can put it in edit state and cancel back to the
    // same stored values.
    kh::db::Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    be.Post();
    // Both buttons leave the typed values in the header; they differ in the answer alone.
    for (const auto& [knopf, ergebnis] : {std::pair{0, EntryDialogOk}, std::pair{1, EntryDialogCancel}}) {
        // The dialog writes into a header that its caller has already put in edit state.
        be.Edit();
        // The button is copied into the capture because a structured binding cannot be captured by
        // reference before C++20.
        whenShown<TFrm_Rabatte>([&, knopf = knopf](TFrm_Rabatte& w) {
            EXPECT_EQ(w.windowTitle(), "Rabatt/Ents/Verg");
            aktiv(w);
            w.ED_Rabatt->setFocus();
            w.ED_Rabatt->selectAll();
            typeText(w.ED_Rabatt, QStringLiteral("5"));
            QTest::keyClick(w.ED_Rabatt, Qt::Key_Return);
            // The next text is meant for the disposal field, so the queued move from discount to
            // disposal has to be over first.
            warteAufFokus(w.ED_Rabatt);
            EXPECT_EQ(QApplication::focusWidget(), w.ED_Entsorgung);
            typeText(w.ED_Entsorgung, QStringLiteral("1,5"));
            (knopf == 0 ? w.BB_OK : w.BB_Abbruch)->click();
        });
        EXPECT_EQ(SetRabatte(be), ergebnis);
        // The values are in the caller's header; whether they stay is its decision.
        EXPECT_DOUBLE_EQ(be.FieldByName("BE_RABATT").asFloat(), 5);
        EXPECT_DOUBLE_EQ(be.FieldByName("BE_ENTSORGUNG").asFloat(), 1.5);
        // Takes back 5 and 1.5, so the second pass cannot pass on values left by the first.
        be.Cancel();
    }
}

// --- line calculation ----------------------------------------------------------------------------

TEST_P(EntryDialogs, KalkulationEditsGoThroughTheLineAndShownValuesStay)
{
    // This dialog is created and shown directly, not through a blocking call, so its state can be
    // checked step by step in the test.
    DataSet& bp = line();
    TFrm_Kalkulation w(bp);
    w.show();
    QTest::qWait(5);
    // The edit fields are found by column name. A missing or different widget gives null, which
    // the assertion below catches before use.
    auto* menge = qobject_cast<QLineEdit*>(w.Felder.value("BP_MENGE"));
    auto* rabatt = qobject_cast<QLineEdit*>(w.Felder.value("BP_RABATT"));
    ASSERT_TRUE(menge && rabatt);
    EXPECT_TRUE(menge->isReadOnly());
    EXPECT_FALSE(rabatt->isReadOnly());
    EXPECT_EQ(w.DBG_Positionen->model()->headerData(0, Qt::Horizontal).toString(), "Nr.");
    rabatt->setFocus();
    typeText(rabatt, QStringLiteral("3"));
    // The first typed character already puts the line in edit state.
    EXPECT_EQ(bp.State(), DataSetState::Edit);
    // Esc here closes and keeps: the open edit is posted and the 3 is in the database, unlike in
    // the cash dialog, where Esc discards.
    QTest::keyClick(rabatt, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(bp.State(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(stored("BP_RABATT").toDouble(), 3);
}

// --- line information ---------------------------------------------------------------------------

TEST_P(EntryDialogs, LineInfoAnswerDecidesWhatStays)
{
    // The two passes differ in who answers the closing question: nein says No, the fixture's
    // prompts say Yes. No has to restore Spanien in the dataset too, not just leave the database
    // alone.
    AnswerNo nein;
    for (bool ja : {false, true}) {
        SCOPED_TRACE(ja);
        db().exec("DELETE FROM BELEGPOS");
        DataSet& bp = line();
        // The cast gives both branches the common pointer type the conditional needs.
        kh::setPrompts(ja ? static_cast<kh::Prompts*>(&prompts) : &nein);
        prompts.texts.clear();
        nein.texts.clear();
        whenShown<TFrm_BelegPosInfo>([&](TFrm_BelegPosInfo& w) {
            auto* herkunft = qobject_cast<QLineEdit*>(w.Felder.value("BP_HERKUNFT"));
            herkunft->setFocus();
            herkunft->selectAll();
            typeText(herkunft, QStringLiteral("Marokko"));
            // Leaving with a changed field raises the question; the value typed so far is in the
            // line but not saved.
            w.BB_Zurueck->click();
        });
        ZeigeBelegPosInfo(bp);
        // Restored at once, since nein is a local object and must not stay installed beyond this
        // test.
        kh::setPrompts(&prompts);
        const QStringList gefragt = ja ? prompts.texts : nein.texts;
        EXPECT_EQ(gefragt, QStringList{"Änderungen speichern ?"});
        EXPECT_EQ(bp.State(), DataSetState::Browse);
        const char* erwartet = ja ? "Marokko" : "Spanien";
        EXPECT_EQ(bp.FieldByName("BP_HERKUNFT").asString().trimmed(), erwartet);
        // Checked in the database as well, because a dataset in browse state could still show a
        // value that was never written.
        EXPECT_EQ(stored("BP_HERKUNFT").toString().trimmed(), erwartet);
    }
}

// The line starts with the stock flag set, so its check box is locked. The dialog is closed in
// edit state but with nothing altered, and has to return to browse state without asking.
TEST_P(EntryDialogs, LineInfoWithoutChangeAsksNothingAndKeepsKeysReadOnly)
{
    DataSet& bp = line(QStringLiteral("A"), 0, true);
    // Both flags start with the value that fails, so steps that never ran cannot pass the test.
    bool lagerOffen = true;
    bool schluesselGesperrt = false;
    whenShown<TFrm_BelegPosInfo>([&](TFrm_BelegPosInfo& w) {
        lagerOffen = w.CB_Lager->isEnabled();
        schluesselGesperrt = true;
        for (const char* feld : {"BP_LAGFAKT", "BP_ADRESSNR", "BP_EINZELPREIS", "BP_HAUPTARTIKEL"}) {
            auto* e = qobject_cast<QLineEdit*>(w.Felder.value(QLatin1String(feld)));
            // A field that is missing or is no line edit counts as not locked.
            schluesselGesperrt = schluesselGesperrt && e && e->isReadOnly();
        }
        // The navigator's edit alone changes nothing.
        bp.Edit();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ZeigeBelegPosInfo(bp);
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(" | ").toStdString();
    EXPECT_FALSE(lagerOffen);
    EXPECT_TRUE(schluesselGesperrt);
    EXPECT_EQ(bp.State(), DataSetState::Browse);
}

// The flag can be switched on while it is off, and once that is posted the box locks, so this
// dialog offers no way back.
TEST_P(EntryDialogs, LineInfoSwitchesStockFlagOnOnly)
{
    DataSet& bp = line(QStringLiteral("A"), 0, false);
    bool offenVorher = false;
    bool offenNachher = true;
    whenShown<TFrm_BelegPosInfo>([&](TFrm_BelegPosInfo& w) {
        offenVorher = w.CB_Lager->isEnabled();
        w.CB_Lager->click();
        // Posted while the dialog is open, because the lock follows the stored line and not the
        // click alone.
        bp.Post();
        // Gives the dialog a turn of the event loop to follow the post.
        QTest::qWait(1);
        offenNachher = w.CB_Lager->isEnabled();
        w.BB_Zurueck->click();
    });
    ZeigeBelegPosInfo(bp);
    EXPECT_TRUE(offenVorher);
    EXPECT_FALSE(offenNachher);
    EXPECT_TRUE(db().selectValue("SELECT BP_LAGER FROM BELEGPOS").toBool());
}

// Tests written with TEST_P run through an instantiation such as this one, here for the database
// engines.
KH_INSTANTIATE_DB_TEST(EntryDialogs);

// The calculator on a sales line: the line rules run when it posts, and the
// new price kind, prices and quantity are what they store.
class EntryDialogsOnSalesLines : public kh::test::SalesModuleDbTest
{
};

// Posting now passes through the module's own line handling, which calculates quantity and value
// again. The test guards against these rules overwriting what the calculator has just set.
TEST_P(EntryDialogsOnSalesLines, CalculatorResultSurvivesTheLineRules)
{
    vkOptionen = options({3, 5});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 3, 0);
    DataSet& bp = m->Tb_BelegPosVK;
    // The line is brought to the known 3 colli of 12 kg at 24.00 before it is posted.
    bp.FieldByName("BP_ST_KG").setValue(12.0);
    bp.FieldByName("BP_MENGE").setValue(3.0);
    bp.FieldByName("BP_PREISART").setValue(0);
    bp.FieldByName("BP_EINZELPREIS").setAsCurrency(Currency::fromInt(24));
    bp.FieldByName("BP_EKPREIS").setAsCurrency(Currency::fromInt(18));
    m->PostLine();
    // The calculator posts a line it finds in browse state; a line still being inserted would stay
    // unposted and the queries below would miss the result.
    ASSERT_EQ(bp.State(), DataSetState::Browse);
    // Accepts the preselected target, kg.
    whenShown<Tfrm_MEKalk>([](Tfrm_MEKalk& w) { w.BB_Uebernehmen->click(); });
    EXPECT_EQ(MEKalkulator(bp), EntryDialogOk);
    const auto v = [&](const char* sql) { return number(QLatin1String(sql)); };
    // Read by SQL and limited to article lines, so other line kinds of the document cannot be
    // picked up.
    EXPECT_DOUBLE_EQ(v("SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_POSART = 'A'"), 2);
    EXPECT_DOUBLE_EQ(v("SELECT BP_EKPREIS FROM BELEGPOS WHERE BP_POSART = 'A'"), 1.5);
    EXPECT_DOUBLE_EQ(v("SELECT BP_MENGE FROM BELEGPOS WHERE BP_POSART = 'A'"), 36);
    EXPECT_DOUBLE_EQ(v("SELECT BP_PREISART FROM BELEGPOS WHERE BP_POSART = 'A'"), 1);
    // 36 kg at 2.00: the line's value follows the new price kind.
    EXPECT_DOUBLE_EQ(v("SELECT BP_WARENWERT FROM BELEGPOS WHERE BP_POSART = 'A'"), 72);
}

KH_INSTANTIATE_DB_TEST(EntryDialogsOnSalesLines);

} // namespace
