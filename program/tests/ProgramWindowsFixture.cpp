/*
 * Starts the program's data modules, services and windows around the tenant fixture's central
 * module and takes them down again after each test. A test either creates just the master-data
 * modules or starts the whole program and then logs in through the menu. Window registrations,
 * hooks and services are program-wide state, so whatever a start sets there is cleared before the
 * modules and the tenant go.
 */
#include "program/tests/ProgramWindowsFixture.h"

#include "core/app/UserRights.h"
#include "program/CodeTableWiring.h"
#include "program/HookList.h"
#include "program/MasterDataWiring.h"
#include "program/ProgramAssembly.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TDMGRID.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"

#include <QHash>
#include <QTableView>

namespace kh::test {

ProgramWindowsTest::~ProgramWindowsTest() = default;

void ProgramWindowsTest::TearDown()
{
    // The menu goes first, while the modules and the session behind it still exist.
    menu.reset();
    for (const QString& w : m_windows)
        TFRM_MENUE::registerWindow(w, nullptr);
    if (m_program) {
        setHookObserver(nullptr);
        for (const MenuEntryDef& entry : mainMenuDefinition())
            if (!entry.windowClass.isEmpty())
                TFRM_MENUE::registerWindow(entry.windowClass, nullptr);
        // The loop passes over entries without a window class, so the two document windows are
        // cleared by name.
        TFRM_MENUE::registerWindow(VKBelegFensterKlasse, nullptr);
        TFRM_MENUE::registerWindow(EKBelegFensterKlasse, nullptr);
        // The program's services that outlive the modules hold the fixture's central module.
        delete DMGRID;
        helpViewer().applicationHelpFile = nullptr;
        belegZusatzUmgebung() = {};
        standarddruckServices() = {};
    }
    modules.reset();
    ProgramTenantTest::TearDown();
}

QList<QObject*> ProgramWindowsTest::startModules(bool withQueryModules)
{
    modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addMasterDataModules(factories);
    if (withQueryModules)
        addQueryModules(factories);
    return createDataModules(modules.get(), dataModuleSlots(factories));
}

void ProgramWindowsTest::startProgram()
{
    ModuleFactories factories = programModuleFactories();
    // With its factory left in, the start would build a second central module beside the one the
    // tests use.
    factories.remove(QStringLiteral("TDM_DB"));   // the fixture's
    modules = std::make_unique<QObject>();
    ASSERT_TRUE(kh::startDataModules(*modules, factories));
    // The program's message boxes and error handler stay out of the test.
    setPrompts(&prompts);
    uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    registerProgramWindows(*session);
    // Reached only after a successful start; if the assertion above returns early, TearDown skips
    // the program-wide cleanup.
    m_program = true;
}

void ProgramWindowsTest::logIn(TFRM_MENUE& menu)
{
    // Set up before FormActivate, which brings up the login this answers.
    whenLoginDialogShows([](Tfrm_Mandanten& d) { login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.FormActivate();
}

void ProgramWindowsTest::openMenuLoggedIn()
{
    menu = std::make_unique<TFRM_MENUE>(*session);
    logIn(*menu);
    ASSERT_TRUE(dm->Connected()) << errors.join(u'\n').toStdString();
}

void ProgramWindowsTest::startLoggedIn()
{
    // A fatal assertion leaves only the function it stands in; the wrapper keeps a failed start
    // from going on to the login.
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openMenuLoggedIn());
}

} // namespace kh::test
