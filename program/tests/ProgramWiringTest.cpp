// Every window the main menu opens (and with the order window the whole of
// KHAGENTUR), built by the program's own wiring on both engines: no service
// hook a window calls may be left empty, and every hook list names the whole
// of its struct.
#include "program/HookList.h"
#include "program/WindowHooks.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DocumentEntry.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFRM_MENUE.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/TFrm_VKBeleg.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <map>

using namespace kh;

namespace {

class ProgramWiring : public test::ProgramWindowsTest
{
protected:
    ProgramWiring() : ProgramWindowsTest({}) {}
};

} // namespace

TEST_P(ProgramWiring, EveryWindowOfTheMenuGetsEveryHookItCalls)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();

    std::map<QString, HookList> reported;
    // The program-wide hooks the windows share.
    ASSERT_NE(DMGRID, nullptr);
    reported.insert_or_assign(QStringLiteral("DMGRID"), hooksOf(DMGRID->progress));
    setHookObserver([&](const QString& window, const HookList& hooks) { reported.insert_or_assign(window, hooks); });
    // Whatever window an entry opens is closed again as soon as it shows.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* window = QApplication::activeModalWidget())
            window->close();
    });
    closer.start();
    QStringList notEnabled;
    for (const MenuEntryDef& entry : mainMenuDefinition()) {
        const bool window = entry.effect == MenuEffect::OpenWindow && !entry.windowClass.isEmpty();
        if (!window && !documentEntryOfAction(entry.action))
            continue;
        QAction* action = menu.ActionList1.value(entry.action);
        ASSERT_NE(action, nullptr) << entry.action.toStdString();
        if (!action->isEnabled()) {
            notEnabled << entry.action;
            continue;
        }
        action->trigger();
    }
    closer.stop();
    setHookObserver(nullptr);
    EXPECT_TRUE(notEnabled.isEmpty()) << "the superuser cannot open " << notEnabled.join(u' ').toStdString();

    // The windows that take their services as a hook struct all came up.
    for (const QString& window : {VKBelegFensterKlasse, EKBelegFensterKlasse, QStringLiteral("TFrm_AUBeleg"),
                                  QStringLiteral("TFrm_Sammelrechnung"), QStringLiteral("TFrm_SammelREEK")})
        EXPECT_TRUE(reported.count(window)) << window.toStdString() << " was not built";
    for (const auto& [window, hooks] : reported) {
        EXPECT_TRUE(hooks.emptyRequired().isEmpty())
            << window.toStdString() << " (" << hooks.owner().toStdString() << ") has empty hooks: "
            << hooks.emptyRequired().join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(hooks.complete()) << hooks.owner().toStdString() << " lists " << hooks.listedBytes() << " of "
                                      << hooks.structSize() << " bytes: a member is missing from its hook list";
    }
}

KH_INSTANTIATE_DB_TEST(ProgramWiring);
