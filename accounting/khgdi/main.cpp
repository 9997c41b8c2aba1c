// KHGDI: the accounting hand-over to the GDI accounting program, started from
// the main menu with the tenant number and the user name.
#include "core/ui/SatelliteLogin.h"
#include "accounting/khgdi/ui/TFrm_GDI_Schnittstelle.h"

#include "core/app/TDM_DB.h"
#include "documentflow/ui/SystemPrinterAccess.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHGDI"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::installSystemPrinterAccess();
    kh::khgdi::GdiWindowHooks hooks = kh::khgdi::programHooks(*DM_DB);
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::khgdi::createGdiWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->FormActivate())
        return 0;
    window->exec();
    return 0;
}
