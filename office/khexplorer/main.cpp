// KHEXPLORER ("Berichtsgenerator"): the users' own reports on the tenant
// database, started from the main menu with the tenant number and the user.
#include "office/khexplorer/ui/TmyEndUserSolution.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/ReportPrinter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("Berichtsgenerator"));
    QApplication::setApplicationDisplayName(QStringLiteral("Berichtsgenerator"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::report::installReportPrinter();
    auto window = kh::khexplorer::createExplorerWindow(*DM_DB, app.arguments().mid(1), kh::khexplorer::programHooks());
    if (!window->created())
        return 0;
    window->show();
    if (!window->FormActivate())
        return 0;
    return window->exec();
}
