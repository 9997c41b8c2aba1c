// The favourites toolbar of the main window: built at login from the user's
// KHTOOLBAR.INI (rights and the system board respected), configured from the
// pop-up entry "Toolbar" and rebuilt at once afterwards.
#include "core/app/FavouritesFile.h"
#include "core/ui/FavouritesMenu.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Toolbar.h"
#include "core/tests/ui/FakeMainSession.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/tests/uiservices/ModalSteps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace kh;
using kh::test::FakeSession;
using kh::test::RecordingPrompts;

namespace {

class FavouritesToolbar : public ::testing::Test
{
protected:
    FavouritesToolbar()
    {
        session.userDir = dir.path() + QLatin1Char('/');
        file = dir.filePath(FavouritesFileName);
    }
    void writeFile(const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The names of the favourites buttons, in toolbar order.
    static QStringList buttons(const TFRM_MENUE& menu)
    {
        QStringList names;
        for (QAction* item : menu.KHToolBar->actions())
            if (QWidget* w = menu.KHToolBar->widgetForAction(item))
                names << w->objectName();
        return names;
    }
    // Opens the configuration from the pop-up menu; steps work the window.
    void configure(TFRM_MENUE& menu, std::function<void(TFrm_Toolbar&)> steps)
    {
        bool shown = false;
        kh::test::whenShown<TFrm_Toolbar>([&](TFrm_Toolbar& w) {
            shown = true;
            w.FormActivate(); // reads the file unless the activation already did
            steps(w);
        });
        menu.PopupMenu1->actions().first()->trigger();
        EXPECT_TRUE(shown);
    }
    static void tick(TFrm_Toolbar& w, const QString& line)
    {
        const QList<QListWidgetItem*> found = w.CheckListBox1->findItems(line, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << line.toStdString();
        found.first()->setCheckState(found.first()->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    QTemporaryDir dir;
    QString file;
    kh::test::RecordingServices services;
    RecordingPrompts prompts;
    FakeSession session;
};

} // namespace

TEST_F(FavouritesToolbar, WithoutAFileThereIsNoToolbar)
{
    TFRM_MENUE menu(session);
    menu.FormActivate();
    EXPECT_TRUE(buttons(menu).isEmpty());
    EXPECT_TRUE(menu.KHToolBar->isHidden());
    EXPECT_FALSE(menu.ToolbarSichtbar->isChecked());
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(FavouritesToolbar, LoginBuildsTheButtonsOfTheUnlockedFavourites)
{
    // Keys in capitals, the system board's action, an entry the rights lock
    // and a value longer than 30 characters.
    writeFile("[FAVORITEN]\r\nSTAMMDATEN - KUNDEN=Kunden\r\nStammdaten - Hauptartikel=Hauptartikel\r\n"
              "? - System=System\r\nWarenausgang - Lieferschein=LieferscheinVK\r\n"
              "Listen - Preislisten=PreislistenXXXXXXXXXXXXXXXXXXXXXXXXXXX\r\n[TOOLBAR]\r\nON=TRUE\r\n");
    session.rights = QStringLiteral("12");
    TFRM_MENUE menu(session);
    menu.FormActivate();

    EXPECT_EQ(buttons(menu), (QStringList{"TB_Kunden", "TB_LieferscheinVK"}));
    EXPECT_FALSE(menu.KHToolBar->isHidden());
    EXPECT_EQ(menu.findChildren<QObject*>(QStringLiteral("TB_System")).size(), 1);
    EXPECT_TRUE(menu.favoriten().contains(QStringLiteral("PreislistenXXXXXXXXXXXXXXXXXXX")));

    // A button is its entry's action: caption and click come from it.
    auto* kunden = menu.KHToolBar->findChild<QToolButton*>(QStringLiteral("TB_Kunden"));
    ASSERT_NE(kunden, nullptr);
    EXPECT_EQ(kunden->text(), QStringLiteral("Kunden"));
    int opened = 0;
    QObject::connect(menu.ActionList1.value(QStringLiteral("Kunden")), &QAction::triggered, [&] { ++opened; });
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Kunden"), [](QWidget*, const MenuEntryDef&) {});
    kunden->click();
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Kunden"), nullptr);
    EXPECT_EQ(opened, 1);

    // The next login without the lock gets the button; a locked heading
    // takes the buttons of its entries.
    session.rights.clear();
    menu.UserAnmeldung();
    EXPECT_EQ(buttons(menu), (QStringList{"TB_Hauptartikel", "TB_Kunden", "TB_LieferscheinVK"}));
    session.rights = QStringLiteral("11");
    menu.UserAnmeldung();
    EXPECT_EQ(buttons(menu), QStringList{"TB_LieferscheinVK"});
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_F(FavouritesToolbar, ConfigurationOffersTheMenuPathsAndChecksTheChosenOnes)
{
    writeFile("[FAVORITEN]\r\nSTAMMDATEN - STEUERSCHL\xdcSSEL=Steuerschluessel\r\n[TOOLBAR]\r\nON=TRUE\r\n");
    TFRM_MENUE menu(session);
    menu.FormActivate();
    QStringList checked;
    QList<FavouriteCandidate> candidates;
    bool toolbarBox = true;
    bool treeShown = true;
    configure(menu, [&](TFrm_Toolbar& w) {
        candidates = w.candidates();
        for (int i = 0; i < w.CheckListBox1->count(); ++i)
            if (w.CheckListBox1->item(i)->checkState() == Qt::Checked)
                checked << w.CheckListBox1->item(i)->text();
        toolbarBox = w.CB_Toolbar->isChecked();
        treeShown = w.PageControl1->isTabVisible(1);
        w.close();
    });

    EXPECT_EQ(checked, QStringList{QStringLiteral("Stammdaten - Steuerschlüssel")});
    // "Toolbar" starts unchecked, whatever the file says.
    EXPECT_FALSE(toolbarBox);
    EXPECT_FALSE(treeShown);
    // Every entry of every heading, separators left out, in menu order.
    ASSERT_EQ(candidates.size(), 116 - 11 - 15);
    EXPECT_EQ(candidates.first(), (FavouriteCandidate{QStringLiteral("Datei - Mandanten"), QStringLiteral("Mandanten")}));
    EXPECT_TRUE(candidates.contains(FavouriteCandidate{QStringLiteral("Zusatzmodule - Datenimport"), NoFavouriteAction}));
    EXPECT_TRUE(candidates.contains(FavouriteCandidate{QStringLiteral("Warenausgang - Zahlungen "), QStringLiteral("OPVK")}));
    EXPECT_EQ(candidates.last(), (FavouriteCandidate{QStringLiteral("? - Termine"), QStringLiteral("AcTermine")}));
    // Closing in any way says when the change takes effect; nothing is saved.
    EXPECT_EQ(prompts.texts,
              QStringList{QStringLiteral("Die Änderungen werden erst nach dem \r\nnächsten Programmstart wirksam !")});
    EXPECT_TRUE(favouriteKeys(file).contains(QStringLiteral("STAMMDATEN - STEUERSCHLÜSSEL")));
}

TEST_F(FavouritesToolbar, SavingRebuildsTheToolbarAtOnce)
{
    writeFile("[FAVORITEN]\r\nStammdaten - Kunden=Kunden\r\n[TOOLBAR]\r\nON=TRUE\r\n");
    TFRM_MENUE menu(session);
    menu.FormActivate();
    ASSERT_EQ(buttons(menu), QStringList{"TB_Kunden"});

    // "Toolbar" left unchecked: the new choice is stored, the toolbar hidden.
    configure(menu, [&](TFrm_Toolbar& w) {
        tick(w, QStringLiteral("Stammdaten - Kunden"));
        tick(w, QStringLiteral("Stammdaten - Lieferanten"));
        tick(w, QStringLiteral("Datei - Fehlerjournal"));
        w.SpeedButton1->click();
    });
    EXPECT_EQ(buttons(menu), (QStringList{"TB_Fehlerjournal", "TB_Lieferanten"}));
    EXPECT_TRUE(menu.KHToolBar->isHidden());
    EXPECT_EQ(favouriteKeys(file), (QStringList{"Datei - Fehlerjournal", "Stammdaten - Lieferanten"}));

    configure(menu, [&](TFrm_Toolbar& w) {
        w.CB_Toolbar->setChecked(true);
        w.SpeedButton1->click();
    });
    EXPECT_FALSE(menu.KHToolBar->isHidden());
    EXPECT_EQ(buttons(menu), (QStringList{"TB_Fehlerjournal", "TB_Lieferanten"}));

    // Nothing chosen: the message, no favourites, the toolbar off.
    prompts.texts.clear();
    configure(menu, [&](TFrm_Toolbar& w) {
        w.CB_Toolbar->setChecked(true);
        tick(w, QStringLiteral("Stammdaten - Lieferanten"));
        tick(w, QStringLiteral("Datei - Fehlerjournal"));
        EXPECT_EQ(w.AnzahlChecked(), 0);
        w.SpeedButton1->click();
    });
    EXPECT_EQ(prompts.texts,
              (QStringList{QStringLiteral("Keine Favoriten ausgewählt !"),
                           QStringLiteral("Die Änderungen werden erst nach dem \r\nnächsten Programmstart wirksam !")}));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("[TOOLBAR]\r\nON=FALSE\r\n"));
    EXPECT_TRUE(buttons(menu).isEmpty());
    EXPECT_TRUE(menu.KHToolBar->isHidden());
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}
