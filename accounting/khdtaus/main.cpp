// KHDTAUS: open customer debits and supplier credit transfers to the house
// bank as a DTAUS file, started from the main menu with the tenant number and
// the user name.
#include "core/ui/SatelliteLogin.h"
#include "accounting/khdtaus/ui/TFrm_DTA.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHDTAUS"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::dtaus::DtaWindowHooks hooks = kh::dtaus::programHooks();
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::dtaus::createDtaWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    window->show();
    if (!window->FormActivate())
        return 0;
    window->exec();
    return 0;
}
