// KHEXPORT: any table of the tenant database to a file, started from the
// main menu with the tenant number and the user name.
#include "exchange/khexport/ui/TFrm_Export.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/SatelliteLogin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHEXPORT"));
    app.setApplicationDisplayName(QStringLiteral("Kistenhof Datenexport"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::khexport::ExportWindowHooks hooks = kh::khexport::programHooks();
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::khexport::createExportWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    window->show();
    if (!window->activate())
        return 0;
    return app.exec();
}
