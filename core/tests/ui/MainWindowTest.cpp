/*
 * Drives the main window through login, closing, satellite starts and the opening of windows, with
 * a FakeSession behind it. A test sets the session's answers first, as the login reads them, then
 * logs in through FormActivate or UserAnmeldung and triggers entries of ActionList1. What happened
 * is read from session.calls, from the recorded prompts and errors, and from the widgets.
 * MenuOnScreen replaces the screen density, so that sizes do not depend on the machine.
 */
#include "core/app/Prompts.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/MainSession.h"
#include "core/ui/MenuRights.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/tests/ui/FakeMainSession.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace kh;
using kh::test::FakeSession;
using kh::test::RecordingPrompts;


TEST(TFRM_MENUE, SuperuserLoginSetsCaptionRightsAndStatusBar)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
    // Must be set before FormActivate, which logs in and applies the rights.
    session.rights = QStringLiteral("12,40,999,x");
    TFRM_MENUE menu(session);
    menu.FormActivate();

    EXPECT_EQ(menu.windowTitle(), QStringLiteral("KISTENHOF2000 [Mandant: Obsthof Nord][User: admin]"));
    // 12 is Hauptartikel and 40 is LieferscheinVK; 999 and x lock nothing.
    EXPECT_FALSE(menu.ActionList1.value(QStringLiteral("Hauptartikel"))->isEnabled());
    EXPECT_FALSE(menu.ActionList1.value(QStringLiteral("LieferscheinVK"))->isEnabled());
    EXPECT_TRUE(menu.ActionList1.value(QStringLiteral("Kunden"))->isEnabled());
    EXPECT_EQ(menu.Statusbar->PanelText(0), QStringLiteral("/srv/kh/7/DATEN/"));
    EXPECT_EQ(menu.Statusbar->PanelText(1), QStringLiteral("Obsthof Nord"));
    EXPECT_EQ(menu.Statusbar->PanelText(2), QStringLiteral("admin"));
    // The memo logs the steps of the login in the order they ran; the "OK" at the end shows that
    // it got through them.
    EXPECT_EQ(menu.Memo1->toPlainText().split(QLatin1Char('\n')),
              (QStringList{"Datenbank geöffnet", "Parameter gelesen", "Menuecaption", "Menuerechte",
                           "SetVersion", "SetSprache", "SetBackground", "SetToolbar", "OK"}));
    EXPECT_FALSE(menu.terminateRequested());
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_TRUE(services.errors.isEmpty());

    // A second activation does not log in again.
    menu.FormActivate();
    // FormActivate runs whenever the window is activated, so the login dialog must be tied to the
    // first time.
    EXPECT_EQ(session.calls.count(QStringLiteral("ShowAnmeldung")), 1);
}

TEST(TFRM_MENUE, CancelledLoginOrClosedDatabaseEndsTheProgram)
{
    kh::test::RecordingServices services;
    {
        // The blocks have recorders of their own, so the second one starts with an empty list of
        // prompts.
        RecordingPrompts prompts;
        FakeSession session;
        session.loginOk = false;
        TFRM_MENUE menu(session);
        menu.UserAnmeldung();
        EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Programm wird beendet !")});
        EXPECT_TRUE(menu.terminateRequested());
        // The database is opened after the login, so a cancelled login must not reach it.
        EXPECT_FALSE(session.calls.contains(QStringLiteral("OpenDatenbank")));
    }
    {
        RecordingPrompts prompts;
        FakeSession session;
        session.openOk = false;
        TFRM_MENUE menu(session);
        menu.UserAnmeldung();
        EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Datenbankverbindung nicht OK")});
        EXPECT_TRUE(menu.terminateRequested());
        // Tenant and user join the caption only after the database is open; here the bare program
        // name stays.
        EXPECT_EQ(menu.windowTitle(), QStringLiteral("KISTENHOF2000"));
    }
}

TEST(TFRM_MENUE, CloseAsksOnceAndLogsOffOnYes)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    // Drops the calls of the login, so the list below holds just those of closing.
    session.calls.clear();

    prompts.answer = PromptNo;
    menu.ActionList1.value(QStringLiteral("Beenden"))->trigger();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Programm beenden ?")});
    // After a No nothing may have been undone: no logoff, no closed database.
    EXPECT_TRUE(session.calls.isEmpty());
    EXPECT_TRUE(session.connected);

    prompts.answer = PromptYes;
    QCloseEvent close;
    // sendEvent delivers the event before it returns, so the answer can be read from it on the
    // next line.
    QApplication::sendEvent(&menu, &close);
    EXPECT_TRUE(close.isAccepted());
    // The order counts: the user is logged off while the database is still open.
    EXPECT_EQ(session.calls, (QStringList{QStringLiteral("UserAbmelden"), QStringLiteral("CloseDatenbank")}));
}

TEST(TFRM_MENUE, SuperuserWindowsAreRefusedToOthers)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
    // The superuser is "admin"; the capitals make this another user, so the comparison must
    // respect case.
    session.user = QStringLiteral("ADMIN");
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    menu.ActionList1.value(QStringLiteral("Benutzer"))->trigger();
    menu.ActionList1.value(QStringLiteral("Parameter"))->trigger();
    menu.ActionList1.value(QStringLiteral("BestandsAEND"))->trigger();
    // Two windows are refused for lack of rights. BestandsAEND gives a different message, that it
    // is not there.
    EXPECT_EQ(prompts.texts, (QStringList{QStringLiteral("keine Administratorrechte"),
                                          QStringLiteral("keine Administratorrechte"),
                                          QStringLiteral("nicht vorhanden!")}));
    // Still 0, as a refused entry must stop before it sets a help context.
    EXPECT_EQ(session.helpContext, 0);
}

TEST(TFRM_MENUE, SatelliteEntryStartsTheProgramWithTenantAndUser)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The FIBU entry starts a program of this name from the session's programDir.
    const QString satellite = programDir.filePath(QStringLiteral("khgdi"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SATELLITE_ECHO), satellite));
    QFile::setPermissions(satellite, QFile::permissions(satellite) | QFile::ExeOwner);
    const QString out = programDir.filePath(QStringLiteral("args.txt"));
    qputenv("KH_ECHO_OUT", out.toLocal8Bit());

    FakeSession session;
    session.programDir = programDir.path();
    // Apostrophe, blank and quotes in one name would break a command line put together as text.
    session.user = QStringLiteral("O'Neil \"Obst\"");
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    menu.ActionList1.value(QStringLiteral("FIBU"))->trigger();

    // Read straight after the trigger, so the entry has to wait until the program has ended.
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("7\nO'Neil \"Obst\"\n"));
    EXPECT_TRUE(prompts.texts.isEmpty());
    qunsetenv("KH_ECHO_OUT");
}

TEST(TFRM_MENUE, PopUpMenuEndsTheProgramAndShowsOrHidesTheFavourites)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();

    QStringList captions;
    // menuEntryCaption reports the separator as "-", though its own text is empty.
    for (const QAction* entry : menu.PopupMenu1->actions())
        captions << menuEntryCaption(entry);
    EXPECT_EQ(captions, (QStringList{"Toolbar", "Toolbar sichtbar", "-", "Beenden"}));

    // The check mark starts unchecked and only changes what is shown now.
    EXPECT_FALSE(menu.ToolbarSichtbar->isChecked());
    menu.ToolbarSichtbar->trigger();
    EXPECT_TRUE(menu.ToolbarSichtbar->isChecked());
    // isHidden, not isVisible: the main window is not shown in this test, so isVisible would be
    // false for the toolbar in either state.
    EXPECT_FALSE(menu.KHToolBar->isHidden());
    menu.ToolbarSichtbar->trigger();
    EXPECT_FALSE(menu.ToolbarSichtbar->isChecked());
    EXPECT_TRUE(menu.KHToolBar->isHidden());

    prompts.answer = PromptNo;
    // The last entry is Beenden. It asks the same question as the menu's own entry, and the No
    // keeps the session connected.
    menu.PopupMenu1->actions().last()->trigger();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Programm beenden ?")});
    EXPECT_TRUE(session.connected);
}

namespace {
// A main window on a screen of a chosen density.
class MenuOnScreen : public TFRM_MENUE
{
public:
    // The base constructor runs before m_ppi is set, and a virtual call made there would not reach
    // the override below. The chosen density therefore takes effect later, when the window is
    // shown.
    MenuOnScreen(MainSession& session, int ppi)
        : TFRM_MENUE(session)
        , m_ppi(ppi)
    {
    }

protected:
    int screenPixelsPerInch() const override { return m_ppi; }

private:
    int m_ppi;
};
} // namespace

TEST(TFRM_MENUE, ShowingScalesTheWindowToTheScreenDensity)
{
    kh::test::RecordingServices services;
    FakeSession session;
    // At the design density the window keeps its size (at least 714 x 617,
    // more where the menu needs it); at 120 it grows by 120/96.
    MenuOnScreen design(session, 96);
    design.show();
    const QSize base = design.size();
    // A lower bound, because the font may make the menu need more room than the design gives.
    EXPECT_GE(base.width(), 714);
    EXPECT_GE(base.height(), 617);
    MenuOnScreen dense(session, 120);
    dense.show();
    // Multiplied before dividing, as 120 / 96 alone is 1 in whole numbers: a width of 714 gives
    // 892, a height of 617 gives 771.
    EXPECT_EQ(dense.size(), QSize(base.width() * 120 / 96, base.height() * 120 / 96));
}

TEST(TFRM_MENUE, LanguagePictureOfTheTenantIsShownWhenItExists)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("DE.BMP"));
    QImage flag(16, 10, QImage::Format_RGB32);
    flag.fill(Qt::red);
    // A real picture file is needed, because the label is checked for the loaded size.
    ASSERT_TRUE(flag.save(picture, "BMP"));

    FakeSession session;
    session.languagePicture = dir.filePath(QStringLiteral("FEHLT.BMP"));
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    // A missing file leaves the label empty, and the last line of the test shows that no prompt
    // comes up for it.
    EXPECT_TRUE(menu.Image_Sprache->pixmap().isNull());

    session.languagePicture = picture;
    // Unlike a second FormActivate, this call does log in again and so reads the new path.
    menu.UserAnmeldung();
    // The label holds the picture in its own size, not scaled.
    EXPECT_EQ(menu.Image_Sprache->pixmap().size(), QSize(16, 10));

    // A tenant without a picture of its own keeps the one shown.
    session.languagePicture = dir.filePath(QStringLiteral("FEHLT.BMP"));
    menu.UserAnmeldung();
    EXPECT_FALSE(menu.Image_Sprache->pixmap().isNull());
    EXPECT_TRUE(prompts.texts.isEmpty());
}

TEST(TFRM_MENUE, DocumentEntriesSetDirectionKindCashSaleAndCaption)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    QString opened;
    const QStringList windows{"TFrm_VKBeleg", "TFrm_EKBeleg", "TFrm_LagerStapel"};
    // The registration belongs to the class and not to this menu, and the handler refers to the
    // local variable opened. It therefore has to be taken back before the test returns.
    for (const QString& window : windows)
        TFRM_MENUE::registerWindow(window, [&opened](QWidget*, const MenuEntryDef& entry) {
            opened = entry.windowClass + QLatin1Char(' ') + entry.windowCaption;
        });

    // In menu order: a purchase entry leaves the cash-sale flag as the sales entry before set it.
    struct Case { const char* action; const char* richtung; const char* art; const char* window; bool cash; };
    // The order of the rows matters. Barverkauf sets the flag, the two purchase entries after it
    // still see true, RechnungVK clears it, and LieferscheineEK then sees false.
    const Case cases[] = {
        {"Barverkauf", "V", "R", "TFrm_VKBeleg Barverkauf", true},
        {"ReklamationEK", "E", "K", "TFrm_EKBeleg Einkauf / Reklamation", true},
        {"BestellungenEK", "E", "B", "TFrm_EKBeleg Einkauf / Bestellung", true},
        {"RechnungVK", "V", "R", "TFrm_VKBeleg Verkauf/Rechnung", false},
        {"AngebotVK", "V", "N", "TFrm_VKBeleg Verkauf/Angebot", false},
        {"GutschriftenVK", "V", "G", "TFrm_VKBeleg Verkauf/Gutschrift", false},
        {"LieferscheineEK", "E", "L", "TFrm_EKBeleg Einkauf / Lieferschein", false},
        {"Lagerbuchung", "L", "", "TFrm_LagerStapel Stapelerfassung", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so an entry that opens nothing cannot pass with the text of the
        // one before.
        opened.clear();
        menu.ActionList1.value(QLatin1String(c.action))->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(c.window)) << c.action;
        EXPECT_EQ(session.richtung, QLatin1String(c.richtung)) << c.action;
        // The last row expects an empty kind right after an entry that set L, so a stock entry
        // must clear the kind and not just leave it.
        EXPECT_EQ(session.art, QLatin1String(c.art)) << c.action;
        EXPECT_EQ(session.barverkauf, c.cash) << c.action;
    }
    // The context left by the last entry triggered, Lagerbuchung.
    EXPECT_EQ(session.helpContext, 10027);
    EXPECT_TRUE(prompts.texts.isEmpty());
    // Replaces the handlers by empty ones, so that none keeps a reference to opened after it is
    // gone.
    for (const QString& window : windows)
        TFRM_MENUE::registerWindow(window, {});
}

TEST(TFRM_MENUE, AtDesignSizeEveryMenuAndStatusTextShowsAndSeparatorsAreLines)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    // The program file is found, so the status bar shows its date and time.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // An empty file with the name of the running program is enough, as its date and time are what
    // the status bar shows.
    QFile program(programDir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    FakeSession session;
    session.programDir = programDir.path();
    MenuOnScreen menu(session, 96);
    menu.show();
    // Positions and widths are measured below, so the window must really be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.UserAnmeldung();
    // Lets the layout work that the login left in the event queue finish before anything is
    // measured.
    QApplication::processEvents();
    // Exact here, unlike the lower bound in the density test: after the login no menu or status
    // text may have widened the window.
    EXPECT_EQ(menu.width(), 714);
    EXPECT_EQ(menu.height(), 617);

    // Each status panel is wide enough for its text.
    for (int i = 0; i < menu.Statusbar->PanelCount(); ++i) {
        const QLabel* panel = menu.Statusbar->Panel(i);
        // contentsRect leaves out the frame and margins, so this is the room the text really has.
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
            << panel->text().toStdString();
    }
    // 10 characters for the date, a blank and 8 for the time.
    EXPECT_EQ(menu.Statusbar->PanelText(3).size(), 19); // "dd.MM.yyyy hh:mm:ss"

    // No heading is pushed behind the extension button.
    QMenuBar* bar = menu.menuBar();
    for (QAction* heading : bar->actions()) {
        const QRect at = bar->actionGeometry(heading);
        // A heading that found no room has an empty rectangle or one outside the bar.
        EXPECT_TRUE(at.isValid() && bar->rect().contains(at)) << heading->text().toStdString();
    }
    // Qt's internal name for the button that holds headings without room. It may not exist at all,
    // so null passes too.
    const auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!extension || extension->isHidden());

    // Separators are drawn as lines, with no caption of their own; the menu
    // walk still reports them as "-".
    const QList<QAction*> entries = menuEntriesInOrder(bar);
    const auto& definition = mainMenuDefinition();
    ASSERT_EQ(entries.size(), int(definition.size()));
    // Entry 2 of the popup menu is its separator, so both menus go through the same checks.
    QList<QAction*> separators{menu.PopupMenu1->actions().at(2)};
    for (int i = 0; i < entries.size(); ++i) {
        // The table decides which entries must be separators, and the others are checked for not
        // being one.
        if (definition[size_t(i)].effect == MenuEffect::Separator)
            separators << entries[i];
        else
            EXPECT_FALSE(entries[i]->isSeparator()) << i;
    }
    for (const QAction* separator : separators) {
        EXPECT_TRUE(separator->isSeparator());
        EXPECT_TRUE(separator->text().isEmpty());
        EXPECT_EQ(menuEntryCaption(separator), QStringLiteral("-"));
    }
}

TEST(TFRM_MENUE, HelpEntryShowsTheContentsOfTheHelp)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    int contents = 0;
    // The hook is called for the entry "Hilfe"; counting shows that one trigger makes one call.
    uiServices().showHelpContents = [&] { ++contents; };
    FakeSession session;
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    menu.ActionList1.value(QStringLiteral("Hilfe"))->trigger();
    EXPECT_EQ(contents, 1);

    // The exception has to be caught inside the menu's handler, as Qt does not support exceptions
    // passing through its signal code. It ends up as one recorded error with the prefix of that
    // handler.
    uiServices().showHelpContents = [] { throw std::runtime_error("Hilfe fehlt"); };
    menu.ActionList1.value(QStringLiteral("Hilfe"))->trigger();
    EXPECT_EQ(services.errors, QStringList{QStringLiteral("HP-(80) Hilfe fehlt")});
}

TEST(TFRM_MENUE, MissingSatellitesAndUnbuiltModulesSaySoAndTheUserStaysLoggedIn)
{
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    FakeSession session;
    // The directory is empty, so no satellite program can be found in it.
    session.programDir = programDir.path();
    TFRM_MENUE menu(session);
    menu.UserAnmeldung();
    // From here the list shows whether a failed start touched the login.
    session.calls.clear();

    // Neither the backup nor another satellite is installed: the message names
    // the program only, and the backup leaves the login alone.
    menu.ActionList1.value(QStringLiteral("Datensicherung"))->trigger();
    menu.ActionList1.value(QStringLiteral("Kassenbuch"))->trigger();
    // The message writes the program name in capitals, while the file on disk is in small letters,
    // as khbackup below.
    EXPECT_EQ(prompts.texts,
              (QStringList{QStringLiteral("Das Programm KHBACKUP ist in diesem Programmstand noch nicht vorhanden !"),
                           QStringLiteral("Das Programm KHKASSE ist in diesem Programmstand noch nicht vorhanden !")}));
    EXPECT_TRUE(session.calls.isEmpty()) << session.calls.join(u',').toStdString();
    EXPECT_TRUE(session.connected);
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(u'\n').toStdString();

    // The entry without an action, whose module is not built.
    prompts.texts.clear();
    // The entry has no action and so no place in ActionList1; it is looked up by its text in the
    // submenus instead.
    QAction* import = nullptr;
    for (QMenu* sub : menu.menuBar()->findChildren<QMenu*>())
        for (QAction* item : sub->actions())
            if (item->text() == QLatin1String("Datenimport"))
                import = item;
    // Stops here if the text was not found, before the pointer is used.
    ASSERT_TRUE(import);
    import->trigger();
    EXPECT_EQ(prompts.texts,
              QStringList{QStringLiteral("Der Datenimport ist in diesem Programmstand noch nicht vorhanden !")});

    // With the backup program present the tenant is closed for it and the
    // login runs again afterwards.
    const QString backup = programDir.filePath(QStringLiteral("khbackup"));
    // The echo program takes the place of the backup: what matters is that a startable file of
    // this name exists.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SATELLITE_ECHO), backup));
    QFile::setPermissions(backup, QFile::permissions(backup) | QFile::ExeOwner);
    qputenv("KH_ECHO_OUT", programDir.filePath(QStringLiteral("args.txt")).toLocal8Bit());
    menu.ActionList1.value(QStringLiteral("Datensicherung"))->trigger();
    qunsetenv("KH_ECHO_OUT");
    // The first three calls are what counts: log off, close the database, show the login. The
    // login that follows adds more calls, so the length is a lower bound.
    ASSERT_GE(session.calls.size(), 3);
    EXPECT_EQ(session.calls.mid(0, 3),
              (QStringList{QStringLiteral("UserAbmelden"), QStringLiteral("CloseDatenbank"), QStringLiteral("ShowAnmeldung")}));
}
