// KHKASSE: the cash book of a tenant, started from the main menu with the
// tenant number and the user name.
#include "core/ui/SatelliteLogin.h"
#include "office/khkasse/ui/KasseStart.h"
#include "office/khkasse/ui/TFrm_Kasse.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHKASSE"));
    if (!kh::createProgramModules(app, kh::kasse::kasseModuleFactories(), {}))
        return 1;
    kh::kasse::KasseHooks hooks = kh::kasse::programHooks();
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::kasse::createKasseWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    window->show();
    if (!window->ErsteAktivierung())
        return 0;
    window->exec();
    return 0;
}
