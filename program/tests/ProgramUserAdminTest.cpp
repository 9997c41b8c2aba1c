// The user management in the main program, on both engines: the superuser
// opens "Benutzer" from the menu; what the window stores is what the real
// login of that user then applies (locked menu entries, single rights);
// passwords are stored only as hashes and never shown.
#include "core/app/MemoText.h"
#include "core/app/PasswordHash.h"
#include "core/app/UserRights.h"
#include "core/app/Users.h"
#include "core/db/Table.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/MenuRights.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Benutzer.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "program/tests/ProgramWindowsFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace kh;

namespace {

// Starts each test with a logged-in program and offers the steps the tests share: work the user
// window, read and write USERTABLE directly, log in as someone else and read back the menu. Values
// seen in the window are mostly carried out in locals and compared after it has closed.
class ProgramUserAdmin : public test::ProgramWindowsTest
{
protected:
    ProgramUserAdmin() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    }

    // Opens "Benutzer" from the menu; steps work the window, which is closed afterwards.
    void inUserWindow(const std::function<void(TFrm_Benutzer&)>& steps)
    {
        // Proves that the steps really ran. Without it a window that never opened would let the
        // expectations inside the steps pass unnoticed.
        bool shown = false;
        // Registered before the trigger, because the window is worked and closed while trigger()
        // is still running. That is also why capturing locals by reference works here.
        test::whenShown<TFrm_Benutzer>([&](TFrm_Benutzer& w) {
            shown = true;
            w.FormActivate(); // opens the table unless the activation already did
            steps(w);
            w.close();
        });
        menu->ActionList1.value(QStringLiteral("Benutzer"))->trigger();
        ASSERT_TRUE(shown);
    }
    // Types a new row through the real controls and posts it. Whether the post succeeded is left
    // to the caller; after a refusal the row is still being edited and has to be completed or
    // cancelled.
    static void newUser(TFrm_Benutzer& w, const QString& name, const QString& password)
    {
        w.SB_Neu->click();
        QTest::keyClicks(w.ED_Anmeldename, name);
        QTest::keyClicks(w.ED_Passwort, password);
        QTest::keyClicks(w.ED_Name, QStringLiteral("Neu ") + name);
        w.DBNavigator1->button(DBNavigator::Post)->click();
    }
    // A failed assertion here leaves only this function, not the steps that called it; the test is
    // still marked as failed.
    static void go(TFrm_Benutzer& w, const QString& name)
    {
        ASSERT_TRUE(w.userTable()->Locate(QStringLiteral("US_BEDNAME"), name)) << name.toStdString();
    }
    // Reads the check marks by list position, the same order in which the digits stand in
    // US_EINSTELLUNGEN.
    static QList<bool> switches(const TFrm_Benutzer& w)
    {
        QList<bool> on;
        for (int i = 0; i < w.CLB_Rechte->count(); ++i)
            on << (w.CLB_Rechte->item(i)->checkState() == Qt::Checked);
        return on;
    }
    // Logs off and in again as another user, through the tenant dialog.
    void logInAs(const QString& name, const QString& password)
    {
        // The hook has to be in place before the log-off, which brings up the tenant dialog. Name
        // and password are captured by copy.
        test::whenLoginDialogShows([=](Tfrm_Mandanten& d) { test::login(d, name, password); });
        menu->ActionList1.value(QStringLiteral("Abmeldung"))->trigger();
        // The data module's current user shows whether the login was accepted; a refused one would
        // not leave this name there.
        ASSERT_EQ(dm->Benutzer.name, name) << errors.join('\n').toStdString();
    }
    QVariant column(const QString& user, const char* name)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, and the
        // callers pass only literals. The user name is bound.
        return db().selectValue(QStringLiteral("SELECT %1 FROM USERTABLE WHERE US_BEDNAME = ?").arg(QLatin1String(name)),
                                {user});
    }
    // Inserts a row past the window and its rules, so a test can start from exact rights and
    // settings. The password is derived from the name and stored as a hash, so jonas can log in
    // with pw-jonas.
    void addUser(const QString& nr, const QString& name, const QString& rechte, const QString& einstellungen)
    {
        db().exec(QStringLiteral("INSERT INTO USERTABLE (US_BEDNR, US_BEDNAME, US_NAME, US_PASSWORD, US_STATUS, "
                                 "US_RECHTE, US_EINSTELLUNGEN) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                  {nr, name, QStringLiteral("Name ") + name, hashPassword(QStringLiteral("pw-") + name), rechte,
                   einstellungen});
    }
    // Lists the state of the menu entries in menu order. An entry's position here equals its node
    // index in the rights tree, so locking node 26 must show up as false at index 26.
    QList<bool> enabledEntries()
    {
        QList<bool> enabled;
        for (const QAction* entry : menuEntriesInOrder(menu->menuBar()))
            enabled << entry->isEnabled();
        return enabled;
    }

};

} // namespace

TEST_P(ProgramUserAdmin, NewUserWithALockedEntryAndThreeRightsLogsInWithThem)
{
    // Starts as a non-empty text, so the later check for empty can only pass if the field was read
    // and had been cleared by the post.
    QString typedAfterPost = QStringLiteral("?");
    QString nodeText;
    inUserWindow([&](TFrm_Benutzer& w) {
        newUser(w, QStringLiteral("maria"), QStringLiteral("Maria-7"));
        typedAfterPost = w.ED_Passwort->text();
        nodeText = w.nodes().at(26)->text(0);
        w.TV_Rechte->setCurrentItem(w.nodes().at(26));
        w.MI_Deaktivieren->trigger();
        // The two pages are stored separately: this button writes the locked entries to US_RECHTE,
        // SB_RechteSave below writes the check marks to US_EINSTELLUNGEN.
        w.SB_Save->click();
        // Sets every switch explicitly, so the stored digits do not depend on what a new user
        // starts with.
        for (int i = 0; i < w.CLB_Rechte->count(); ++i)
            w.CLB_Rechte->item(i)->setCheckState(i == 0 || i == 15 || i == 19 ? Qt::Checked : Qt::Unchecked);
        w.SB_RechteSave->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(nodeText, QStringLiteral("Parameter"));
    // A locked entry is stored as its index, a dash and its caption, one per line.
    EXPECT_EQ(column("maria", "US_RECHTE").toString(), QStringLiteral("26-Parameter\r\n"));
    // One digit per switch: the checked positions 0, 15 and 19 give a 1 at the first, sixteenth
    // and twentieth place of 20.
    EXPECT_EQ(column("maria", "US_EINSTELLUNGEN").toString(), QStringLiteral("10000000000000010001"));
    // Only the hash is stored, and the field shows nothing of it.
    const QString stored = column("maria", "US_PASSWORD").toString().trimmed();
    EXPECT_TRUE(isPasswordHash(stored));
    // The hash is verified against the typed password instead of being compared with a fixed text.
    EXPECT_EQ(checkPassword(stored, QStringLiteral("Maria-7")), PasswordCheck::Match);
    EXPECT_TRUE(typedAfterPost.isEmpty());
    // The directory question was answered yes.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(dm->UserVerzeichnis + "maria")));
    EXPECT_TRUE(QDir(dm->UserVerzeichnis + "maria").exists());

    // Her favourites: the locked entry gets no button.
    QFile favourites(dm->UserVerzeichnis + QStringLiteral("maria/KHTOOLBAR.INI"));
    ASSERT_TRUE(favourites.open(QIODevice::WriteOnly));
    favourites.write("[FAVORITEN]\r\nStammdaten - Parameter=Parameter\r\nStammdaten - Kunden=Kunden\r\n"
                     "[TOOLBAR]\r\nON=TRUE\r\n");
    favourites.close();

    ASSERT_NO_FATAL_FAILURE(logInAs(QStringLiteral("maria"), QStringLiteral("Maria-7")));
    EXPECT_FALSE(menu->ActionList1.value(QStringLiteral("Parameter"))->isEnabled());
    EXPECT_NE(menu->findChild<QToolButton*>(QStringLiteral("TB_Kunden")), nullptr);
    EXPECT_EQ(menu->findChild<QToolButton*>(QStringLiteral("TB_Parameter")), nullptr);
    EXPECT_FALSE(menu->KHToolBar->isHidden());
    // Comparing the whole list also shows that locking one entry left the other 115 alone.
    QList<bool> expected(116, true);
    expected[26] = false;
    EXPECT_EQ(enabledEntries(), expected);
    // Rights are numbered from 1 while the switches count from 0, so switches 0, 15 and 19 are
    // rights 1, 16 and 20. Right 2 is switch 1, which was left off.
    EXPECT_TRUE(dm->CheckUserRecht(1));
    EXPECT_TRUE(dm->CheckUserRecht(16));
    EXPECT_TRUE(dm->CheckUserRecht(20));
    EXPECT_FALSE(dm->CheckUserRecht(2));
}

TEST_P(ProgramUserAdmin, FortyLockedEntriesUpToTheLastAllLock)
{
    inUserWindow([&](TFrm_Benutzer& w) {
        newUser(w, QStringLiteral("jonas"), QStringLiteral("Jonas-1"));
        // The space key locks any node, separators too.
        for (int i = 76; i <= 115; ++i) {
            w.TV_Rechte->setCurrentItem(w.nodes().at(i));
            QTest::keyClick(w.TV_Rechte, Qt::Key_Space);
        }
        w.SB_Save->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(memoLines(column("jonas", "US_RECHTE").toString()).size(), 40);

    ASSERT_NO_FATAL_FAILURE(logInAs(QStringLiteral("jonas"), QStringLiteral("Jonas-1")));
    const QList<bool> enabled = enabledEntries();
    // Fatal, because the loop below indexes up to 115.
    ASSERT_EQ(enabled.size(), 116);
    for (int i = 0; i < 116; ++i)
        EXPECT_EQ(enabled[i], i < 76) << i;
    // Checks three actions by name as well, independent of the positions used above: two from the
    // locked range and one outside it.
    EXPECT_FALSE(menu->ActionList1.value(QStringLiteral("AcTermine"))->isEnabled());
    EXPECT_FALSE(menu->ActionList1.value(QStringLiteral("Preislisten"))->isEnabled());
    EXPECT_TRUE(menu->ActionList1.value(QStringLiteral("Statistikpaket"))->isEnabled());
}

TEST_P(ProgramUserAdmin, RightsAreCopiedFromAnotherUserOrReset)
{
    // The two users differ in everything that is copied: lena has locks 12 and 40 and switches 0
    // and 2, jonas has lock 5 and a row of ones. Anything of his that survives the copy would be
    // visible.
    addUser(QStringLiteral("1"), QStringLiteral("lena"), QStringLiteral("12-Hauptartikel\r\n40-Lieferschein\r\n"),
            QStringLiteral("10100000000000000000"));
    addUser(QStringLiteral("2"), QStringLiteral("jonas"), QStringLiteral("5-Datenpruefung\r\n"), QString(100, u'1'));
    QList<bool> lockedAfterCopy, switchesAfterCopy, lockedAfterReset, switchesAfterReset;
    inUserWindow([&](TFrm_Benutzer& w) {
        go(w, QStringLiteral("jonas"));
        // Cancelling the viewer changes nothing.
        test::whenShown<TFrm_Daten>([](TFrm_Daten& viewer) { viewer.BB_Cancel->click(); });
        w.SB_Laden->click();
        // Read from the database while the window is still open, so the cancelled load is checked
        // before the next one starts.
        EXPECT_EQ(column("jonas", "US_RECHTE").toString(), QStringLiteral("5-Datenpruefung\r\n"));

        test::whenShown<TFrm_Daten>([](TFrm_Daten& viewer) {
            // The viewer's current row decides whose rights are taken, so it is moved to lena
            // before OK is clicked.
            ASSERT_TRUE(viewer.DBNavigator1->dataSet()->Locate(QStringLiteral("US_BEDNAME"), QStringLiteral("lena")));
            viewer.BB_OK->click();
        });
        w.SB_Laden->click();
        for (const QTreeWidgetItem* node : w.nodes())
            lockedAfterCopy << TFrm_Benutzer::nodeLocked(node);
        switchesAfterCopy = switches(w);

        // No save button is clicked after this, yet both columns are empty below: the reset
        // reaches the stored row by itself.
        w.SB_Return->click();
        for (const QTreeWidgetItem* node : w.nodes())
            lockedAfterReset << TFrm_Benutzer::nodeLocked(node);
        switchesAfterReset = switches(w);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QList<bool> expected(116, false);
    // Index 5 stays false although jonas had it locked: copying replaces his locks and does not
    // merge them.
    expected[12] = expected[40] = true;
    EXPECT_EQ(lockedAfterCopy, expected);
    // Lena's digits start with 101, hence switches 0 and 2; the ones jonas had elsewhere are gone.
    QList<bool> onAfterCopy(20, false);
    onAfterCopy[0] = onAfterCopy[2] = true;
    EXPECT_EQ(switchesAfterCopy, onAfterCopy);
    EXPECT_EQ(lockedAfterReset, QList<bool>(116, false));
    EXPECT_EQ(switchesAfterReset, QList<bool>(20, false));
    EXPECT_TRUE(column("jonas", "US_RECHTE").toString().isEmpty());
    EXPECT_TRUE(column("jonas", "US_EINSTELLUNGEN").toString().isEmpty());

    // The reset user has no locked entry and no single right.
    ASSERT_NO_FATAL_FAILURE(logInAs(QStringLiteral("jonas"), QStringLiteral("pw-jonas")));
    EXPECT_EQ(enabledEntries(), QList<bool>(116, true));
    // Emptied so that the comparison below sees exactly one message, the one the denied right
    // produces.
    prompts.texts.clear();
    EXPECT_FALSE(dm->CheckUserRecht(1));
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Sie haben nicht genügend Rechte")});
}

TEST_P(ProgramUserAdmin, SuperuserRowKeepsNameAndRights)
{
    // Gives the superuser a recognisable value in US_RECHTE, so that a save or reset that got
    // through would change it.
    db().exec(QStringLiteral("UPDATE USERTABLE SET US_BEDNR = '0', US_RECHTE = ? WHERE US_BEDNAME = ?"),
              {QStringLiteral("7-\r\n"), SuperuserName});
    addUser(QStringLiteral("1"), QStringLiteral("lena"), QStringLiteral("12-Hauptartikel\r\n"), QString());
    // Each start value is the opposite of what is expected, so none of the checks can pass unless
    // the steps assigned it.
    bool nameReadOnly = false, menuPage = true, rightsPage = true, lenaNameReadOnly = true;
    QString shownPassword = QStringLiteral("?");
    inUserWindow([&](TFrm_Benutzer& w) {
        go(w, SuperuserName);
        nameReadOnly = w.ED_Anmeldename->isReadOnly();
        menuPage = w.TS_Menuerechte->isEnabled();
        rightsPage = w.TS_Benutzerrechte->isEnabled();
        shownPassword = w.ED_Passwort->text();
        // Not even the buttons' own routines change the row.
        test::whenShown<TFrm_Daten>([](TFrm_Daten& viewer) { viewer.BB_OK->click(); });
        // Called directly because a click on a button of a disabled page would do nothing; this
        // way the routines themselves have to refuse. The hook above answers the viewer in case
        // loading opens it.
        w.SB_LadenClick();
        w.SB_ReturnClick();
        w.SB_SaveClick();
        w.SB_RechteSaveClick();
        go(w, QStringLiteral("lena"));
        // Moving to an ordinary user must lift the read-only state again; it belongs to the
        // current row, not to the window.
        lenaNameReadOnly = w.ED_Anmeldename->isReadOnly();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(nameReadOnly);
    EXPECT_FALSE(menuPage);
    EXPECT_FALSE(rightsPage);
    EXPECT_FALSE(lenaNameReadOnly);
    EXPECT_TRUE(shownPassword.isEmpty());
    EXPECT_EQ(column(SuperuserName, "US_RECHTE").toString(), QStringLiteral("7-\r\n"));
    // The reset called above empties this column for an ordinary user, so the unchanged ones show
    // that it did not act on this row.
    EXPECT_EQ(column(SuperuserName, "US_EINSTELLUNGEN").toString(), QString(100, u'1'));
}

TEST_P(ProgramUserAdmin, LoginNamesAndPasswordsFollowTheirRules)
{
    addUser(QStringLiteral("1"), QStringLiteral("lena"), QString(), QString());
    const QString lenaBefore = column("lena", "US_PASSWORD").toString();
    const QString paulDir = dm->UserVerzeichnis + QStringLiteral("paul");
    // The recorder compares the whole question text, so only the one for paul's directory gets a
    // no.
    prompts.nein << QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(paulDir);
    inUserWindow([&](TFrm_Benutzer& w) {
        // No second "admin" in other letters, no second "lena".
        for (const char* taken : {"ADMIN", "Lena"}) {
            prompts.texts.clear();
            newUser(w, QString::fromLatin1(taken), QStringLiteral("x-1"));
            EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Bediener schon vorhanden"))) << taken;
            // The refused row is still being edited and is dropped here, so that the next attempt
            // starts with a fresh one.
            w.DBNavigator1->button(DBNavigator::Cancel)->click();
        }
        // A new user needs a password; a directory declined still saves the row.
        prompts.texts.clear();
        // An empty password types nothing, so this post is refused with the prompt. The name
        // fields keep their text, and adding the password to the same row is enough for the second
        // post.
        newUser(w, QStringLiteral("paul"), QString());
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Bitte ein Passwort eingeben !")));
        QTest::keyClicks(w.ED_Passwort, QStringLiteral("Paul-3"));
        w.DBNavigator1->button(DBNavigator::Post)->click();

        // Changing the name of a user keeps the password; one typed replaces it.
        go(w, QStringLiteral("lena"));
        QTest::keyClicks(w.ED_Name, QStringLiteral(" B."));
        w.DBNavigator1->button(DBNavigator::Post)->click();
        EXPECT_EQ(column("lena", "US_PASSWORD").toString(), lenaBefore);
        // Another case of the own name is no duplicate.
        w.ED_Anmeldename->clear();
        QTest::keyClicks(w.ED_Anmeldename, QStringLiteral("Lena"));
        QTest::keyClicks(w.ED_Passwort, QStringLiteral("Lena-2"));
        w.DBNavigator1->button(DBNavigator::Post)->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The superuser, lena and paul; neither of the two refused names left a row.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM USERTABLE")).toInt(), 3);
    EXPECT_EQ(checkPassword(column("paul", "US_PASSWORD").toString().trimmed(), QStringLiteral("Paul-3")),
              PasswordCheck::Match);
    // The declined question left no directory, although the row itself was stored.
    EXPECT_FALSE(QDir(paulDir).exists());
    EXPECT_EQ(checkPassword(column("Lena", "US_PASSWORD").toString().trimmed(), QStringLiteral("Lena-2")),
              PasswordCheck::Match);
    // No password anywhere in clear.
    kh::db::Rows rows = db().select(QStringLiteral("SELECT * FROM USERTABLE"));
    // Goes through every column of every row, so a password would also be found outside
    // US_PASSWORD. The refused x-1 is searched for as well.
    while (rows.next())
        for (int i = 0; i < rows.columnCount(); ++i)
            for (const char* password : {"Paul-3", "Lena-2", "x-1"})
                EXPECT_FALSE(rows.value(i).toString().contains(QLatin1String(password)));
}

TEST_P(ProgramUserAdmin, SecondSuperuserOnTheSameUserGetsTheLockMessage)
{
    addUser(QStringLiteral("1"), QStringLiteral("lena"), QString(), QString(100, u'1'));
    // The second window needs a connection of its own to count as another user of the table.
    std::unique_ptr<kh::db::Connection> other = openSecondConnection();
    inUserWindow([&](TFrm_Benutzer& w) {
        go(w, QStringLiteral("lena"));
        // Typing puts the row into editing, and it stays so until the Post at the end of the
        // steps. During that time the second window must find the row taken.
        QTest::keyClicks(w.ED_Name, QStringLiteral(" B."));
        ASSERT_TRUE(w.userTable()->isEditing());

        // The same window in a second program on the same user.
        kh::db::Table users(*other, QStringLiteral("USERTABLE"));
        installUserTableRules(users);
        TFrm_Benutzer second(users, menu->menuBar(), dm->UserVerzeichnis);
        second.show();
        second.FormActivate();
        go(second, QStringLiteral("lena"));
        // Tries to save while the first window is still editing; the refusal arrives in errors.
        second.SB_RechteSaveClick();
        second.close();

        w.DBNavigator1->button(DBNavigator::Post)->click();
    });
    // Fatal, since first() below needs an entry. The count also shows that the later Post of the
    // first window raised no error.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(),
              QStringLiteral("USER-(17) Fehler 5035: Der Datensatz wird gerade von einem anderen Benutzer bearbeitet"));
    // The first window's edit went through, and the settings are still those inserted at the
    // start.
    EXPECT_EQ(column("lena", "US_NAME").toString().trimmed(), QStringLiteral("Name lena B."));
    EXPECT_EQ(column("lena", "US_EINSTELLUNGEN").toString(), QString(100, u'1'));
}

KH_INSTANTIATE_DB_TEST(ProgramUserAdmin);
