// KHFIBU: the accounting hand-over as a wizard, started with the tenant
// number and the user name.
#include "accounting/khfibu/ui/Tfrm_Fibu.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/SatelliteLogin.h"
#include "core/ui/TFrm_Abbruch.h"
#include "documentflow/ui/SystemPrinterAccess.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHFIBU"));
    QApplication::setApplicationDisplayName(QStringLiteral("FIBU-Uebergabe"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::installSystemPrinterAccess();
    // The program's own hooks are the base; just the login is replaced here, before the window is
    // built with them.
    kh::khfibu::FibuWindowHooks hooks = kh::khfibu::programHooks(*DM_DB);
    hooks.login = kh::askSatelliteLogin;
    // mid(1) drops the program path, so that the tenant number comes first.
    auto window = kh::khfibu::createFibuWindow(*DM_DB, app.arguments().mid(1), hooks);
    // Creation has already ended the program here, for instance without arguments; that gives exit
    // code 0, unlike failed modules.
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->FormActivate())
        return 0;
    window->exec();
    return 0;
}
