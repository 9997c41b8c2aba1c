// KHFAX: the price lists faxed to the customers of each list, started from
// the main menu with the tenant number and the user name.
#include "office/khfax/ui/TFrm_Fax.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"
#include "documentflow/ui/SystemPrinterAccess.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHFAX"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::installSystemPrinterAccess();
    auto window = kh::khfax::createFaxWindow(*DM_DB, app.arguments().mid(1), kh::khfax::programHooks());
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->FormActivate())
        return 0;
    return app.exec();
}
