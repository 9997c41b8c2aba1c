/*
 * Takes a program from start-up to its exit code: application, data modules, window, then the
 * modal loop until the window closes.
 */
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/ShellStartup.h"

#include "core/app/TDM_DB.h"
#include "core/ui/SatelliteLogin.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/Tfrm_MandStart.h"
#include "program/ProgramStart.h"

#include <QApplication>

namespace kh::shells {

int runShell(QApplication& app, const QString& program, const ModuleFactories& modules,
             const std::function<std::unique_ptr<QDialog>(TDM_DB&, const QStringList&, const ShellHooks&)>& window)
{
    prepareApplication(app, program);
    if (!startDataModules(app, modules))
        return 1;
    ShellHooks hooks;
    hooks.login = askSatelliteLogin;
    hooks.mandantWaehlen = [] { return ShowMandStart(DM_DB->MD_MAND()); };
    // Declared before the window, so it is still there while the window is destroyed.
    TFrm_Abbruch progress;
    std::unique_ptr<QDialog> w = window(*DM_DB, app.arguments().mid(1), hooks);
    // Null is a normal end: exit code 0.
    if (!w)
        return 0;
    w->exec();
    w.reset();
    return 0;
}

} // namespace kh::shells
