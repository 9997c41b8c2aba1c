// KHAMS: the AMS export files, started from the main menu with the tenant
// number and the user name.
#include "exchange/khams/ui/TFrm_AMS.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/SatelliteLogin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHAMS"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::khams::AmsWindowHooks hooks = kh::khams::programHooks();
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::khams::createAmsWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    window->show();
    if (!window->FormActivate())
        return 0;
    window->exec();
    return 0;
}
