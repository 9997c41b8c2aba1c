// The new-main-article mask and the deposit-type search, worked by keys.
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_NEUHauptartikel.h"
#include "masterdata/ui/TFrm_Pfandsuche.h"

#include "core/db/Connection.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::db::DataSetState;
using kh::test::ScriptedPrompts;
using kh::test::whenShown;

namespace {

// Works two modal dialogs with simulated key presses and checks what they leave behind in the data
// sets. Since a modal call blocks, each test first hands whenShown a lambda with the keys, then
// opens the dialog, and looks at the results after it has closed. SetUp stores the lookup rows
// that the keys choose from, and the scripted prompts answer the dialogs' questions and record
// their texts. The helpers line and combo fetch a mask's input widget by its column name.
class SmallMasterDialogs : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"STEUER", "PFANDART", "WARENGRUPPEN", "HAUPTARTIKEL", "KHBASIS"});
        db().exec("INSERT INTO STEUER (SS_NR, SS_BEZ) VALUES (1, 'ermäßigt'), (2, 'voll')");
        // The numbers are picked for the search test: 12 can be typed in two steps, no row is
        // numbered 1, and 120 is the next row after 12. The initials differ too, so a single
        // letter selects an entry in the mask.
        for (const auto& [nr, name] : {std::pair{0, "ohne Pfand"}, {3, "Euro-Kiste"}, {12, "Holzkiste"},
                                       {120, "Palette"}})
            db().exec("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_EKMENGE, PF_VKMENGE) VALUES (?, ?, 5, 2)",
                      {nr, QString::fromUtf8(name)});
        // The country code is in KH_IND2 and the name in KH_A1; the mask test types a letter of
        // the name and expects the code.
        db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1) VALUES "
                  "('EG', '1', 'NL', 'Niederlande'), ('EG', '2', 'ES', 'Spanien')");
        // The environment must come first because TDMSTAMM is built on it.
        env = std::make_unique<kh::test::TestUmgebung>(db());
        stamm = std::make_unique<TDMSTAMM>(*env);
        basis = std::make_unique<TDMBASIS>(db());
    }
    void TearDown() override
    {
        // Both modules go before the base class tears down the database they work on. The
        // environment may stay, as it is destroyed with the fixture and thus after stamm.
        basis.reset();
        stamm.reset();
        DbEngineTest::TearDown();
    }

    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    std::unique_ptr<TDMBASIS> basis;
    ScriptedPrompts prompts;
};

// Gives null when the column has no widget or one of another class, so it fits only columns that
// the mask shows as a line edit.
QLineEdit* line(TFrm_NEUHauptartikel& w, const char* column)
{
    return qobject_cast<QLineEdit*>(w.Felder.value(column));
}

QComboBox* combo(TFrm_NEUHauptartikel& w, const char* column)
{
    return qobject_cast<QComboBox*>(w.Felder.value(column));
}

} // namespace

TEST_P(SmallMasterDialogs, NewArticleMaskFillsTheNewRowAndLeavingPfandartAsksAtOnce)
{
    // The caller has the tax table open already; the mask must leave it so.
    stamm->TB_Steuer.Open();
    kh::db::DataSet& ha = stamm->TB_Hauptartikel;
    ha.Open();
    ha.Append();

    // Filled inside the lambda while the mask is open, because the lookups are closed again by the
    // time exec returns.
    bool lookupsOpen = false;
    QString kgText;
    whenShown<TFrm_NEUHauptartikel>([&](TFrm_NEUHauptartikel& w) {
        // Qt gives a widget the keyboard focus only in the active window; without this the
        // setFocus calls below would not take effect and leaving a field would not be noticed.
        QApplication::setActiveWindow(&w);
        lookupsOpen = stamm->TB_Pfandart.Active() && stamm->Tb_WarenGr.Active() && basis->Qy_B_EG.Active();
        QTest::keyClicks(line(w, "HA_ARTIKELNUMMER"), "4711");
        QTest::keyClick(line(w, "HA_ARTIKELNUMMER"), Qt::Key_Return);
        // Types into whatever has the focus after Return. The text is later expected in
        // HA_BEZEICHNUNG, which proves that Return moved on to that field.
        QTest::keyClicks(w.focusWidget(), "Tomaten rund");
        line(w, "HA_STCK_KG")->setFocus();
        // Selects the text already in the field, so that the typed number replaces it and is not
        // added to it.
        QTest::keyClick(line(w, "HA_STCK_KG"), Qt::Key_A, Qt::ControlModifier);
        // Entered with a decimal comma; the row must then hold 12.5.
        QTest::keyClicks(line(w, "HA_STCK_KG"), "12,5");
        QTest::keyClick(line(w, "HA_STCK_KG"), Qt::Key_Return);
        kgText = line(w, "HA_STCK_KG")->text();
        combo(w, "HA_ULAND")->setFocus();
        // One letter picks the entry by its name: S finds "Spanien" and must store "ES". In the
        // same way V finds "voll" with number 2, and H finds "Holzkiste" with number 12.
        QTest::keyClick(combo(w, "HA_ULAND"), Qt::Key_S);
        combo(w, "HA_SS_VK")->setFocus();
        QTest::keyClick(combo(w, "HA_SS_VK"), Qt::Key_V);
        w.CB_Pfandart->setFocus();
        QTest::keyClick(w.CB_Pfandart, Qt::Key_H);
        // The answer has to be ready before Return is sent, since the question is asked while that
        // key press is still being handled.
        prompts.answers = {PromptYes};
        // Enter leaves the deposit field: the question comes at once.
        QTest::keyClick(w.CB_Pfandart, Qt::Key_Return);
    });
    TFrm_NEUHauptartikel mask(*stamm, *basis, ha);
    EXPECT_EQ(mask.exec(), QDialog::Accepted);
    EXPECT_TRUE(lookupsOpen);
    EXPECT_EQ(prompts.texts(), QStringList{"Neuen Hauptartikel anlegen?"});
    EXPECT_EQ(ha.State(), DataSetState::Insert); // the caller posts
    EXPECT_EQ(ha.FieldByName("HA_ARTIKELNUMMER").asString().trimmed(), "4711");
    EXPECT_EQ(ha.FieldByName("HA_BEZEICHNUNG").asString().trimmed(), "Tomaten rund");
    EXPECT_DOUBLE_EQ(ha.FieldByName("HA_STCK_KG").asFloat(), 12.5);
    EXPECT_EQ(kgText, ha.FieldByName("HA_STCK_KG").asString()); // shown as stored once left
    EXPECT_EQ(ha.FieldByName("HA_ULAND").asString().trimmed(), "ES");
    EXPECT_EQ(ha.FieldByName("HA_SS_VK").asInteger(), 2);
    EXPECT_EQ(ha.FieldByName("HA_PFANDNR").asInteger(), 12);

    // Closes exactly what it opened.
    EXPECT_TRUE(stamm->TB_Steuer.Active());
    EXPECT_FALSE(stamm->TB_Pfandart.Active());
    EXPECT_FALSE(stamm->Tb_WarenGr.Active());
    EXPECT_FALSE(basis->Qy_B_EG.Active());
    // The mask only fills the record; nothing may have reached the table while the caller has not
    // posted.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM HAUPTARTIKEL").toInt(), 0);
}

TEST_P(SmallMasterDialogs, NewArticleMaskAnsweredNoOrLeftWithEscapeClosesWithCancel)
{
    kh::db::DataSet& ha = stamm->TB_Hauptartikel;
    ha.Open();
    ha.Append();
    whenShown<TFrm_NEUHauptartikel>([&](TFrm_NEUHauptartikel& w) {
        prompts.answers = {PromptNo};
        QApplication::setActiveWindow(&w);
        w.CB_Pfandart->setFocus();
        // Leaves the field with Tab where the first test used Return, so the question must hang on
        // leaving and not on one particular key.
        QTest::keyClick(w.CB_Pfandart, Qt::Key_Tab);
    });
    {
        // The inner block destroys the first mask before the second one is built on the same
        // record, which is still being inserted.
        TFrm_NEUHauptartikel mask(*stamm, *basis, ha);
        EXPECT_EQ(mask.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(prompts.texts(), QStringList{"Neuen Hauptartikel anlegen?"});

    // Drops the question of the first run, so that the empty list below speaks for the Escape run
    // alone.
    prompts.shown.clear();
    whenShown<TFrm_NEUHauptartikel>([&](TFrm_NEUHauptartikel& w) {
        QTest::keyClick(line(w, "HA_BEZEICHNUNG"), Qt::Key_Escape);
    });
    TFrm_NEUHauptartikel mask(*stamm, *basis, ha);
    EXPECT_EQ(mask.exec(), QDialog::Rejected);
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_FALSE(stamm->TB_Pfandart.Active());
}

TEST_P(SmallMasterDialogs, DepositSearchFollowsTheTypedNumberAndIgnoresLetters)
{
    QString typed;
    // Starts at -1 because 0 is the number expected later and could not be told from a value that
    // was never set.
    int afterPageUp = -1;
    bool stayedOpenOnEmptyEnter = false;
    whenShown<TFrm_Pfandsuche>([&](TFrm_Pfandsuche& w) {
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
        stayedOpenOnEmptyEnter = w.isVisible();
        // The letter is swallowed, which leaves "12" in the field and moves the table to row 12.
        QTest::keyClicks(w.Ed_Suchfeld, "1a2");
        typed = w.Ed_Suchfeld->text();
        // From row 12 the page key reaches the first row, number 0, although the focus stays in
        // the search field.
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_PageUp);
        afterPageUp = stamm->TB_Pfandart.FieldByName("PF_NUMMER").asInteger();
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Backspace); // "1": no such number, stays
        // The text is "12" again and finds row 12, from where Down goes on to 120. Had the typed
        // number not been followed, the row accepted with Return would be another one.
        QTest::keyClicks(w.Ed_Suchfeld, "2");
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Down);
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
    });
    EXPECT_EQ(SuchePfandkiste(*stamm), QDialog::Accepted);
    EXPECT_TRUE(stayedOpenOnEmptyEnter);
    EXPECT_EQ(typed, "12");
    EXPECT_EQ(afterPageUp, 0);
    // The chosen deposit type is the table's current row.
    ASSERT_TRUE(stamm->TB_Pfandart.Active());
    EXPECT_EQ(stamm->TB_Pfandart.FieldByName("PF_NUMMER").asInteger(), 120);

    whenShown<TFrm_Pfandsuche>([](TFrm_Pfandsuche& w) { QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape); });
    EXPECT_EQ(SuchePfandkiste(*stamm), QDialog::Rejected);
}

KH_INSTANTIATE_DB_TEST(SmallMasterDialogs);
