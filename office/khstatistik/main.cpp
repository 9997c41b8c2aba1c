// KHSTATISTIK: the turnover statistics, started from the main menu with the
// tenant number and the user name, or by hand without arguments (then the
// tenant picker asks).
#include "office/khstatistik/ui/StatistikStart.h"
#include "office/khstatistik/ui/TFrm_Statistik.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHSTATISTIK"));
    if (!kh::createProgramModules(app, kh::statistikpaket::statistikModuleFactories(),
                                   kh::statistikpaket::installStatistikServices))
        return 1;
    auto window = kh::statistikpaket::createStatistikWindow(*DM_DB, app.arguments().mid(1),
                                                            kh::statistikpaket::programHooks(*DM_DB));
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->showMaximized();
    if (!window->FormActivate())
        return 0;
    return app.exec();
}
