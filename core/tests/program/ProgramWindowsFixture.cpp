/*
 * Gives window tests a logged-in menu and the data modules, and takes the window registrations and
 * modules away again after each test.
 */
#include "core/tests/program/ProgramWindowsFixture.h"

#include "core/app/UserRights.h"
#include "core/program/CodeTableWiring.h"
#include "core/program/MasterDataWiring.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"

#include <QHash>

namespace kh::test {

void ProgramWindowsTest::TearDown()
{
    for (const QString& w : m_windows)
        TFRM_MENUE::registerWindow(w, nullptr);
    // The modules use the tenant's connection, so they go before the base class tears it down.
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

void ProgramWindowsTest::logIn(TFRM_MENUE& menu)
{
    // Set up before FormActivate, which does not return while the login dialog is open.
    whenLoginDialogShows([](Tfrm_Mandanten& d) { login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.FormActivate();
}

} // namespace kh::test
