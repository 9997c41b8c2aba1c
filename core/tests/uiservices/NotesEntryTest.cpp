/*
 * Works the note window as a clerk would, over a real NOTIZEN table. NeuenTermin blocks while its
 * modal window is open, so the steps are queued with whenShown beforehand and run inside that
 * call; they must close the window for it to return. What they capture is checked afterwards,
 * together with the stored rows and the prompts shown. The fixture's env supplies the connection,
 * rights check, users and search functions.
 */
#include "core/ui/TFrm_NotizNeu.h"

#include "core/db/Query.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kh;
using kh::test::ScriptedPrompts;
using kh::test::whenShown;

namespace {

class NotesEntryTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // Without this check a skipped engine would still reach createTables, since a skip in the
        // base class ends just that function.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"NOTIZEN"});
        env.connection = &db();
        env.recht = [this](int recht) {
            rightsAsked << recht;
            return hasRight;
        };
        env.benutzer = "KLEIN";
        // Ids and names belong together by position. ZANDER has an empty name, so the list in the
        // window has to fall back to the id.
        env.benutzerIds = {"KLEIN", "MAIER", "ZANDER"};
        env.benutzerNamen = {"Klein, Eva", "Maier, Hans", ""};
        // Fixed results of the two searches: F5 in the reference field yields customer 4711, F6
        // yields supplier 815.
        env.sucheKunden = [] { return QVariant(4711); };
        env.sucheLiefer = [] { return QVariant(815); };
    }

    // Counts in the table itself, so a row still being entered in the window is not included.
    int stored() { return db().selectValue("SELECT COUNT(*) FROM NOTIZEN").toInt(); }

    // The clerk's steps in the window up to the subject: responsible user
    // "Maier, Hans" and a date, typed.
    static void fillUserAndDate(TFrm_NotizNeu& w)
    {
        // Keyboard focus takes effect in the active window, so the window is activated before the
        // first setFocus.
        QApplication::setActiveWindow(&w);
        w.CB_Verantwortlich->setFocus();
        // One letter selects the entry starting with it, here "Maier, Hans".
        QTest::keyClick(w.CB_Verantwortlich, Qt::Key_M);
        w.ED_Termindatum->setFocus();
        w.ED_Termindatum->setDate(QDate(2025, 3, 15));
    }

    TerminUmgebung env;
    bool hasRight = true;
    QList<int> rightsAsked;
    ScriptedPrompts prompts;
};

} // namespace

TEST_P(NotesEntryTest, WithoutRight16NoWindowOpens)
{
    hasRight = false;
    bool shown = false;
    QPointer<QTimer> waiting = whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
        shown = true;
        // Closes a window that opens against expectation, so that the test fails instead of
        // hanging.
        w.done(0);
    });
    NeuenTermin(env);
    // Runs the event loop for a moment, so that a window would have the chance to be noticed.
    QTest::qWait(50);
    // No window came, so the timer is still waiting and could act on a later test's window. If it
    // is gone already, the QPointer is null and the delete does nothing.
    delete waiting.data();
    EXPECT_EQ(rightsAsked, QList<int>{16});
    EXPECT_FALSE(shown);
    EXPECT_EQ(stored(), 0);
}

TEST_P(NotesEntryTest, ClerkEntersAnAppointmentWithACustomerFoundByF5)
{
    QString caption, shownUser;
    QStringList names;
    whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
        caption = w.windowTitle();
        for (int i = 0; i < w.CB_Verantwortlich->count(); ++i)
            names << w.CB_Verantwortlich->itemText(i);
        fillUserAndDate(w);
        w.ED_Betreff->setFocus();
        kh::test::typeText(w.ED_Betreff, "Rückruf Preise");
        w.ME_Text->setFocus();
        QTest::keyClicks(w.ME_Text, "Zeile 1");
        QTest::keyClick(w.ME_Text, Qt::Key_Return);
        QTest::keyClicks(w.ME_Text, "<b>Zeile 2</b>");
        // F6 and then F5 in the reference: the customer stays.
        w.ED_Referenz->setFocus();
        QTest::keyClick(w.ED_Referenz, Qt::Key_F6);
        EXPECT_EQ(w.ED_Referenz->text(), "815");
        QTest::keyClick(w.ED_Referenz, Qt::Key_F5);
        // NO_USER holds the user who enters the note, already set before saving; the responsible
        // user picked from the list goes to NO_USERID.
        shownUser = w.Notizen().FieldByName("NO_USER").asString();
        QTest::mouseClick(w.Sb_save, Qt::LeftButton);
    });
    // The null query makes the window use one of its own. The last argument has 19 characters,
    // more than the stored reference keeps.
    NeuenTermin(env, nullptr, 0, "V-2025-0000123-XYZW");
    EXPECT_EQ(caption, "Neuen Termin/Notiz");
    EXPECT_EQ(names, (QStringList{"Klein, Eva", "Maier, Hans", "ZANDER"}));
    EXPECT_EQ(shownUser, "KLEIN");
    EXPECT_TRUE(prompts.texts().isEmpty());

    auto row = db().select("SELECT NO_ART, NO_USER, NO_USERID, NO_BETREFF, NO_TEXT, NO_REFERENZ, NO_REFERENZ1, "
                           "NO_TERMINDAT, NO_AENDAT FROM NOTIZEN");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), "T");
    EXPECT_EQ(row.value(1).toString().trimmed(), "KLEIN");
    EXPECT_EQ(row.value(2).toString().trimmed(), "MAIER");
    EXPECT_EQ(row.value(3).toString().trimmed(), "Rückruf Preise");
    EXPECT_EQ(row.value(4).toString(), "Zeile 1\n<b>Zeile 2</b>"); // plain text, as typed
    EXPECT_EQ(row.value(5).toInt(), 4711);
    EXPECT_EQ(row.value(6).toString().trimmed(), "V-2025-0000123-"); // the first 15 characters
    EXPECT_EQ(row.value(7).toDate(), QDate(2025, 3, 15));
    // No step enters this date, so it must have been filled in on saving.
    EXPECT_FALSE(row.value(8).isNull());
    EXPECT_FALSE(row.next());
}

TEST_P(NotesEntryTest, SavingChecksUserSubjectAndDateInThatOrder)
{
    // The cases fill in more from the second on, and the message must name the first gap in the
    // order user, subject, date. The second case shows that a missing user is reported even when
    // the rest is there.
    const struct
    {
        bool user, subject, date;
        const char* message;
        const char* focus;
    } cases[] = {
        {false, false, false, "Verantwortlicher fehlt", "CB_Verantwortlich"},
        {false, true, true, "Verantwortlicher fehlt", "CB_Verantwortlich"},
        {true, false, false, "Betreff fehlt", "ED_Betreff"},
        {true, true, false, "Datum fehlt", "ED_Termindatum"},
    };
    for (const auto& c : cases) {
        prompts.shown.clear();
        // The No is for the question that Abbruch asks at the end of the steps.
        prompts.answers = {PromptNo};
        QString focus;
        bool stayedOpen = false;
        whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
            QApplication::setActiveWindow(&w);
            if (c.user) {
                w.CB_Verantwortlich->setFocus();
                QTest::keyClick(w.CB_Verantwortlich, Qt::Key_K);
            }
            if (c.subject) {
                w.ED_Betreff->setFocus();
                QTest::keyClicks(w.ED_Betreff, "Betreff");
            }
            if (c.date)
                w.ED_Termindatum->setDate(QDate(2025, 3, 15));
            // Moving the focus to an unrelated field first means that the focus found after saving
            // was set by the check.
            w.ED_Referenz1->setFocus();
            QTest::mouseClick(w.Sb_save, Qt::LeftButton);
            stayedOpen = w.isVisible();
            focus = w.focusWidget() ? w.focusWidget()->objectName() : QString();
            // Abbruch, "Termin speichern ?" No: the row is dropped.
            QTest::mouseClick(w.SB_Abbruch, Qt::LeftButton);
        });
        NeuenTermin(env);
        EXPECT_TRUE(stayedOpen) << c.message;
        EXPECT_EQ(focus, c.focus) << c.message;
        EXPECT_EQ(prompts.texts(), (QStringList{c.message, "Termin speichern ?"}));
        EXPECT_EQ(stored(), 0) << c.message;
    }
}

TEST_P(NotesEntryTest, ClosingWithYesAndAFailingCheckKeepsTheWindowAndTheTypedNote)
{
    bool stayedOpen = false;
    QString keptText;
    whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
        fillUserAndDate(w);
        w.ME_Text->setFocus();
        kh::test::typeText(w.ME_Text, "Kisten zählen");
        // Yes leads to saving, but the subject is still empty, so the check has to stop the
        // closing.
        prompts.answers = {PromptYes};
        QTest::keyClick(w.ME_Text, Qt::Key_F12, Qt::ControlModifier); // close: "Termin speichern ?" Yes
        stayedOpen = w.isVisible();
        keptText = w.ME_Text->toPlainText();
        EXPECT_EQ(w.focusWidget(), w.ED_Betreff);
        EXPECT_EQ(stored(), 0);
        QTest::keyClicks(w.ED_Betreff, "Inventur");
        // The second attempt gets its own answer; with the subject filled in, Yes now saves and
        // closes.
        prompts.answers = {PromptYes};
        QTest::mouseClick(w.SB_Abbruch, Qt::LeftButton);
    });
    NeuenTermin(env);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptText, "Kisten zählen");
    // The question comes before the check, and the second round passes without a complaint.
    EXPECT_EQ(prompts.texts(), (QStringList{"Termin speichern ?", "Betreff fehlt", "Termin speichern ?"}));
    EXPECT_EQ(db().selectValue("SELECT NO_TEXT FROM NOTIZEN WHERE NO_BETREFF = 'Inventur'").toString(),
              "Kisten zählen");
    EXPECT_EQ(stored(), 1);
}

TEST_P(NotesEntryTest, OnTheCallersQueryWithPresetsAndEscapeWithNoDropsTheRow)
{
    // With one row already there, a final count of 1 shows that the new row was dropped and the
    // old one kept.
    db().exec("INSERT INTO NOTIZEN (NO_ART, NO_BETREFF, NO_USERID) VALUES ('T', 'alt', 'MAIER')");
    kh::db::Query termine(db(), "SELECT * FROM NOTIZEN WHERE NO_ART='T'");
    termine.setRequestLive(true);
    termine.Open();
    QString reference, reference1;
    whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
        reference = w.ED_Referenz->text();
        reference1 = w.ED_Referenz1->text();
        // The window inserts through the caller's query and creates none of its own, hence the
        // null Qy_Termine.
        EXPECT_EQ(&w.Notizen(), &termine);
        EXPECT_EQ(w.Qy_Termine, nullptr);
        prompts.answers = {PromptNo};
        QTest::keyClick(w.ED_Betreff, Qt::Key_Escape);
    });
    NeuenTermin(env, &termine, 20517, "A-1");
    EXPECT_EQ(reference, "20517");
    EXPECT_EQ(reference1, "A-1");
    EXPECT_EQ(prompts.texts(), QStringList{"Termin speichern ?"});
    EXPECT_EQ(stored(), 1);
    EXPECT_TRUE(termine.Active()); // the caller's query stays open
    // Browse shows that the insert begun on the caller's query was cancelled and not left pending.
    EXPECT_EQ(termine.State(), kh::db::DataSetState::Browse);
}

TEST_P(NotesEntryTest, TheNotesButtonOfAWindowOpensTheEntry)
{
    // The services are global. They are copied here and put back below, because the lambda
    // captures this test and must not stay behind.
    const UiServices saved = uiServices();
    uiServices().newNote = [this] { NeuenTermin(env); };
    bool shown = false;
    whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& w) {
        shown = true;
        // The entry window has a note button of its own, which is disabled so that it cannot open
        // another entry.
        EXPECT_FALSE(w.SB_Notiz->isEnabled());
        w.SB_Abbruch->click();
    });
    // The answer has to be ready before the click, because the whole modal run happens inside it.
    prompts.answers = {PromptNo};
    TFrm_Standard form;
    form.show();
    form.SB_Notiz->click();
    uiServices() = saved;
    EXPECT_TRUE(shown);
    EXPECT_EQ(stored(), 0);
}

KH_INSTANTIATE_DB_TEST(NotesEntryTest);
