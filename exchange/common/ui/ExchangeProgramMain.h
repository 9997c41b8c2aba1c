#pragma once
// The start-up of an exchange program that books documents, started from the
// main menu with the tenant number and the user name: the application, the
// modules, the booking procedures, then the window under the satellite login
// as the only instance per desktop user (a second start hands its arguments
// to the running one and ends).

#include "documents/BookingProcedures.h"

#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/SatelliteLogin.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

namespace kh::exchange {

// makeHooks() gives the program's hooks; makeWindow(dm, arguments, hooks)
// the window, which offers created(), Aktivieren() and exec().
template <class MakeHooks, class MakeWindow>
int runExchangeProgram(int argc, char** argv, const QString& name, MakeHooks makeHooks, MakeWindow makeWindow)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, name);
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
    auto hooks = makeHooks();
    hooks.login = kh::askSatelliteLogin;
    hooks.einzigeInstanz = true;
    auto window = makeWindow(*DM_DB, app.arguments().mid(1), std::move(hooks));
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->Aktivieren())
        return 0;
    window->exec();
    return 0;
}

} // namespace kh::exchange
