// KHINTRASTAT: the monthly Intrastat declaration, started from the main menu
// with the tenant number and the user name. One instance per desktop user:
// a second start hands its arguments to the running one and ends.
#include "core/ui/SatelliteLogin.h"
#include "exchange/khintrastat/ui/TFrm_INTRASTAT.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHINTRASTAT"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::khintrastat::IntrastatHooks hooks = kh::khintrastat::programHooks();
    hooks.login = kh::askSatelliteLogin;
    hooks.einzigeInstanz = true;
    auto window = kh::khintrastat::createIntrastatWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->Aktivieren())
        return 0;
    window->exec();
    return 0;
}
