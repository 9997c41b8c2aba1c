// KHKASSE as the program builds it: its start-up, its window and dialogs,
// driven by keys on the offscreen platform; only the notice window, the
// printer dialog, the editor, the address pick lists and the login are replaced.
#include "office/khkasse/ui/KassenDialoge.h"
#include "office/khkasse/ui/KasseStart.h"
#include "office/khkasse/ui/TFrm_Kasse.h"

#include "KassenTestSupport.h"

#include "core/app/ErrorTags.h"
#include "core/app/SystemIdentity.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/PdfText.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFrm_Drucken.h"
#include <QListWidget>
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/ui/RechnerEdit.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMBASIS.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QRadioButton>
#include <QGroupBox>
#include <QTest>
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/tables/SatelliteTenant.h"

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::kasse;
using namespace kh::kasse::test;

namespace {

// Collects the messages passed to the global reportError service while it lives, so a test can
// expect none or compare their exact text. The second argument of the service is dropped.
class ErrorRecorder
{
public:
    // The handler in force is saved in the initialiser list, before the body replaces it. The new
    // handler captures this, so the recorder has to stay at one address while it is installed.
    ErrorRecorder() : m_saved(uiServices().reportError)
    {
        uiServices().reportError = [this](const QString& message, const QString&) { messages << message; };
    }
    // The destructor body runs before the members are destroyed, so the handler that writes to
    // messages is out of the service before messages goes away.
    ~ErrorRecorder() { uiServices().reportError = m_saved; }
    QStringList messages;

private:
    std::function<void(const QString&, const QString&)> m_saved;
};

// Answers like RecordingPrompts; before a question is answered, runs what the test put in.
class FragePrompts : public kh::test::RecordingPrompts
{
public:
    using RecordingPrompts::RecordingPrompts;
    // A box with only an OK button is no question and does not run vorFrage. For a question the
    // callback runs before the base class records and answers it, so the test can change the
    // program's state while the program is still waiting.
    int show(PromptKind kind, const QString& caption, const QString& text, int buttons) override
    {
        if (buttons != PromptOk && vorFrage)
            vorFrage();
        return RecordingPrompts::show(kind, caption, text, buttons);
    }
    // Empty by default; the class then behaves just like its base.
    std::function<void()> vorFrage;
};

// The pick button a line edit shows for its action.
QToolButton* knopf(QLineEdit* edit, QAction* action)
{
    // An edit may hold more than one tool button, so the match goes by the action and not by
    // position. Null when the action has no button; callers assert on that before clicking.
    for (QToolButton* b : edit->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

class KasseFenster : public kh::test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, not this one.
        // Without the check the rows below would go to a tenant that was never set up. The same
        // holds after setUpTenant().
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"KHBASIS", "WAEHRUNG", "KASSENTAGE", "KASSENBUCH", "ZAHLUNGEN"}, "12-Kunden", 1);
        if (HasFatalFailure())
            return;
        kh::test::insertRow(db(), "PARAMETER", {{"PA_GELDKONTO", "1000"}});
        kh::test::insertRow(db(), "WAEHRUNG", {{"WA_NR", 1}, {"WA_BEZEICHNUNG", "EURO"}, {"WA_FAKTOR", 1.0}});
        // Of these three payment kinds only the first reaches CB_Zahlarten. Tests rely on a count
        // of 1 and on the entry "1-Bar", so another cash kind added here changes their results.
        kh::test::insertRow(db(), "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", "1"}, {"KH_A1", "Bar"}, {"KH_A3", "B"}});
        kh::test::insertRow(db(), "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", "X"}, {"KH_A1", "Kein"}, {"KH_A3", "B"}});
        kh::test::insertRow(db(), "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", "2"}, {"KH_A1", "Bank"}, {"KH_A3", "U"}});
        hooks.notice = [this](const QString& t) { notices << t; };
        // Refuses at once. A start that unexpectedly asks for a login then returns false and fails
        // the test instead of waiting for input.
        hooks.login = [](QString&, QString&) { return false; };
        // Only notes what would be printed, as "KAS*.rtm|Kassenbuch". The test that checks the
        // printed page puts its own function in with setDruck().
        hooks.druck = [this](kh::report::DataSource*, const QString& mask, const QString& caption) {
            drucke << mask + "|" + caption;
        };
    }
    void TearDown() override
    {
        // Windows first: each was built on a reference to its data module in dms, and both must be
        // gone before the base class takes the tenant away.
        windows.clear();
        dms.clear();
        SatelliteTenantTest::TearDown();
    }

    // Each call adds a further data module and window, and the earlier ones stay alive until
    // TearDown; the test with two cash books needs that. The reference stays valid when the vector
    // grows, because only the owning pointers move. ErsteAktivierung() is left to the caller, who
    // must first arm the answers to its dialogs.
    TFrm_Kasse& open()
    {
        dms.push_back(std::make_unique<TDM_DB>(prog));
        // Points into the test's temporary directory, so that the tenant remembered there belongs
        // to this test alone.
        dms.back()->LastTenantIni = QDir(tempDir()).filePath("cfg/KHLMD.INI");
        // The second entry of the user pair is what a booking later carries in KA_USER.
        windows.push_back(createKasseWindow(*dms.back(), {"4", "ANNA"}, hooks));
        return *windows.back();
    }

    // Declared before windows on purpose: members are destroyed in reverse order, so the windows
    // also go first when TearDown did not clear them.
    std::vector<std::unique_ptr<TDM_DB>> dms;
    std::vector<std::unique_ptr<TFrm_Kasse>> windows;
    KasseHooks hooks;
    QStringList notices, drucke;
    kh::test::RecordingPrompts prompts;
    ErrorRecorder errors;
};

// One cash day in a single run, each stage working on the balance the one before it left: 100
// deposited, 50 received, 108.50 paid gives 41.50; 40 withdrawn at closing leaves 1.50. A changed
// amount has to be carried through to the printed page and the closing count.
TEST_P(KasseFenster, ADayByKeysFromOpeningToClosing)
{
    TFrm_Kasse& w = open();
    ASSERT_TRUE(w.created());
    w.show();
    QApplication::setActiveWindow(&w);
    // Armed before the start, because ErsteAktivierung() runs the dialog modally and does not
    // return until it is closed. The same order is needed wherever whenModal is used here.
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) {
        EXPECT_EQ(d.windowTitle(), "Anfangsbestand (Neuer Tag)");
        EXPECT_EQ(d.Ed_Vortag->value(), Currency());
        QTest::keyClicks(d.Ed_Bar, "100");
        // Opening balance is the carry-over plus the deposit: no earlier day exists, so 0 + 100 =
        // 100.
        EXPECT_EQ(d.Ed_Anfang->value(), eur("100"));
        QTest::mouseClick(d.BB_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(w.ErsteAktivierung()) << errors.messages.join("\n").toStdString();
    const QDate heute = QDate::currentDate();
    // tagZeile() reads the stored row through the test's connection, so this checks what was
    // written and not what the window shows.
    EXPECT_EQ(tagZeile(db(), heute).bestand, eur("100"));
    EXPECT_EQ(w.CB_Zahlarten->count(), 1);   // "X" is no number, "2" no cash kind
    EXPECT_EQ(w.ST_Waehrung->text(), "EURO");
    // Exactly one of the two buttons is usable, depending on whether the day is open; after
    // closing the test expects them the other way round.
    EXPECT_FALSE(w.BB_Open->isEnabled());
    EXPECT_TRUE(w.BB_Close->isEnabled());

    // A receipt and a payment, typed and saved.
    QTest::mouseClick(w.BB_Neu, Qt::LeftButton);
    ASSERT_TRUE(w.Panel8->isEnabled());
    ASSERT_EQ(w.dmkasse()->Tb_Kasse.State(), kh::db::DataSetState::Insert);
    QTest::keyClicks(w.DBE_BelegNr, "R-17");
    // Amounts are typed with a decimal comma, while eur() takes a point.
    QTest::keyClicks(w.DBC_Betrag, "50,00");
    QTest::keyClicks(w.DBC_Text, "Verkauf Markt");
    // Saved by the Return key here and by the mouse for the second booking, so both ways are
    // covered.
    QTest::keyClick(w.SB_Save, Qt::Key_Return);
    QTest::mouseClick(w.BB_Neu, Qt::LeftButton);
    // A new booking starts as a receipt: the first one never touched this box and is counted in
    // ein. Space switches it to "A", a payment.
    QTest::keyClick(w.DBC_EA, Qt::Key_Space);
    EXPECT_EQ(w.DBC_EA->currentData().toString(), "A");
    QTest::keyClicks(w.DBC_Betrag, "108,50");
    QTest::keyClicks(w.DBC_Text, "Tanken");
    QTest::mouseClick(w.SB_Save, Qt::LeftButton);
    TagZeile t = tagZeile(db(), heute);
    // The opening deposit counts as a receipt: 100 + 50 = 150, and 150 - 108.50 leaves 41.50.
    EXPECT_EQ(t.ein, eur("150"));
    EXPECT_EQ(t.aus, eur("108.50"));
    EXPECT_EQ(t.bestand, eur("41.50"));
    EXPECT_EQ(w.ST_Bestand->text(), "41,50");
    EXPECT_EQ(db().selectValue("SELECT KA_USER FROM KASSENBUCH WHERE KA_TEXT = 'Tanken'").toString().trimmed(), "ANNA");
    EXPECT_EQ(db().selectValue("SELECT KA_BELEG FROM KASSENBUCH WHERE KA_TEXT = 'Verkauf Markt'").toString().trimmed(),
              "R-17");
    EXPECT_TRUE(w.textverlauf().texte().contains("Tanken"));

    // Amount 0: "fehlerhafte Buchung", the mask stays on "Bruttobetrag".
    prompts.texts.clear();
    QTest::mouseClick(w.SB_Save, Qt::LeftButton);
    EXPECT_EQ(prompts.texts, QStringList{MeldungFehlerhafteBuchung});
    EXPECT_EQ(w.focusWidget(), w.DBC_Betrag);
    // The opening deposit and the two typed bookings; the refused one has left no row.
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 3);

    // The day printed to PDF through the list print dialog with the shipped template.
    const QString exports = QDir(tempDir()).filePath("EXPORT");
    QDir().mkpath(exports);
    TDMGLOBAL global;
    global.reportDirectory = [] { return QDir(QStringLiteral(KH_SOURCE_DIR)).filePath("data/reports"); };
    global.exportDirectory = [&] { return exports; };
    global.checkRight = [](int) { return true; };
    // Replaces the step that would open the finished PDF in a viewer.
    report::Report::openDocument() = [](const QString&) {};
    QString pdf;
    // Builds the real print dialog but calls its handlers directly instead of running it modally.
    // The function refers to locals of this test, so nothing may print through the window once the
    // test body has ended.
    w.setDruck([&](report::DataSource* data, const QString& mask, const QString& caption) {
        drucke << mask + "|" + caption;
        TFrm_Drucken d(global, data, mask, caption);
        d.FormActivate();
        const auto items = d.LB_Formulare->findItems("KASKassenbuch.rtm", Qt::MatchExactly);
        // A failed ASSERT only leaves this lambda. pdf then stays empty, and the check for that
        // after the click on BB_Print stops the test.
        ASSERT_EQ(items.size(), 1);
        d.LB_Formulare->setCurrentItem(items.first());
        d.BB_PDFClick();
        pdf = exports + "/LISTE_.pdf";
    });
    QTest::mouseClick(w.BB_Print, Qt::LeftButton);
    EXPECT_EQ(drucke, QStringList{"KAS*.rtm|Kassenbuch"});
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = kh::test::pdfText(pdf);
    ASSERT_TRUE(QFile::exists(pdf)) << QDir(exports).entryList().join(",").toStdString() << errors.messages.join("|").toStdString() << prompts.texts.join("|").toStdString();
    EXPECT_TRUE(text.contains("41,50")) << text.toStdString();
    EXPECT_TRUE(text.contains("108,50")) << text.toStdString();
    EXPECT_TRUE(text.contains("Verkauf Markt")) << text.toStdString();
    EXPECT_TRUE(text.contains(heute.toString("dd.MM.yyyy"))) << text.toStdString();
    // The dialog is gone by now and must not leave its data source bound in the longer-lived
    // global module.
    EXPECT_FALSE(global.BDEPDaten[0].isBound());

    // Closing by count: 3 × 0.50 + 2 × 20 at SOLL 41.50, withdrawal 40.
    kh::test::whenModal<TFrm_Ende>([](TFrm_Ende& d) {
        EXPECT_EQ(d.Ed_SOLL->value(), eur("41.50"));
        // The fields' names do not tell their value: number 8 counts the 0.50 coins, number 14 the
        // 20 notes, so 1.50 + 40 = 41.50, which equals SOLL.
        QTest::keyClicks(d.findChild<RechnerEdit*>("RxCalcEdit8"), "3");
        QTest::keyClicks(d.findChild<RechnerEdit*>("RxCalcEdit14"), "2");
        EXPECT_EQ(d.Ed_Kasse->value(), eur("41.50"));
        // Selects what the field already holds, so that the typed 40 replaces it instead of being
        // added to it.
        QTest::keyClick(d.ED_Bar, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.ED_Bar, "40");
        EXPECT_EQ(d.Ed_Ende->value(), eur("1.50"));
        QTest::mouseClick(d.BB_OK, Qt::LeftButton);
    });
    QTest::mouseClick(w.BB_Close, Qt::LeftButton);
    t = tagZeile(db(), heute);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.ende, eur("1.50"));
    // The withdrawal is not just a number in the day row: it becomes a payment of its own with a
    // fixed text.
    EXPECT_EQ(db().selectValue("SELECT KA_TEXT FROM KASSENBUCH WHERE KA_ART = 'A' AND KA_BRUTTO = 40").toString().trimmed(),
              TextBarentnahme);
    EXPECT_TRUE(w.BB_Open->isEnabled());
    EXPECT_FALSE(w.BB_Neu->isEnabled());
    // Index 1 is the payment page; with the day closed no payments may be taken over into it.
    EXPECT_FALSE(w.PG->isTabEnabled(1));
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join("\n").toStdString();

    // The history reaches the file at close.
    w.FormClose();
    QFile hist(QDir(prog).filePath(TextverlaufDatei));
    ASSERT_TRUE(hist.open(QIODevice::ReadOnly));
    // Only the typed texts, in the order of saving. The withdrawal's fixed text is a booking text
    // too but does not enter the history.
    EXPECT_EQ(hist.readAll(), QByteArray("Verkauf Markt\r\nTanken\r\n"));
}

// Works on the closing dialog alone, without a database and without running it modally: fields are
// set and the handlers called directly. First the count fields refuse bad input, then their
// factors are checked by a sum, then BB_OKClick() is tried with totals it must refuse and one it
// must accept.
TEST(KasseDialog, ClosingRefusesBadCountsAndAmounts)
{
    kh::test::RecordingPrompts prompts;
    TFrm_Ende d(eur("41.50"));
    RechnerEdit* fuenfzig = d.findChild<RechnerEdit*>("RxCalcEdit8");
    QTest::keyClicks(fuenfzig, "3");
    // Three 0.50 coins, so 1.50. Each refused input below has to leave this total as it is.
    const Currency vorher = *d.Ed_Kasse->value();
    for (const char* text : {"-3", "abc", "1,5", "100000"}) {
        SCOPED_TRACE(text);
        RechnerEdit* zehner = d.findChild<RechnerEdit*>("RxCalcEdit3");
        zehner->clear();
        // insert() puts the text to the field's check as a whole, as pasting does. Typed key by
        // key, "-3" would lose only the minus sign and leave a 3, and setText() would not be
        // checked at all.
        zehner->insert(QString::fromLatin1(text));
        EXPECT_EQ(zehner->text(), "");
        EXPECT_EQ(d.Ed_Kasse->value(), vorher);
    }
    fuenfzig->clear();
    EXPECT_EQ(d.Ed_Kasse->value(), Currency());   // empty counts 0

    for (const auto& z : d.Zaehlfelder)
        QTest::keyClicks(z, "1");
    // One of each coin and note: 500 + 200 + 100 + 50 + 20 + 10 + 5 + 2 + 1 + 0.50 + 0.20 + 0.10 +
    // 0.05 + 0.02 + 0.01. A single field with a wrong factor changes the sum. It needs all fields
    // empty beforehand, which the refused inputs and the clear() above ensure.
    EXPECT_EQ(d.Ed_Kasse->value(), eur("888.88"));

    struct Case { const char* kasse; const char* bar; QString message; };
    // Against SOLL 41.50: a count one cent short, a withdrawal larger than the cash counted, and a
    // negative withdrawal. The last two have a correct count, so only the withdrawal can be the
    // reason for the refusal.
    const Case cases[] = {{"41,49", "0", MeldungSollAbweichung},
                          {"41,50", "50", MeldungBetragNichtKorrekt},
                          {"41,50", "-1", MeldungBetragNichtKorrekt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kasse);
        prompts.texts.clear();
        // Sets the total past the count fields, which makes a difference of one cent easy to
        // produce.
        d.Ed_Kasse->setText(QString::fromLatin1(c.kasse));
        d.ED_Bar->setText(QString::fromLatin1(c.bar));
        d.BB_OKClick();
        EXPECT_EQ(prompts.texts, QStringList{c.message});
        // result() is 0 until accept() sets it, so 0 shows that the refusal did not close the
        // dialog as accepted.
        EXPECT_EQ(d.result(), 0);
    }
    d.Ed_Kasse->setText("41,50");
    d.ED_Bar->setText("40");
    d.BB_OKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The first window stays alive and keeps its tables open while the second starts. The second must
// give up at that point, before it could write a day of its own.
TEST_P(KasseFenster, ASecondCashBookEndsWithoutWriting)
{
    TFrm_Kasse& first = open();
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_OK, Qt::LeftButton); });
    ASSERT_TRUE(first.ErsteAktivierung());
    TFrm_Kasse& second = open();
    // Drops what the first start may have recorded, so that the last text surely comes from the
    // second.
    prompts.texts.clear();
    EXPECT_FALSE(second.ErsteAktivierung());
    ASSERT_FALSE(prompts.texts.isEmpty());
    EXPECT_EQ(prompts.texts.last(), "Das Kassenbuch ist schon in Bearbeitung !");
    // The one day belongs to the first window. It was opened without a deposit, and such an
    // opening writes no booking.
    EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 1);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
}

// Several starts in one test, each on the rows the step before it left, so the blocks cannot be
// reordered. The windows of the refused starts live on until TearDown; the last start succeeds
// only because each of them let go of the tables.
TEST_P(KasseFenster, StartDecisionsEndTheProgramWithoutChanges)
{
    // Opening cancelled: "Programm wird beendet !", no day.
    {
        TFrm_Kasse& w = open();
        kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_Abbrechen, Qt::LeftButton); });
        EXPECT_FALSE(w.ErsteAktivierung());
        EXPECT_EQ(prompts.texts.last(), "Programm wird beendet !");
        EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 0);
    }
    // A last day tomorrow: the notice, nothing changed.
    kh::test::insertRow(db(), "KASSENTAGE", {{"KT_DATUM", QDate::currentDate().addDays(1)}, {"KT_ANFANG", 0},
                                             {"KT_BESTAND", 0}, {"KT_OK", false}});
    {
        TFrm_Kasse& w = open();
        EXPECT_FALSE(w.ErsteAktivierung());
        // This message comes through the notice hook and not through the prompts, hence the other
        // list.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith("Das PC-Datum ist nicht korrekt - Bitte einstellen !\r\nletztes Kassendatum : "
                                          + QDate::currentDate().addDays(1).toString("dd.MM.yyyy")));
        EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 1);
    }
    // Today closed: No ends, Yes reopens and keeps the bookings.
    db().exec("UPDATE KASSENTAGE SET KT_DATUM = ?, KT_OK = ?, KT_ENDE = 7, KT_ANFANG = 7, KT_BESTAND = 7",
              {QDate::currentDate(), true});
    {
        prompts.answer = PromptNo;
        TFrm_Kasse& w = open();
        EXPECT_FALSE(w.ErsteAktivierung());
        EXPECT_EQ(prompts.texts.last(), "Kasse schon abgeschlossen - Weiter ?");
        EXPECT_TRUE(tagZeile(db(), QDate::currentDate()).ok);
    }
    {
        // No answer for TFrm_Anfang is armed here: a reopened day goes on with the balances it has
        // and does not ask for an opening balance.
        prompts.answer = PromptYes;
        TFrm_Kasse& w = open();
        EXPECT_TRUE(w.ErsteAktivierung());
        EXPECT_FALSE(tagZeile(db(), QDate::currentDate()).ok);
        EXPECT_TRUE(w.BB_Neu->isEnabled());
    }
}

// The user is recorded at another PC, so the start asks for a login, once, and ends when it is
// refused. No opening dialog is armed, since this is decided before a day is created.
TEST_P(KasseFenster, AUserNotLoggedInHereEndsTheProgramWithoutWriting)
{
    db().exec("UPDATE USERTABLE SET US_PCNAME = 'ANDERER-PC'");
    int logins = 0;
    hooks.login = [&](QString&, QString&) { ++logins; return false; };
    TFrm_Kasse& w = open();
    EXPECT_FALSE(w.ErsteAktivierung());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(zeilen(db(), "KASSENTAGE"), 0);
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 0);
}

// Moves between days: one three days back that exists, one two days back that does not, and today.
// The shown label and the current day of the data module are compared after each step.
TEST_P(KasseFenster, CalendarShowsEarlierDaysOrSaysNotThere)
{
    kh::test::insertRow(db(), "KASSENTAGE", {{"KT_DATUM", QDate::currentDate().addDays(-3)}, {"KT_ANFANG", 5},
                                             {"KT_ENDE", 5}, {"KT_BESTAND", 5}, {"KT_OK", true}});
    TFrm_Kasse& w = open();
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) {
        // The carry-over is the closing balance of the last day there is, even with two days
        // missing in between.
        EXPECT_EQ(d.Ed_Vortag->value(), eur("5"));
        QTest::mouseClick(d.BB_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(w.ErsteAktivierung());
    w.PG->setCurrentIndex(2);
    w.MC1Click(QDate::currentDate().addDays(-3));
    EXPECT_EQ(w.ST1->text(), "Kassendatum");
    EXPECT_EQ(w.dmkasse()->aktuellerTag(), QDate::currentDate().addDays(-3));
    w.MC1Click(QDate::currentDate().addDays(-2));
    EXPECT_EQ(w.ST1->text(), "nicht vorhanden");
    // A date without a cash day only changes the label; the data module stays on the day shown
    // before.
    EXPECT_EQ(w.dmkasse()->aktuellerTag(), QDate::currentDate().addDays(-3));
    w.PG->setCurrentIndex(0);
    // Going back to the booking page returns to today by itself, so new bookings cannot land on
    // the earlier day.
    EXPECT_EQ(w.dmkasse()->aktuellerTag(), QDate::currentDate());
}

// A customer payment of 100 and a supplier payment of 30 are listed, marked and booked. Customers'
// money comes in and suppliers' goes out, so the day opened with nothing ends at 100 - 30 = 70.
TEST_P(KasseFenster, PaymentPageTakesOverTheMarkedCashPayments)
{
    kh::test::insertRow(db(), "ZAHLUNGEN", {{"ZA_ART", "K"}, {"ZA_ADRESSNR", 10001}, {"ZA_ZAHLBETRAG", 100},
                                            {"ZA_ZAHLNR", 1}, {"ZA_DATUM", QDate::currentDate()}, {"ZA_KASSE", false}});
    kh::test::insertRow(db(), "ZAHLUNGEN", {{"ZA_ART", "L"}, {"ZA_ADRESSNR", 50001}, {"ZA_ZAHLBETRAG", 30},
                                            {"ZA_ZAHLNR", 1}, {"ZA_DATUM", QDate::currentDate()}, {"ZA_KASSE", false}});
    TFrm_Kasse& w = open();
    w.show();
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_OK, Qt::LeftButton); });
    ASSERT_TRUE(w.ErsteAktivierung());
    w.PG->setCurrentIndex(1);
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), MeldungKeineZahlarten);
    EXPECT_FALSE(w.BB_Uebernahme->isEnabled());
    // The only entry is the cash kind 1, the kind both payments above carry in ZA_ZAHLNR.
    w.CB_Zahlarten->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.RG_ZahlArt[1], Qt::LeftButton);
    EXPECT_TRUE(w.GB_ADR->isVisibleTo(&w));
    EXPECT_EQ(w.ST_Von->text(), "Von Kunden-Nr.");
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    ASSERT_TRUE(w.BB_Uebernahme->isEnabled());
    // Restricted to customers, the list leaves out the supplier payment.
    EXPECT_EQ(w.DBU_Zahlungen->model()->rowCount(), 1);
    QTest::mouseClick(w.RG_ZahlArt[0], Qt::LeftButton);
    EXPECT_FALSE(w.BB_Uebernahme->isEnabled());   // read the list again first
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    EXPECT_EQ(w.DBU_Zahlungen->model()->rowCount(), 2);
    // One mark by the "X" column, taken back by "Keine markieren", then all by "Alle markieren".
    auto* grid = qobject_cast<TCheckDBGrid*>(w.DBU_Zahlungen);
    ASSERT_NE(grid, nullptr);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Switches the mark of the current cell, which is why the "X" column of row 0 is made current
    // first. Payment 10001 stands there.
    grid->SaveBoolean();
    EXPECT_TRUE(w.dmkasse()->MM_Zahlungen.Lookup("ZA_ADRESSNR", {10001}, "ZA_KASSE").toBool());
    QTest::mouseClick(w.SB_uncheckALL, Qt::LeftButton);
    EXPECT_FALSE(w.dmkasse()->MM_Zahlungen.Lookup("ZA_ADRESSNR", {10001}, "ZA_KASSE").toBool());
    QTest::mouseClick(w.SB_CheckALL, Qt::LeftButton);
    QTest::mouseClick(w.BB_Uebernahme, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), "Noch nicht gebuchten Zahlungen übernehmen ?");
    EXPECT_EQ(zeilen(db(), "KASSENBUCH"), 2);
    // The mark reaches the table only with the takeover. It also keeps a payment from being booked
    // twice, as the list read afterwards is empty.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_KASSE = ?", {true}).toInt(), 2);
    EXPECT_EQ(w.DBU_Zahlungen->model()->rowCount(), 0);
    EXPECT_EQ(w.ST_Bestand->text(), "70,00");
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join("\n").toStdString();
}

// Follows the history file through a run: starting texts, a text saved twice, a change in the
// editor and a text typed after that. A text removed in the editor must not come back at closing,
// and nothing typed before or after may be lost.
TEST_P(KasseFenster, HistoryKeepsEditorChangesAndNewTexts)
{
    const QString path = QDir(prog).filePath(TextverlaufDatei);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Alt\r\nWeg\r\n");
    }
    TFrm_Kasse& w = open();
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_OK, Qt::LeftButton); });
    ASSERT_TRUE(w.ErsteAktivierung());
    // The same text twice on purpose: it may enter the history only once.
    for (const char* text : {"Porto", "Porto"}) {
        QTest::mouseClick(w.BB_Neu, Qt::LeftButton);
        QTest::keyClicks(w.DBC_Betrag, "1");
        QTest::keyClicks(w.DBC_Text, text);
        QTest::mouseClick(w.SB_Save, Qt::LeftButton);
    }
    // The editor removes "Weg"; what was typed before is in the file it shows.
    QByteArray gezeigt;
    w.setTextDatei([&](const QString& file) {
        QFile f(file);
        // ReadWrite does not truncate, so the content the user would see can still be read here.
        // resize(0) then also moves the position back to the start, so the new text begins at
        // offset 0.
        if (!f.open(QIODevice::ReadWrite))
            return false;
        gezeigt = f.readAll();
        f.resize(0);
        f.write("Alt\r\nPorto\r\nNeu im Editor\r\n");
        return true;
    });
    w.DBC_TextButtonClick();
    // "Porto" was only in memory until now; the window has to write the history out before it
    // hands the file to the editor.
    EXPECT_EQ(gezeigt, QByteArray("Alt\r\nWeg\r\nPorto\r\n"));
    // Read again after the editor, in the file's order. "Weg" is gone from memory too, otherwise
    // it would be offered again.
    EXPECT_EQ(w.textverlauf().texte(), (QStringList{"Alt", "Porto", "Neu im Editor"}));
    QTest::mouseClick(w.BB_Neu, Qt::LeftButton);
    QTest::keyClicks(w.DBC_Betrag, "1");
    QTest::keyClicks(w.DBC_Text, "Tanken");
    QTest::mouseClick(w.SB_Save, Qt::LeftButton);
    w.FormClose();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Alt\r\nPorto\r\nNeu im Editor\r\nTanken\r\n"));
}

TEST_P(KasseFenster, ProgramStartCreatesTheCodeListModuleOverTheCentralConnection)
{
    // The modules as the program creates them, over the central data module of the test.
    ASSERT_EQ(DM_DB, dm.get());
    QObject programm;
    // The program's own factories, less the one for the central module: the test's DM_DB already
    // exists, and the other modules must find and use it.
    ModuleFactories factories = kasseModuleFactories();
    factories.remove(QStringLiteral("TDM_DB"));
    ASSERT_TRUE(createProgramModules(programm, factories, {}));
    ASSERT_NE(DMBASIS, nullptr);
    EXPECT_EQ(&DMBASIS->connection(), &dm->DB());
    QStringList namen;
    for (QObject* m : programm.children())
        namen << m->objectName();
    // QObject keeps children in the order they were added, so the positions show the order of
    // creation.
    EXPECT_LT(namen.indexOf("DMGLOBAL"), namen.indexOf("DMBASIS"));
    EXPECT_LT(namen.indexOf("DMBASIS"), namen.indexOf("DMREORG"));

    // A payment kind entered through the code-list module while the cash book
    // runs: "Bar" makes it a cash kind, "Überweisung" does not.
    auto start = [&] {
        // Built directly over dm instead of through open(), so that the window and the code-list
        // module share one connection, and held by the caller, who can end it before starting the
        // next.
        auto w = createKasseWindow(*dm, {"4", "ANNA"}, hooks);
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT needs a function
        // returning void.
        EXPECT_TRUE(w->created());
        kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_OK, Qt::LeftButton); });
        EXPECT_TRUE(w->ErsteAktivierung()) << errors.messages.join("\n").toStdString();
        return w;
    };
    auto w = start();
    QStringList arten;
    for (int i = 0; i < w->CB_Zahlarten->count(); ++i)
        arten << w->CB_Zahlarten->item(i)->text();
    EXPECT_EQ(arten, QStringList{"1-Bar"});
    kh::db::Query& za = DMBASIS->Qy_B_Za;
    za.Open();
    for (auto [nr, name, art] : {std::tuple{"3", "Kasse Laden", "Bar"}, {"4", "Bank", "Überweisung"}}) {
        za.Append();
        za.FieldByName("KH_IND1").setAsString(QString::fromUtf8(nr));
        za.FieldByName("KH_A1").setAsString(QString::fromUtf8(name));
        // Only the word in KH_A2 is given here, whereas the fixture's rows set the letter in KH_A3
        // themselves.
        za.FieldByName("KH_A2").setAsString(QString::fromUtf8(art));
        za.Post();
    }
    za.Close();
    // The first window has to be closed and gone before the next start, or it would count as a
    // second cash book.
    w->FormClose();
    w.reset();
    w = start();
    arten.clear();
    for (int i = 0; i < w->CB_Zahlarten->count(); ++i)
        arten << w->CB_Zahlarten->item(i)->text();
    EXPECT_EQ(arten, (QStringList{"1-Bar", "3-Kasse Laden"}));
    w->FormClose();
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join("\n").toStdString();
}

// An error while closing the tables after "No" must be reported and must not leave
// ErsteAktivierung() as an exception. The second half shows that the tables were released all the
// same, although the first window still exists.
TEST_P(KasseFenster, AFailedCloseOfTheClosedDayIsReportedAndTheProgramStillEnds)
{
    kh::test::insertRow(db(), "KASSENTAGE", {{"KT_DATUM", QDate::currentDate()}, {"KT_ANFANG", 7}, {"KT_ENDE", 7},
                                             {"KT_BESTAND", 7}, {"KT_OK", true}});
    {
        FragePrompts frage(PromptNo);
        TFrm_Kasse& w = open();
        // "No" to "Kasse schon abgeschlossen - Weiter ?": the bookings table refuses to close once.
        frage.vorFrage = [&w] {
            // Set only when the question appears, so that it meets the close that follows the
            // answer and not one from earlier in the start. std::exchange() yields true once and
            // false from then on, so later closes go through; mutable lets the lambda change its
            // own flag.
            w.dmkasse()->Tb_Kasse.BeforeClose = [einmal = true](kh::db::DataSet&) mutable {
                if (std::exchange(einmal, false))
                    throw TaggedError(QStringLiteral("Tabelle gesperrt"));
            };
        };
        EXPECT_FALSE(w.ErsteAktivierung());
        EXPECT_EQ(frage.texts.last(), "Kasse schon abgeschlossen - Weiter ?");
        // Joined with "|", so a second message would show up here. The original text stands last,
        // behind the tags.
        EXPECT_EQ(errors.messages.join("|").toStdString(), "KAS-(20) KAS-(16) Tabelle gesperrt");
        EXPECT_TRUE(tagZeile(db(), QDate::currentDate()).ok);
    }
    // Nothing stays locked: the next start reopens the day.
    errors.messages.clear();
    prompts.answer = PromptYes;
    // The prompts of the block above are gone, so the fixture's own are put back before the
    // program asks again.
    setPrompts(&prompts);
    TFrm_Kasse& w = open();
    EXPECT_TRUE(w.ErsteAktivierung()) << errors.messages.join("\n").toStdString();
    EXPECT_FALSE(tagZeile(db(), QDate::currentDate()).ok);
}

TEST_P(KasseFenster, PaymentPagePicksTheRangeShowsItsStatementAndMovesInTheList)
{
    for (auto [art, nr] : {std::pair{"K", 10001}, {"K", 10002}, {"L", 50001}})
        kh::test::insertRow(db(), "ZAHLUNGEN", {{"ZA_ART", art}, {"ZA_ADRESSNR", nr}, {"ZA_ZAHLBETRAG", 10},
                                                {"ZA_ZAHLNR", 1}, {"ZA_DATUM", QDate::currentDate()},
                                                {"ZA_KASSE", false}});
    // The pick list answers in turn; "fehler" raises.
    QList<bool> gefragt;
    QVariantList antworten;
    // Notes which kind was asked for, then uses up one prepared answer. takeFirst() needs an
    // entry, so a case must supply one for each call it expects.
    hooks.adresseSuchen = [&](bool kunden) {
        gefragt << kunden;
        const QVariant a = antworten.takeFirst();
        if (a == QVariant("fehler"))
            throw TaggedError(QStringLiteral("Pickliste kaputt"));
        return a;
    };
    TFrm_Kasse& w = open();
    w.show();
    kh::test::whenModal<TFrm_Anfang>([](TFrm_Anfang& d) { QTest::mouseClick(d.BB_OK, Qt::LeftButton); });
    ASSERT_TRUE(w.ErsteAktivierung());
    w.PG->setCurrentIndex(1);
    w.CB_Zahlarten->item(0)->setCheckState(Qt::Checked);
    for (DBNavigator::Button b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last})
        EXPECT_FALSE(w.DBNavigator2->button(b)->isEnabled());   // nothing read yet
    EXPECT_TRUE(w.SpeedButton1->toolTip().isEmpty());

    // "Alle übernehmen" offers no pick list.
    QTest::keyClick(w.ED_VON, Qt::Key_F4);
    // In this setting no answer is prepared either, so the key must not reach the hook at all.
    EXPECT_TRUE(gefragt.isEmpty());

    QTest::mouseClick(w.RG_ZahlArt[1], Qt::LeftButton);
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    ASSERT_TRUE(w.BB_Uebernahme->isEnabled());
    QToolButton* vonKnopf = knopf(w.ED_VON, w.ED_VONButton);
    QToolButton* bisKnopf = knopf(w.ED_BIS, w.ED_BISButton);
    ASSERT_NE(vonKnopf, nullptr);
    ASSERT_NE(bisKnopf, nullptr);
    enum Weg { F4, Knopf };
    struct Fall { int auswahl; QLineEdit* feld; Weg weg; QVariant antwort; const char* text; };
    // The order matters: the two cases that expect the untouched upper end 99999 come before the
    // one that sets it to 10002.
    const Fall faelle[] = {
        {1, w.ED_VON, F4, 10002, "10002"},
        {1, w.ED_BIS, Knopf, QVariant(), "99999"},        // nothing chosen
        {1, w.ED_BIS, Knopf, QVariant("fehler"), "99999"}, // the pick list's error is ignored
        {1, w.ED_BIS, Knopf, 10002, "10002"},
        {2, w.ED_VON, Knopf, 50001, "50001"},
        {2, w.ED_BIS, F4, 50001, "50001"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        QTest::mouseClick(w.RG_ZahlArt[f.auswahl], Qt::LeftButton);
        gefragt.clear();
        antworten = {f.antwort};
        if (f.weg == F4)
            QTest::keyClick(f.feld, Qt::Key_F4);
        else
            QTest::mouseClick(f.feld == w.ED_VON ? vonKnopf : bisKnopf, Qt::LeftButton);
        // Asked exactly once, with true for customers (choice 1) and false for suppliers (choice
        // 2).
        EXPECT_EQ(gefragt, QList<bool>{f.auswahl == 1});
        EXPECT_EQ(f.feld->text(), QString::fromLatin1(f.text));
    }
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join("\n").toStdString();

    // Suppliers 50001 to 50001; the hint is the statement that ran.
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    ASSERT_EQ(w.DBU_Zahlungen->model()->rowCount(), 1);
    EXPECT_EQ(w.SpeedButton1->toolTip(), w.dmkasse()->ZahlungenText());
    EXPECT_TRUE(w.SpeedButton1->toolTip().contains("ZA_ART")) << w.SpeedButton1->toolTip().toStdString();
    QTest::mouseClick(w.RG_ZahlArt[0], Qt::LeftButton);
    QTest::mouseClick(w.BB_Ansicht, Qt::LeftButton);
    ASSERT_EQ(w.DBU_Zahlungen->model()->rowCount(), 3);
    EXPECT_TRUE(w.SpeedButton1->toolTip().startsWith("SELECT * FROM ZAHLUNGEN"));
    // For all payments the statement has no condition on ZA_ART; compare the supplier list above,
    // where it must appear.
    EXPECT_FALSE(w.SpeedButton1->toolTip().contains("ZA_ART")) << w.SpeedButton1->toolTip().toStdString();

    // The navigator moves in the listed payments, and the grid with it.
    kh::db::DataSet& mm = w.dmkasse()->MM_Zahlungen;
    QTest::mouseClick(w.DBNavigator2->button(DBNavigator::Last), Qt::LeftButton);
    // The listed order is 10001, 10002, 50001, so Last is row 2 and Prior leads to 10002. At
    // either end the button leading further is off.
    EXPECT_EQ(mm.FieldByName("ZA_ADRESSNR").asInteger(), 50001);
    EXPECT_EQ(w.DBU_Zahlungen->currentIndex().row(), 2);
    EXPECT_FALSE(w.DBNavigator2->button(DBNavigator::Next)->isEnabled());
    QTest::mouseClick(w.DBNavigator2->button(DBNavigator::Prior), Qt::LeftButton);
    EXPECT_EQ(mm.FieldByName("ZA_ADRESSNR").asInteger(), 10002);
    QTest::mouseClick(w.DBNavigator2->button(DBNavigator::First), Qt::LeftButton);
    EXPECT_EQ(mm.FieldByName("ZA_ADRESSNR").asInteger(), 10001);
    EXPECT_EQ(w.DBU_Zahlungen->currentIndex().row(), 0);
    EXPECT_FALSE(w.DBNavigator2->button(DBNavigator::Prior)->isEnabled());
}

// The TEST_P cases run only through this instantiation; the dialog test is a plain TEST and does
// not depend on it.
KH_INSTANTIATE_DB_TEST(KasseFenster);

} // namespace
