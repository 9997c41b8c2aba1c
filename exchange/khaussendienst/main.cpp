// KHAUSSENDIENST: the exchange between a field representative's
// installation and the head office, started from the main menu with the
// tenant number and the user name. One instance per desktop user: a second
// start hands its arguments to the running one and ends.
#include "exchange/khaussendienst/ui/Tfrm_Aussendienst.h"

#include "documents/BookingProcedures.h"

#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/SatelliteLogin.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHAUSSENDIENST"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
    kh::khaussendienst::AussendienstHooks hooks = kh::khaussendienst::programHooks();
    hooks.login = kh::askSatelliteLogin;
    hooks.einzigeInstanz = true;
    auto window = kh::khaussendienst::createAussendienstWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    kh::TFrm_Abbruch progress;
    window->show();
    if (!window->Aktivieren())
        return 0;
    window->exec();
    return 0;
}
