// Every window the main menu opens (and with the order window the whole of
// KHAGENTUR), built by the program's own wiring on both engines: every window
// reports its service hooks, no hook a window calls may be left empty, and
// every hook list names the whole of its struct. The windows the menu's
// windows open themselves (dunning, lot) are opened from them. Every grid of
// these windows lets the focus leave by key.
#include "program/HookList.h"
#include "program/SalesEntryWiring.h"
#include "program/WindowHooks.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/ui/DocumentEntry.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/ui/TFrm_Zahlungen.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "masterdata/ui/TFrm_Artikel.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>

using namespace kh;

namespace {

class ProgramWiring : public test::ProgramWindowsTest
{
protected:
    ProgramWiring() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    // The class under which an entry's window reports its hooks.
    static QString windowOf(const MenuEntryDef& entry)
    {
        if (const std::optional<DocumentEntry> document = documentEntryOfAction(entry.action))
            return document->windowClass;
        return entry.windowClass;
    }

    // Triggers every window entry of the menu; onWindow sees each window as
    // it shows (also the ones it opens itself), then the window is closed.
    // The menu windows that showed, by the class they report under.
    QStringList walkMenu(TFRM_MENUE& menu, const std::function<void(QWidget&)>& onWindow)
    {
        QStringList shown;
        const MenuEntryDef* current = nullptr;
        QSet<QWidget*> handling;
        QList<QPointer<QWidget>> seen;
        QTimer closer;
        closer.setInterval(5);
        // onWindow runs outside the closer's own slot, so that the closer
        // also reaches the windows onWindow opens.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || handling.contains(window))
                return;
            if (seen.contains(window)) {
                window->close();
                return;
            }
            seen << window;
            // The menu's stand-in for a module not built yet is no window of the program.
            if (current && QLatin1String(window->metaObject()->className()) != QLatin1String("kh::TFrm_Standard")
                && !qobject_cast<Tfrm_Mandanten*>(window) && !shown.contains(windowOf(*current)))
                shown << windowOf(*current);
            handling.insert(window);
            QTimer::singleShot(0, window, [&, window] {
                onWindow(*window);
                handling.remove(window);
                // "Reorganisation" logs off and on again.
                if (auto* login = qobject_cast<Tfrm_Mandanten*>(window))
                    test::login(*login, SuperuserName, QStringLiteral("Geheim-1"));
            });
        });
        closer.start();
        QStringList notEnabled;
        // the menu's entries, and the windows only an action of the main window reaches
        std::vector<MenuEntryDef> entries = mainMenuDefinition();
        for (const ExtraActionDef& extra : mainWindowExtraActions())
            if (!extra.windowClass.isEmpty()) {
                MenuEntryDef e;
                e.action = extra.action;
                e.windowClass = extra.windowClass;
                entries.push_back(e);
            }
        for (const MenuEntryDef& entry : entries) {
            if (windowOf(entry).isEmpty())
                continue;
            QAction* action = menu.ActionList1.value(entry.action);
            EXPECT_NE(action, nullptr) << entry.action.toStdString();
            if (!action)
                continue;
            if (!action->isEnabled()) {
                notEnabled << entry.action;
                continue;
            }
            current = &entry;
            seen.clear();
            action->trigger();
        }
        current = nullptr;
        closer.stop();
        EXPECT_TRUE(notEnabled.isEmpty()) << "the superuser cannot open " << notEnabled.join(u' ').toStdString();
        return shown;
    }

    // Every window walked and opened once, the hooks each reported.
    std::map<QString, HookList> reportedHooks(TFRM_MENUE& menu, QStringList& shown)
    {
        std::map<QString, HookList> reported;
        setHookObserver([&](const QString& window, const HookList& hooks) { reported.insert_or_assign(window, hooks); });
        shown = walkMenu(menu, [](QWidget& window) {
            // The windows the menu's windows open themselves, through the
            // hooks the program gave them.
            if (auto* zahlungen = qobject_cast<TFrm_Zahlungen*>(&window)) {
                if (zahlungen->Modus == TFrm_Zahlungen::Kunden && zahlungen->MahnungDialog)
                    zahlungen->MahnungDialog({});
            } else if (auto* artikel = qobject_cast<TFrm_Artikel*>(&window)) {
                if (artikel->ShowPartie)
                    artikel->ShowPartie(artikel->Tb_Partie);
            }
        });
        setHookObserver(nullptr);
        return reported;
    }

    static QStringList faults(const std::map<QString, HookList>& reported)
    {
        QStringList out;
        for (const auto& [window, hooks] : reported)
            out << hooks.faults(window);
        return out;
    }

    void logInto(TFRM_MENUE& menu)
    {
        logIn(menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    }
};

} // namespace

TEST_P(ProgramWiring, EveryWindowOfTheMenuGetsEveryHookItCalls)
{
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(logInto(menu));

    QStringList shown;
    std::map<QString, HookList> reported = reportedHooks(menu, shown);
    // The program-wide hooks the windows share: grid exports, the print
    // dialog, the notes entry and the document supplements.
    ASSERT_NE(DMGRID, nullptr);
    reported.insert_or_assign(QStringLiteral("DMGRID"), hooksOf(DMGRID->progress));
    reported.insert_or_assign(QStringLiteral("TFrm_Standarddruck"), hooksOf(standarddruckServices()));
    reported.insert_or_assign(QStringLiteral("TFrm_NotizNeu"), hooksOf(terminUmgebung(*dm)));
    reported.insert_or_assign(QStringLiteral("Tfrm_BelegZ"), hooksOf(belegZusatzUmgebung()));

    // Every window that showed reported its hooks, among them the ones that
    // take their services as a hook struct and the windows opened from others.
    for (const QString& window : {VKBelegFensterKlasse, EKBelegFensterKlasse, QStringLiteral("TFrm_AUBeleg"),
                                  QStringLiteral("TFrm_Sammelrechnung"), QStringLiteral("TFrm_Zahlungen"),
                                  QStringLiteral("TFrm_Kunden")})
        EXPECT_TRUE(shown.contains(window)) << window.toStdString() << " was not built";
    shown << QStringLiteral("TFrm_Mahnung") << QStringLiteral("TFrm_Partie");
    for (const QString& window : shown)
        EXPECT_TRUE(reported.count(window)) << window.toStdString() << " reported no hooks";
    EXPECT_TRUE(faults(reported).isEmpty()) << faults(reported).join(u'\n').toStdString();
}

// The check names a hook the program leaves empty: the sales window's
// services as the program builds them, with the customer-article list unset.
TEST_P(ProgramWiring, TheCheckNamesAnEmptyHookOfTheSalesWindow)
{
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(logInto(menu));

    VKBelegUmgebung u = vkUmgebung(*dm);
    EXPECT_TRUE(hooksOf(u).faults(VKBelegFensterKlasse).isEmpty());
    u.eingabe.sucheAdressArtikel = nullptr;
    u.drucken = nullptr;
    EXPECT_EQ(hooksOf(u).faults(VKBelegFensterKlasse),
              QStringList{QStringLiteral("TFrm_VKBeleg (VKBelegUmgebung) has empty hooks: drucken, "
                                         "eingabe.sucheAdressArtikel")});
    // An optional hook left empty is no fault.
    u = vkUmgebung(*dm);
    u.eingabe.vkPreis = nullptr;
    EXPECT_TRUE(hooksOf(u).faults(VKBelegFensterKlasse).isEmpty());
}

// Ctrl+Tab and Ctrl+Shift+Tab take the focus out of every grid of every
// window the menu opens, and out of the tenant list of the login.
TEST_P(ProgramWiring, EveryGridOfTheProgramLetsTheFocusLeaveByKey)
{
    QStringList traps;
    int grids = 0;
    const auto tryGrids = [&](QWidget& window) {
        for (QTableView* grid : window.findChildren<QTableView*>()) {
            if (!grid->isVisible() || !grid->isEnabled() || !(grid->focusPolicy() & Qt::TabFocus))
                continue;
            ++grids;
            const QString name = window.metaObject()->className() + QStringLiteral("::") + grid->objectName();
            for (const bool forward : {true, false}) {
                grid->setFocus(Qt::OtherFocusReason);
                if (grid->model() && grid->model()->rowCount() > 0)
                    grid->setCurrentIndex(grid->model()->index(0, 0));
                if (forward)
                    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
                else
                    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                QWidget* now = window.focusWidget();
                if (!now || now == grid || grid->isAncestorOf(now))
                    traps << name + (forward ? QStringLiteral(" (Ctrl+Tab)") : QStringLiteral(" (Ctrl+Shift+Tab)"));
            }
        }
    };
    TFRM_MENUE menu(*session);
    test::whenLoginDialogShows([&](Tfrm_Mandanten& d) {
        tryGrids(d);
        test::login(d, SuperuserName, QStringLiteral("Geheim-1"));
    });
    menu.FormActivate();
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    walkMenu(menu, tryGrids);
    EXPECT_GT(grids, 10);
    EXPECT_TRUE(traps.isEmpty()) << "the focus stays in " << traps.join(QStringLiteral(", ")).toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramWiring);
