/*
 * Builds the main menu on a bare window and checks the numbering of its entries, the locks of a
 * rights list, the shortcuts and the start of a satellite program. An entry's place in the
 * depth-first walk ties these together: the definition table and the rights list use the same
 * number. MenuFixture builds the menu, SetzeMenueRechte then locks entries by number, and a later
 * call replaces the locks of the one before. The satellite test runs a copied program that writes
 * its arguments to a file.
 */
#include "core/ui/MainMenuBuilder.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/MenuRights.h"
#include "core/ui/SatelliteLaunch.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace kh;

namespace {

struct MenuFixture
{
    // The body runs after both members are constructed, so the window is ready although it is
    // declared further down.
    MenuFixture() { actions = buildMainMenu(window.menuBar(), &window); }
    // Walks the menu bar anew on each call; the position in the list is the number used in a
    // rights list.
    QList<QAction*> entries() const { return menuEntriesInOrder(window.menuBar()); }
    static QString captionOf(const QAction* entry) { return menuEntryCaption(entry); }
    QMainWindow window;
    ActionList actions;
};

} // namespace

TEST(MainMenu, DepthFirstWalkNumbersTheEntriesAsTheRightsExpect)
{
    MenuFixture menu;
    const QList<QAction*> entries = menu.entries();
    const auto& definition = mainMenuDefinition();
    // Both sizes must hold before the loop, which uses one index for both lists. With 116 entries
    // the numbers run from 0 to 115.
    ASSERT_EQ(entries.size(), 116);
    ASSERT_EQ(definition.size(), 116u);
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(MenuFixture::captionOf(entries[i]), definition[size_t(i)].caption) << i;
        // Null for entries without an action, such as headings. The table has an empty name there,
        // and a null QString compares equal to an empty one.
        const QAction* action = entryAction(entries[i]);
        EXPECT_EQ(action ? action->objectName() : QString(), definition[size_t(i)].action) << i;
    }

    struct Spot { int number; const char* caption; const char* action; };
    // The loop above would still pass if the table and the menu shifted together, so these numbers
    // are fixed by hand. One entry inserted before 40 would make a rights list with 40 lock the
    // wrong entry. The blank at the end of "Zahlungen " at 47 belongs to the caption; 36 has none.
    const Spot spots[] = {
        {0, "&Datei", ""},           {10, "Beenden", "Beenden"},
        {12, "Hauptartikel", "Hauptartikel"}, {13, "Kunden", "Kunden"},
        {32, "Gutschriften", "GutschriftenEK"}, {36, "Zahlungen", "OPEK"},
        {40, "Lieferschein", "LieferscheinVK"}, {47, "Zahlungen ", "OPVK"},
        {66, "Auswertungen", ""},    {80, "Bestandsaenderung", "BestandsAEND"},
        {90, "Faxmodul", "Faxen"},   {100, "Datenimport", ""},
        {107, "Berichtsgenerator", "Explorer"}, {115, "Termine", "AcTermine"},
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(MenuFixture::captionOf(entries[s.number]), QString::fromUtf8(s.caption)) << s.number;
        const QAction* action = entryAction(entries[s.number]);
        EXPECT_EQ(action ? action->objectName() : QString(), QString::fromUtf8(s.action)) << s.number;
    }
}

TEST(MainMenu, RightsListLocksExactlyItsEntriesAndTheirActions)
{
    MenuFixture menu;
    // 12 and 40 are entries, 999 lies beyond the last number 115 and x is no number; the last two
    // have no effect.
    const MasterLocks locks = SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("12,40,999,x"));
    // Neither 13 nor 14 is in the list, so both master flags stay false.
    EXPECT_EQ(locks, MasterLocks{});
    const QList<QAction*> entries = menu.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const bool locked = i == 12 || i == 40;
        EXPECT_EQ(entries[i]->isEnabled(), !locked) << i;
        // The action is checked apart from its entry, because the shortcut hangs on the action.
        if (const QAction* action = entryAction(entries[i])) {
            EXPECT_EQ(action->isEnabled(), !locked) << i;
        }
    }
    EXPECT_FALSE(menu.actions.value(QStringLiteral("Hauptartikel"))->isEnabled());
    EXPECT_FALSE(menu.actions.value(QStringLiteral("LieferscheinVK"))->isEnabled());
    // Entries that the design leaves disabled are released.
    EXPECT_TRUE(menu.actions.value(QStringLiteral("Faxen"))->isEnabled());
    EXPECT_TRUE(entries[100]->isEnabled());
}

TEST(MainMenu, LockingAHeadingLocksTheActionsOfItsEntries)
{
    MenuFixture menu;
    // A locked heading alone would leave the keys and buttons of its entries working.
    EXPECT_EQ(SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("11")), (MasterLocks{true, true}));
    const QList<QAction*> entries = menu.entries();
    // Heading 11 covers the entries up to 27; its neighbours 10 and 28 show that the lock stops at
    // both ends.
    for (int i = 11; i <= 27; ++i)
        EXPECT_FALSE(entries[i]->isEnabled()) << i;
    EXPECT_TRUE(entries[10]->isEnabled());
    EXPECT_TRUE(entries[28]->isEnabled());
    for (const char* action : {"Hauptartikel", "Kunden", "Lieferanten", "Parameter", "Basisdaten"})
        EXPECT_FALSE(menu.actions.value(QLatin1String(action))->isEnabled()) << action;
    EXPECT_TRUE(menu.actions.value(QStringLiteral("Mandanten"))->isEnabled());

    // The next login without that lock releases them all.
    SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("0"));
    EXPECT_TRUE(menu.actions.value(QStringLiteral("Kunden"))->isEnabled());
    // 0 is a real number, the heading "&Datei", and not a sign for "no locks". The same call that
    // frees Kunden therefore locks Mandanten and Datensicherung.
    EXPECT_FALSE(menu.actions.value(QStringLiteral("Mandanten"))->isEnabled());
    EXPECT_FALSE(menu.actions.value(QStringLiteral("Datensicherung"))->isEnabled());
}

TEST(MainMenu, CustomerAndSupplierLocksFollowTheLastLogin)
{
    MenuFixture menu;
    // 13 sets the first flag and 14 the second, as the last check of this test shows with 14
    // alone.
    EXPECT_EQ(SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("13,14")),
              (MasterLocks{true, true}));
    EXPECT_FALSE(menu.actions.value(QStringLiteral("Kunden"))->isEnabled());
    // The next user without locks gets the masters back.
    EXPECT_EQ(SetzeMenueRechte(menu.window.menuBar(), QString()), MasterLocks{});
    EXPECT_TRUE(menu.actions.value(QStringLiteral("Kunden"))->isEnabled());
    EXPECT_EQ(SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("14")),
              (MasterLocks{false, true}));
}

TEST(MainMenu, RightsNumbersSkipWhatIsNoWholeNumber)
{
    // 999 stays in the list: reading the numbers does not check whether such an entry exists.
    EXPECT_EQ(rightsNumbers(QStringLiteral("12,40,999,x")), (QList<int>{12, 40, 999}));
    // Blanks around 7 are dropped and -1 counts as a whole number; empty pieces, 3.5 and 1e2 are
    // skipped whole, not cut to 3 or 1.
    EXPECT_EQ(rightsNumbers(QStringLiteral(",, 7 ,-1,3.5,1e2")), (QList<int>{7, -1}));
    EXPECT_EQ(rightsNumbers(QString()), QList<int>{});
}

TEST(MainMenu, ShortcutsFollowTheLocksAndTheFirstEntryOwnsADoubleKey)
{
    MenuFixture menu;
    QStringList triggered;
    // Collecting the names in one list lets a single comparison show which actions fired, in which
    // order, and that no other did.
    for (QAction* action : menu.actions)
        QObject::connect(action, &QAction::triggered,
                         [&triggered, action] { triggered << action->objectName(); });
    // Shortcuts work in the active window only, so this has to come before the key clicks.
    kh::test::showActive(&menu.window);

    QTest::keyClick(&menu.window, Qt::Key_F2);
    QTest::keyClick(&menu.window, Qt::Key_F8, Qt::ControlModifier);
    QTest::keyClick(&menu.window, Qt::Key_Delete);
    // Ctrl+F8 stands at two entries but appears here once, with the first of them.
    EXPECT_EQ(triggered, (QStringList{QStringLiteral("Hauptartikel"), QStringLiteral("GutschriftenEK"),
                                      QStringLiteral("Abmeldung")}));

    triggered.clear();
    SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("12"));
    QTest::keyClick(&menu.window, Qt::Key_F2);
    QTest::keyClick(&menu.window, Qt::Key_F3);
    // F2 is silent because 12 is locked; F3 belongs to entry 13 and still works.
    EXPECT_EQ(triggered, QStringList{QStringLiteral("Kunden")});

    // The keys of the entries under a locked heading are locked with them.
    triggered.clear();
    SetzeMenueRechte(menu.window.menuBar(), QStringLiteral("11"));
    QTest::keyClick(&menu.window, Qt::Key_F3);
    QTest::keyClick(&menu.window, Qt::Key_F5);
    // F3 lies under the locked heading, F5 in the purchase menu outside it.
    EXPECT_EQ(triggered, QStringList{QStringLiteral("LieferscheineEK")});
}

TEST(MainMenu, EveryMenuKeyOpensItsOwnEntryAndNoTwoActionsShareAShortcut)
{
    MenuFixture menu;
    QStringList triggered;
    QHash<QKeySequence, QString> owner;
    for (QAction* action : menu.actions) {
        QObject::connect(action, &QAction::triggered,
                         [&triggered, action] { triggered << action->objectName(); });
        const QKeySequence key = action->shortcut();
        // Actions without a shortcut would otherwise all collide on the empty key.
        if (key.isEmpty())
            continue;
        // Qt treats a key shared by two enabled actions as ambiguous and triggers neither, so a
        // double key would be dead for both.
        EXPECT_FALSE(owner.contains(key)) << key.toString().toStdString() << ": " << owner.value(key).toStdString()
                                          << " and " << action->objectName().toStdString();
        owner.insert(key, action->objectName());
    }
    kh::test::showActive(&menu.window);

    // The keys of the menu table; Ctrl+F8 stands at "Gutschriften" and
    // "Zahlungen" of the purchase menu, the credit notes come first and keep it.
    struct Key { Qt::Key key; Qt::KeyboardModifiers mods; const char* action; };
    const Key keys[] = {
        {Qt::Key_F2, Qt::NoModifier, "Hauptartikel"},
        {Qt::Key_F3, Qt::NoModifier, "Kunden"},
        {Qt::Key_F4, Qt::NoModifier, "Lieferanten"},
        {Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier, "Artikelpreise"},
        {Qt::Key_F5, Qt::NoModifier, "LieferscheineEK"},
        {Qt::Key_F6, Qt::NoModifier, "RechnungenEK"},
        {Qt::Key_F8, Qt::ControlModifier, "GutschriftenEK"},
        {Qt::Key_F7, Qt::NoModifier, "SammelrechnungEK"},
        {Qt::Key_F9, Qt::NoModifier, "Barverkauf"},
        {Qt::Key_F10, Qt::NoModifier, "LieferscheinVK"},
        {Qt::Key_F11, Qt::NoModifier, "RechnungVK"},
        {Qt::Key_F8, Qt::NoModifier, "GutschriftenVK"},
        {Qt::Key_F12, Qt::NoModifier, "SammelrechnungVK"},
        {Qt::Key_F12, Qt::ControlModifier, "OPVK"},
    };
    for (const Key& k : keys) {
        // Cleared for each key, so the comparison also fails if a key fires two actions.
        triggered.clear();
        QTest::keyClick(&menu.window, k.key, k.mods);
        EXPECT_EQ(triggered, QStringList{QString::fromUtf8(k.action)}) << k.action;
    }
}

TEST(SatelliteLaunch, ProgramGetsExactlyTenantNumberAndUserName)
{
    EXPECT_EQ(satelliteArguments(7, QStringLiteral("Meier")),
              (QStringList{QStringLiteral("7"), QStringLiteral("Meier")}));

    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The satellite lies in the program directory under its own name.
    const QString satellite = programDir.filePath(QStringLiteral("khkasse"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SATELLITE_ECHO), satellite));
    // The copy must be startable, so the owner's execute right is added whatever rights it has.
    QFile::setPermissions(satellite, QFile::permissions(satellite) | QFile::ExeOwner);
    const QString out = programDir.filePath(QStringLiteral("args.txt"));
    // Set before the start, because a child process receives the environment as it is at that
    // moment.
    qputenv("KH_ECHO_OUT", out.toLocal8Bit());

    // The blank and the quotes show that the name arrives as one argument, neither split nor
    // stripped.
    const QString user = QStringLiteral("Mei er \"x\"");
    startSatellite(programDir.path(), menuEntryOfAction(QStringLiteral("Kassenbuch"))->program, 7, user);

    // The file is read straight after the start, so startSatellite must not return before the
    // program has written it.
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One line per argument: the tenant number, then the user name.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("7\n") + user + QStringLiteral("\n"));
    qunsetenv("KH_ECHO_OUT");
}
