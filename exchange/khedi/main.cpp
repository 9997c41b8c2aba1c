// KHEDI: the EDI invoice lists, started from the main menu with the tenant
// number and the user name.
#include "core/ui/SatelliteLogin.h"
#include "exchange/khedi/ui/TFrm_EDI.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHEDI"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::khedi::EdiWindowHooks hooks = kh::khedi::programHooks(*DM_DB);
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::khedi::createEdiWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->FormActivate())
        return 0;
    window->exec();
    return 0;
}
