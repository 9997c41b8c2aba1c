// KHGDI as the program builds it: its start-up, its window and settings,
// with only the login, the notice and the programs it starts replaced.
#include "core/ui/ApplicationHint.h"
#include "accounting/khgdi/ui/TFrm_GDI_Schnittstelle.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"
#include "core/base/HelpContexts.h"

#include <QCheckBox>
#include <QDir>
#include <QStackedWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khgdi;

namespace {

// Takes the place of the message windows: each prompt is answered at once and its text kept in
// order. As a member of the fixture it is registered before SetUp runs and removed only after
// TearDown.
class Recording : public Prompts
{
public:
    Recording() { setPrompts(this); }
    ~Recording() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        // The text is kept before the throw, so a message that fails still appears in the list.
        texts << text;
        if (!failOn.isEmpty() && text == failOn)
            throw TaggedError(QStringLiteral("Meldung nicht darstellbar"));
        // Yes wins wherever it is offered, so questions are answered with consent and a run goes
        // on without waiting.
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
    QStringList texts;
    QString failOn;   // a message whose window cannot be shown
};

// The application's error handler, recording what reaches it.
class ErrorRecorder
{
public:
    // The handler in force is saved before it is replaced. The new one captures this object, so
    // the destructor must put the old one back or later errors would call into a dead recorder.
    ErrorRecorder() : m_saved(uiServices().reportError)
    {
        uiServices().reportError = [this](const QString& message, const QString&) { messages << message; };
    }
    ~ErrorRecorder() { uiServices().reportError = m_saved; }
    QStringList messages;

private:
    std::function<void(const QString&, const QString&)> m_saved;
};

// Gives each test a tenant database, recorded messages and hooks that need no user. A test adjusts
// the hooks, calls open() and works on the window it returns; the tenant number that opens is 4.
class KhgdiWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A skip or a fatal failure in the base set-up only leaves that function, so this one has
        // to return by itself before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"NUMMERNNEU", "KHBASIS", "PROTOKOLL", "BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL",
                     "PFANDART", "STEUER", "WAEHRUNG", "ZAHLUNGEN", "GDITAB"},
                    "12-Kunden");
        if (HasFatalFailure())
            return;
        test::createViews(db(), {"FIBUBEKD", "FIBUBELF"});
        hooks.notice = [this](const QString& t) { notices << t; };
        // The login counts its calls and declines, so a start that has to ask for a user is seen
        // in the counter and ends with a failed activation.
        hooks.login = [this](QString&, QString&) { ++logins; return false; };
    }
    void TearDown() override
    {
        // The window was built on *dm and its hooks capture the fixture, so it goes before the
        // base class takes the tenant down.
        window.reset();
        SatelliteTenantTest::TearDown();
    }

    TFrm_GDI_Schnittstelle& open(const QStringList& args)
    {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist. References from an earlier open() dangle afterwards; a test that needs the old
        // window gone first calls window.reset().
        window = createGdiWindow(*dm, args, hooks);
        return *window;
    }

    std::unique_ptr<TFrm_GDI_Schnittstelle> window;
    GdiWindowHooks hooks;
    QStringList notices;
    int logins = 0;
    Recording prompts;
};

} // namespace

// Both starts fail during creation with a single message, the point at which main() returns
// without showing the window.
TEST_P(KhgdiWindow, StartWithoutArgumentsOrWithAnUnknownTenantEnds)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    // The whole list is compared, so the first start's message has to go before the second.
    prompts.texts.clear();
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Konnte Mandantennummer nicht finden"});
}

// ANNA from the command line is taken without a login only when status, computer name and menu
// right all fit. The statements build on one another: the last one restores the computer name and
// removes the right but sets no status, so the order of the cases matters.
TEST_P(KhgdiWindow, CommandLineUserCountsOnlyWhenLoggedInHereWithTheRight)
{
    struct Case
    {
        const char* what;
        const char* sql;
        bool asked;
    };
    const Case cases[] = {
        {"logged in here", "UPDATE USERTABLE SET US_STATUS = 1", false},
        {"logged off", "UPDATE USERTABLE SET US_STATUS = 0", true},
        {"logged in elsewhere", "UPDATE USERTABLE SET US_STATUS = 1, US_PCNAME = 'ANDERER-PC'", true},
        {"without the menu right", "UPDATE USERTABLE SET US_PCNAME = ?, US_RECHTE = '89-FIBU'", true},
    };
    for (const Case& c : cases) {
        // Only the statement with a placeholder gets a parameter: this computer's name, cut to 30
        // characters.
        if (QString(c.sql).contains('?'))
            db().exec(c.sql, {computerName().left(30)});
        else
            db().exec(c.sql);
        // The fixture lives through the whole loop, so counter and messages are reset for each
        // case.
        logins = 0;
        prompts.texts.clear();
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        ASSERT_TRUE(w.created()) << c.what;
        const bool active = w.FormActivate();
        EXPECT_EQ(logins > 0, c.asked) << c.what;
        // The login hook declines, so being asked and failing to activate go together here.
        EXPECT_EQ(active, !c.asked) << c.what;
        if (c.asked)
            EXPECT_TRUE(prompts.texts.contains("Programm wird beendet !")) << c.what;
        else
            EXPECT_EQ(dm->Benutzer.name, "ANNA");
        EXPECT_EQ(notices.last(), "Führen Sie vorher unbedingt eine Datensicherung durch !!");
        // The window is destroyed before the database is closed, and both happen before the next
        // case changes the user row.
        window.reset();
        dm->CloseDatenbank();
    }
}

// The first window changes the settings and the second must read them back. Since open() builds
// the second while the first still exists, the values have to be in the file before the first one
// is destroyed.
TEST_P(KhgdiWindow, SettingsRoundTripCountryAndDatevWithoutFile)
{
    {
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        ASSERT_TRUE(w.created());
        // The design values before anything was stored.
        EXPECT_TRUE(w.boxes.value("CB_WE")->isChecked());
        EXPECT_FALSE(w.boxes.value("CB_Za")->isChecked());
        EXPECT_EQ(w.edits.value("Ed_VonAdresseEK")->text(), "70000");
        w.DirEdit_FIBU->setText(tempDir() + "/FIBU");
        w.boxes.value("CB_WE")->setChecked(false);
        w.boxes.value("CB_Prot")->setChecked(true);
        w.edits.value("Ed_BisBelegVK")->setText("4711");
        // The directory is named but not created in this test, so it cannot hold a hand-over file
        // and the button ends with a message.
        w.BB_ToDATEVClick();
        EXPECT_EQ(prompts.texts.last(), "keine Standardschnisttstelle vorhanden !");
        w.boxes.value("CB_Za")->setChecked(true);
        // Ticking the box fills the payment ranges: the last address becomes ten nines and the
        // first date 1 January of the current year, 01.01.2024 for a run in 2024.
        w.boxes.value("cb_ZAAlles")->setChecked(true);
        EXPECT_EQ(w.edits.value("Ed_BisAdresseZA")->text(), "9999999999");
        EXPECT_EQ(w.edits.value("DE_VONDatumZA")->text(), QDate(QDate::currentDate().year(), 1, 1).toString("dd.MM.yyyy"));
    }
    // Values written by hand in other spellings are read as well.
    {
        QFile ini(prog + "/KHFIBU.INI");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        // The lines carry no section header, so they belong to the section the file ends with.
        // "no" must read as unticked and "Y" as ticked.
        ini.write("CB_Personenkonten_Checked=no\r\nCB_NurNichtEO_Checked=Y\r\n");
    }
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    EXPECT_EQ(w.DirEdit_FIBU->text(), tempDir() + "/FIBU");
    EXPECT_FALSE(w.boxes.value("CB_WE")->isChecked());
    EXPECT_TRUE(w.boxes.value("CB_Prot")->isChecked());
    EXPECT_FALSE(w.boxes.value("CB_Personenkonten")->isChecked());
    EXPECT_TRUE(w.boxes.value("CB_NurNichtEO")->isChecked());
    EXPECT_EQ(w.edits.value("Ed_BisBelegVK")->text(), "4711");
    // The settings are taken from the controls before FormActivate has run.
    const fibu::HandoverSettings s = w.settings();
    EXPECT_FALSE(s.we.aktiv);
    EXPECT_EQ(s.wa.bisBeleg, "4711");
    EXPECT_TRUE(s.erzeugerKz);
    EXPECT_FALSE(s.allePersonenkonten);

    ASSERT_TRUE(w.FormActivate());
    // isVisible() is true only when the window itself is shown, so the payment group can be
    // checked only after this call.
    w.show();
    // Country 2 hides the payments and changes the title. The missing ROM_PARA.INI is reported,
    // but the country is switched all the same; going back to 0 brings the payments back.
    w.RG_AreaClick(2);
    EXPECT_FALSE(w.Pn_ZA->isVisible());
    EXPECT_EQ(w.windowTitle(), "FIBU - Übergabe [Romania]");
    EXPECT_TRUE(prompts.texts.last().endsWith("ROM_PARA.INI nicht gefunden !"));
    w.RG_AreaClick(0);
    EXPECT_TRUE(w.Pn_ZA->isVisible());
    EXPECT_EQ(w.windowTitle(), "FIBU - Übergabe [Germany]");
}

// One sales invoice goes from the tables through the export file to the close-out mark: 10.00 net
// at 7 % gives 0.70 tax and 10.70 gross.
TEST_P(KhgdiWindow, GermanyRunThroughTheWindow)
{
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.FormActivate());
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", "Kunde"}, {"KD_BESTEUERUNG", 1}});
    // The accounts differ from one another, so the 8300 found in the file shows that SS_KONTO1 was
    // taken. The invoice line refers to this row by BP_SS = 1.
    test::insertRow(db(), "STEUER", {{"SS_NR", 1}, {"SS_BEZ", "7 %"}, {"SS_SATZ", 7.0}, {"SS_KONTO1", "8300"},
                                     {"SS_KONTO2", "8310"}, {"SS_KONTO3", "8320"}, {"SS_KONTO4", "8330"},
                                     {"SS_SKONTO", "8730"}});
    test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 5},
                                    {"BE_ADRESSNR", 10001}, {"BE_DATUM", QDate::currentDate()}, {"BE_NAME1", "Kunde"},
                                    {"BE_NETTO", 10.0}, {"BE_BRUTTO", 10.7}});
    test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 5},
                                       {"BP_POSART", "A"}, {"BP_SS", 1}, {"BP_STSATZ", 7.0}, {"BP_NETTO", 10.0}});
    QDir().mkpath(tempDir() + "/FIBU");
    w.DirEdit_FIBU->setText(tempDir() + "/FIBU");
    // The full sales range lets in document 5 of today; purchases are switched off, as payments
    // are before the run.
    w.boxes.value("cb_WAAlles")->setChecked(true);
    w.boxes.value("CB_WE")->setChecked(false);
    // The payments count from the run's tab too, where the parameters are not shown.
    w.boxes.value("CB_Za")->setChecked(true);
    w.PC1->setCurrentIndex(1);
    EXPECT_TRUE(w.settings().za.aktiv);
    w.boxes.value("CB_Za")->setChecked(false);
    w.BB_GDI->click();
    QFile f(tempDir() + "/FIBU/GDIFIBU2.STD");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The net amount stands against account 8300 with a minus sign, and its tax, 7 % of 10.00, as
    // -0.70. The file is read without text conversion, so the line end is checked too.
    EXPECT_TRUE(f.readAll().contains("<GKt>=8300<Txt>=Kunde<Btr>=-10.00<StB>=-0.70\r\n"));
    // click() does nothing on a disabled button, so this check tells a locked close-out apart from
    // one that failed to mark the document.
    EXPECT_TRUE(w.BB_FIBU_OK->isEnabled());
    w.BB_FIBU_OK->click();
    EXPECT_EQ(db().selectValue("SELECT BE_GDI FROM BELEG").toBool(), true);
    EXPECT_FALSE(QDir(dm->LogVerzeichnis).entryList({"FIBU_*.txt"}).isEmpty());
}

// The range from December 2006 to January 2007 crosses a year, which draws a warning when the
// parameter page is left. The second half saves the protocol through the file name hook.
TEST_P(KhgdiWindow, LeavingTheParametersChecksTheYearsAndTheProtocolIsSaved)
{
    const QString saved = tempDir() + "/prot.txt";
    hooks.speichernUnter = [saved] { return saved; };
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    w.edits.value("DE_VonDatumVK")->setText("01.12.2006");
    w.edits.value("DE_BisDatumVK")->setText("31.01.2007");
    w.PC1->setCurrentIndex(1);
    EXPECT_EQ(prompts.texts.last(), "Die Datumsangaben sind fehlerhaft ( Jahr BIS > VON )\nDies kann zu Problemen bei "
                                    "der Übergabe in die FIBU führen !");
    EXPECT_EQ(w.PC1->currentIndex(), 1);   // the page changes all the same

    w.ProtokollMemo->setPlainText("Übergabe\nZeile 2");
    w.BB_ProtSaveClick();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The umlaut is saved as the single byte DC, not as UTF-8, and the last line gets a line end
    // although the memo has none. The literal is split because the letters "be" would otherwise be
    // read as part of the hex escape.
    EXPECT_EQ(f.readAll(), QByteArray("\xDC" "bergabe\r\nZeile 2\r\n"));
}

// Exceptions do not leave the window: they reach the error handler with a tag naming the stage,
// (2) for creation and (4) for activation.
TEST_P(KhgdiWindow, ErrorsOfCreationAndActivationCarryTheirTags)
{
    ErrorRecorder errors;
    // The message about the unknown tenant now throws, which puts the failure inside creation.
    prompts.failOn = "Konnte Mandantennummer nicht finden";
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(errors.messages, QStringList{"FIBU-(2)Meldung nicht darstellbar"});

    errors.messages.clear();
    // The notice appears only on activation, so creation still succeeds and the error carries the
    // later tag.
    hooks.notice = [](const QString&) { throw TaggedError("Hinweisfenster fehlt"); };
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    // A failed activation ends the program: the window would work without its database.
    EXPECT_FALSE(w.FormActivate());
    EXPECT_EQ(errors.messages, QStringList{"FIBU-(4)Hinweisfenster fehlt"});
    // The activation broke off before a run was set up, so run() has nothing to return.
    EXPECT_EQ(w.run(), nullptr);
}

// Covers the keyboard first, then the status bar, whose text depends on the order of the window
// commands given here.
TEST_P(KhgdiWindow, EnterMovesBetweenControlsAndTheStatusBarNamesWindowCommands)
{
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QLineEdit* von = w.edits.value("Ed_VonBelegEK");
    QCheckBox* we = w.boxes.value("CB_WE");
    von->setFocus();
    // focusWidget() names the control that holds the focus within this window, whether or not the
    // window is the active one.
    ASSERT_EQ(w.focusWidget(), von);
    QTest::keyClick(von, Qt::Key_Return);
    QWidget* next = w.focusWidget();
    EXPECT_NE(next, von);
    // The Enter key of the number pad with Shift goes back, the opposite of Return, and must land
    // on the control the first step left.
    QTest::keyClick(next, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(w.focusWidget(), von);
    QTest::keyClick(von, Qt::Key_7);   // other keys reach the control (entered by Enter: all selected)
    EXPECT_EQ(von->text(), "7");
    // Enter never presses or ticks what has the focus.
    we->setFocus();
    QTest::keyClick(we, Qt::Key_Return);
    // CB_WE is ticked by design; Return has to leave the tick alone and only move the focus on.
    EXPECT_TRUE(we->isChecked());
    EXPECT_NE(w.focusWidget(), we);
    EXPECT_TRUE(w.isVisible());
    // The memos keep their line breaks.
    w.GDIMemo->setPlainText("[VERKAUF]");
    // The cursor goes to the end first, so the line break is added behind the text.
    w.GDIMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(w.GDIMemo, Qt::Key_Return);
    EXPECT_EQ(w.GDIMemo->toPlainText(), "[VERKAUF]\n");

    // Events left over from opening are worked off first, so that the next text can only come from
    // the move below.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.SB1->SimpleText(), "");   // placing the window on opening names nothing
    w.move(w.pos() + QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.SB1->SimpleText(), "Move");
    w.showMinimized();
    EXPECT_EQ(w.SB1->SimpleText(), "Icon");
    w.showMaximized();
    EXPECT_EQ(w.SB1->SimpleText(), "Zoome");
    w.showNormal();
    // sysCommandText() gives no text for a restore, so the word of the maximising before it stays.
    EXPECT_EQ(w.SB1->SimpleText(), "Zoome");   // a restore names nothing
    ASSERT_TRUE(w.FormActivate());
    // The connection is checked here so that its absence at the end can be put down to the
    // closing.
    ASSERT_TRUE(dm->Connected());
    // the hint of the control under the mouse shows in the status bar; the tabs are 30 pixels high
    kh::ApplicationHint::instance()->setHint("Von Belegnummer");
    EXPECT_EQ(w.SB1->SimpleText(), "Von Belegnummer");
    EXPECT_EQ(w.PC1->tabBar()->tabRect(0).height(), 30);
    w.close();
    EXPECT_EQ(w.SB1->SimpleText(), "Close");
    kh::ApplicationHint::instance()->setHint("danach");
    EXPECT_EQ(w.SB1->SimpleText(), "Close");   // a closed window no longer shows hints
    EXPECT_FALSE(dm->Connected());   // closing closes the database
}

// The list holds the context twice, once for the button and once for F1 pressed in an edit, so the
// key works from inside a control and each way opens the page once.
TEST_P(KhgdiWindow, HelpButtonAndF1ShowTheWindowsOwnPage)
{
    QList<int> shown;
    hooks.hilfe = [&shown](int context) { shown << context; };
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.SB_Help->click();
    w.edits.value("Ed_BisBelegVK")->setFocus();
    QTest::keyClick(w.edits.value("Ed_BisBelegVK"), Qt::Key_F1);
    EXPECT_EQ(shown, (QList<int>{GdiHelpContext, GdiHelpContext}));
    EXPECT_NE(GdiHelpContext, DefaultHelpContext);
    // The page is looked up in the source tree under the context number, so a changed number needs
    // a page file of the same name.
    QFile page(QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/%1.html").arg(GdiHelpContext));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains("FIBU - Übergabe"));

    ErrorRecorder errors;
    hooks.hilfe = {};
    w.SB_Help->click();   // no help viewer: nothing happens
    EXPECT_TRUE(errors.messages.isEmpty());
}

// Runs through the life of a placement: centred without one, stored, reused, kept behind a
// maximised run, and ignored when it is unusable. Each round builds on the file the previous one
// left.
TEST_P(KhgdiWindow, SizeAndPositionAreKeptInTheIniFile)
{
    QRect kept;
    {
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        ASSERT_TRUE(w.created());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Without a stored place the window opens centred.
        const QRect screen = w.screen()->availableGeometry();
        EXPECT_LE(std::abs(w.geometry().center().x() - screen.center().x()), 4);
        // Position and size both differ from those the window opened with, so finding them again
        // cannot be due to the defaults.
        kept = QRect(screen.topLeft() + QPoint(13, 17), w.size() + QSize(21, 40));
        w.setGeometry(kept);
        QCoreApplication::processEvents();
        w.close();
        // The window is gone before the file is read.
        window.reset();
    }
    QSettings ini(prog + "/KHFIBU.INI", QSettings::IniFormat);
    ini.beginGroup("Schnittstelle");
    EXPECT_EQ(ini.value("Frm_GDI_Schnittstelle_Left").toInt(), kept.left());
    EXPECT_EQ(ini.value("Frm_GDI_Schnittstelle_Height").toInt(), kept.height());
    EXPECT_EQ(ini.value("Frm_GDI_Schnittstelle_WindowState").toString(), "Normal");
    {
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.geometry(), kept);
        // This window is destroyed without close(), yet the next one must open maximised and still
        // know the normal place.
        w.showMaximized();
        QCoreApplication::processEvents();
        window.reset();   // the program ends with the window maximised
    }
    {
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isMaximized());
        w.showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.geometry(), kept);   // the normal place survived the maximised run
        window.reset();
    }
    // A place on no screen, or an unreadable size, is not used.
    struct Case
    {
        const char* what;
        const char* left;
        const char* width;
    };
    // The two cases fail at different points. "-30000" and "700" are numbers, so placementFrom()
    // accepts them and only the look at the screens can refuse the place; "breit" is no number, so
    // no placement comes about at all.
    for (const Case& c : {Case{"off every screen", "-30000", "700"}, Case{"size not a number", "10", "breit"}}) {
        QSettings set(prog + "/KHFIBU.INI", QSettings::IniFormat);
        set.setValue("Schnittstelle/Frm_GDI_Schnittstelle_Left", c.left);
        set.setValue("Schnittstelle/Frm_GDI_Schnittstelle_Width", c.width);
        set.setValue("Schnittstelle/Frm_GDI_Schnittstelle_WindowState", "Normal");
        // sync() writes the values to disk at once; without it they could still be in memory while
        // the window reads the file.
        set.sync();
        TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << c.what;
        const QRect screen = w.screen()->availableGeometry();
        // Up to 4 pixels beside the centre are accepted. A window placed by the stored values
        // would miss that by far in the first case.
        EXPECT_LE(std::abs(w.geometry().center().x() - screen.center().x()), 4) << c.what;
        window.reset();
    }
}

// The position in the probe list is the country number. Each flag is recognised by the colours at
// a few points, and the labels must share one place with just the chosen one visible.
TEST_P(KhgdiWindow, TheChosenCountryShowsItsFlagOnly)
{
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.FormActivate());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct Probe
    {
        QPoint at;
        QRgb colour;
    };
    // Flags are 36 x 24: stripes, Turkey's crescent (left of the centre) and star.
    const QList<QList<Probe>> probes{
        {{{18, 3}, qRgb(0, 0, 0)}, {{18, 12}, qRgb(0xDD, 0, 0)}, {{18, 20}, qRgb(0xFF, 0xCE, 0)}},
        {{{18, 5}, qRgb(255, 255, 255)}, {{18, 18}, qRgb(0xDC, 0x14, 0x3C)}},
        {{{5, 12}, qRgb(0, 0x2B, 0x7F)}, {{18, 12}, qRgb(0xFC, 0xD1, 0x16)}, {{30, 12}, qRgb(0xCE, 0x11, 0x26)}},
        {{{3, 3}, qRgb(0xE3, 0x0A, 0x17)}, {{8, 12}, qRgb(255, 255, 255)}, {{13, 12}, qRgb(0xE3, 0x0A, 0x17)},
         {{20, 12}, qRgb(255, 255, 255)}},
        {{{18, 2}, qRgb(0xAA, 0x15, 0x1B)}, {{18, 12}, qRgb(0xF1, 0xBF, 0)}, {{18, 22}, qRgb(0xAA, 0x15, 0x1B)}},
    };
    // The countries are not taken in ascending order, so a flag left over from an earlier choice
    // would show up.
    for (int land : {3, 1, 4, 2, 0}) {
        w.RG_AreaClick(land);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(w.IMG_Land[i]->isVisible(), i == land) << land << " " << i;
            EXPECT_EQ(w.IMG_Land[i]->geometry().topLeft(), w.IMG_Land[0]->geometry().topLeft()) << i;
        }
        const QImage flag = w.IMG_Land[land]->pixmap().toImage();
        // The probe points hold only for a picture of this size, so another size ends the test.
        ASSERT_EQ(flag.size(), QSize(36, 24)) << land;
        for (const Probe& p : probes[land])
        {
            const QRgb got = flag.pixel(p.at);
            // The largest difference of the three colour channels counts, up to 8: for an expected
            // red of 221, values from 213 to 229 pass.
            const int diff = std::max({std::abs(qRed(got) - qRed(p.colour)), std::abs(qGreen(got) - qGreen(p.colour)),
                                       std::abs(qBlue(got) - qBlue(p.colour))});
            EXPECT_LE(diff, 8) << "country " << land << " at " << p.at.x() << "," << p.at.y();
        }
    }
}

// The instantiation covers the whole suite, including the tests that follow it, because they are
// put together only when the program starts.
KH_INSTANTIATE_DB_TEST(KhgdiWindow);

// The country buttons run the exports: Poland by its page's button, Romania
// by its own, after which the close-out marks the exported document.
TEST_P(KhgdiWindow, CountryButtonsRunTheirExports)
{
    TFrm_GDI_Schnittstelle& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.FormActivate());
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", "Kunde"}, {"KD_BESTEUERUNG", 1}});
    // The invoice line below refers to this article. Unlike the run for Germany, this test enters
    // no tax row.
    test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "4711"}, {"HA_SPEZ_ERTRKTO", 8400}});
    test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 5},
                                    {"BE_ADRESSNR", 10001}, {"BE_DATUM", QDate::currentDate()}, {"BE_NAME1", "Kunde"},
                                    {"BE_WAEHRKZ", 1}, {"BE_NETTO", 10.0}, {"BE_BRUTTO", 10.7}});
    test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 5},
                                       {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "4711"}, {"BP_ADRESSNR", 10001},
                                       {"BP_DATUM", QDate::currentDate()}, {"BP_STSATZ", 7.0}, {"BP_NETTO", 10.0}});
    const QString out = tempDir() + "/FIBU";
    QDir().mkpath(out);
    w.DirEdit_FIBU->setText(out);
    w.boxes.value("cb_WAAlles")->setChecked(true);
    w.boxes.value("CB_WE")->setChecked(false);

    w.RG_AreaClick(1);
    // The export button itself is the page of the stack, so choosing the country must bring up
    // exactly this widget.
    ASSERT_EQ(w.NB_LAND->currentWidget(), w.SB_EXPORT_POLEN);
    w.SB_EXPORT_POLEN->click();
    QFile polen(out + "/KHPOLEN.TXT");
    ASSERT_TRUE(polen.open(QIODevice::ReadOnly)) << prompts.texts.join('|').toStdString();
    EXPECT_EQ(polen.readAll().count("\r\n"), 3) << "first line, address line, one detail line";
    // The log counts the one exported line, not the three lines of the file.
    EXPECT_TRUE(w.MEMO_START->toPlainText().contains("         1 Datensätze exportiert"));

    w.RG_AreaClick(2);
    ASSERT_EQ(w.NB_LAND->currentWidget(), w.SB_EXPORT_ROM);
    // Romania exports the same invoice once more.
    w.SB_EXPORT_ROM->click();
    EXPECT_TRUE(QFile::exists(out + "/KHDATEN.DBF")) << prompts.texts.join('|').toStdString();
    // The close-out must be open after the export, since a click on a disabled button would do
    // nothing.
    ASSERT_TRUE(w.BB_FIBU_OK->isEnabled());
    w.BB_FIBU_OK->click();
    EXPECT_EQ(db().selectValue("SELECT BE_GDI FROM BELEG").toBool(), true);
}

// ---- the DATEV export window -------------------------------------------------------

#include "accounting/common/ui/TfrmMain.h"

#include <QTableWidget>

// Takes one hand-over file through a good conversion, a file without bookings and one with a bad
// date, and then makes saving fail. The stages share the output directory, the settings file and
// the batch number in it, so their order matters.
TEST_P(KhgdiWindow, DatevWindowByKeysWritesTheKneFilesAndCountsTheBatch)
{
    const QString dir = QDir(prog).filePath("fibu");
    const QString out = QDir(prog).filePath("datev");
    QDir().mkpath(dir);
    QDir().mkpath(out);
    const QString file = dir + "/GDIFIBU2.STD";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One customer and one booking that balances: 119.00 against -100.00 and -19.00. The dates
        // are day, month and year with two digits each, here 15.01.2007.
        f.write("[GDI-Fibu]\r\n[Pk]=10001 <Nam>=Kunde Eins <Ort>=12345 Berlin <Str>=Weg 1 \r\n"
                "[Bu]=10001<Art>=R<BNr>=1<Dat>=150107<Txt>=Rechnung<Btr>=119.00<BDa>=150107\r\n"
                "<GKt>=8400<Txt>=Erloese<Btr>=-100.00<StB>=-19.00\r\n");
    }
    const QString ini = QDir(prog).filePath("KHDatev.ini");
    {
        ASSERT_TRUE(kh::datev::DatevIniAnlegen(ini));
        kh::IniFile again(ini);
        // The file keeps the last number used and the window offers the next: 0006 stored shows as
        // 0007. The conversion then stores 0007 and the window moves on to 0008.
        again.writeString("Userdata", "edANum_Text", "0006");
        ASSERT_TRUE(again.save());
    }

    // Opened from the hand-over window, which holds the tenant's connection.
    ASSERT_TRUE(open({"4", "ANNA"}).FormActivate());
    // The window is local to the test, so it is gone before TearDown destroys the hand-over
    // window.
    auto w = createDatevWindow(*dm, file);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Datev - Übergabe"));
    EXPECT_EQ(w->edQuelle->text(), file);
    EXPECT_EQ(w->edANum->text(), "0007");
    w->show();
    // The keys are typed one by one so that the limits of the edits apply: the eighth digit is
    // refused and the small letters become capitals.
    QTest::keyClicks(w->edBNum, "12345678");
    QTest::keyClicks(w->edDFV, "ab");
    QTest::keyClicks(w->edMNum, "42");
    QTest::keyClicks(w->edOutPath, out);
    EXPECT_EQ(w->edBNum->text(), "1234567");
    EXPECT_EQ(w->edDFV->text(), "AB");
    QTest::mouseClick(w->cmMD, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.value(prompts.texts.size() - 1), "Konvertierung erfolgreich!")
        << prompts.texts.join('|').toStdString();
    EXPECT_FALSE(prompts.texts.contains("KNE"));   // no format box here
    EXPECT_TRUE(w->memLog->toPlainText().contains("Konvertierung abgeschlossen."));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"ED00001", "ED00002", "EV01"}));
    EXPECT_EQ(kh::IniFile(ini).readString("Userdata", "edANum_Text"), "0007");
    EXPECT_EQ(w->edANum->text(), "0008");
    QFile ed2(out + "/ED00002");
    ASSERT_TRUE(ed2.open(QIODevice::ReadOnly));
    // Behind the leading 11 come the typed values AB and 1234567, then 42 filled up to 00042, the
    // batch number 0007 and the year 07 of the bookings, 22 characters in all.
    EXPECT_EQ(ed2.readAll().mid(6, 22), QByteArray("11AB123456700042000707"));

    // The grids with what was read, shown and hidden by a double click on "Protokoll".
    const int narrow = w->width();
    // The window grows by 550 pixels for the grids. The contra line belongs to its booking, so the
    // three data lines of the file give one customer and one booking row.
    QTest::mouseDClick(w->lbProtokoll, Qt::LeftButton);
    EXPECT_TRUE(w->gridsShown());
    EXPECT_EQ(w->width(), narrow + 550);
    EXPECT_EQ(w->grPK->rowCount(), 1);
    EXPECT_EQ(w->grBU->rowCount(), 1);
    QTest::mouseDClick(w->lbProtokoll, Qt::LeftButton);
    EXPECT_FALSE(w->gridsShown());
    EXPECT_EQ(w->width(), narrow);

    // A file without bookings closes the window and writes nothing new.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Without a booking there is no date to take the year from, so the conversion stops before
        // it writes, and the stored number stays 0007.
        f.write("[GDI-Fibu]\r\n[Pk]=10001 <Nam>=Kunde Eins <Ort>=12345 Berlin \r\n");
    }
    QTest::mouseClick(w->cmMD, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), "Datum kann nicht bestimmt werden. Konvertierung wird abgebrochen!");
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(kh::IniFile(ini).readString("Userdata", "edANum_Text"), "0007");

    // Its failures are messages of its own, without the wizard's tags.
    ErrorRecorder errors;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[GDI-Fibu]\r\n[Bu]=10001<Art>=R<BNr>=1<Dat>=320107<Txt>=R<Btr>=119.00<BDa>=150107\r\n");
    }
    // The window has been closed by the stage before, but click() works on a hidden button as
    // well.
    w->cmMD->click();
    EXPECT_EQ(prompts.texts.mid(prompts.texts.size() - 2),
              (QStringList{QString::fromUtf8("Zeile 2: Buchungsdatum \"320107\" ungültig"),
                           "Konvertierung ohne Erfolg abgebrochen!"}));
    ASSERT_TRUE(QFile::remove(ini));
    // A directory now bears the name of the settings file, so the file can be neither opened for
    // writing nor created.
    ASSERT_TRUE(QDir().mkpath(ini));
    w->cmSave->click();
    EXPECT_EQ(prompts.texts.last(), "Fehler beim Erzeugen der KHDatev.ini");
    // The failures came as prompts and did not pass through the application's error handler.
    EXPECT_EQ(errors.messages, QStringList());
}
