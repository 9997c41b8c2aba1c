// KHAGENTUR: the order entry on its own. The same data modules as the main
// program, the tenant and user login, then the order window until it is
// closed.
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/program/DocumentWiring.h"
#include "core/program/MasterDataWiring.h"
#include "core/program/OrderWiring.h"
#include "core/program/PurchaseWiring.h"
#include "core/program/ProgramSession.h"
#include "core/program/ProgramStart.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QDialog>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHAGENTUR"));

    kh::ModuleFactories factories = kh::baseModuleFactories();
    kh::addMasterDataModules(factories);
    kh::addDocumentModules(factories);
    kh::addPurchaseModules(factories);
    kh::addOrders(factories);
    if (!kh::startDataModules(app, factories))
        return 1;

    kh::ProgramSession session(*DM_DB, *DMREORG);
    if (!session.ShowAnmeldung() || !session.OpenDatenbank())
        return 1;
    session.ParameterLesen();
    kh::TFrm_Abbruch progress;
    std::unique_ptr<QDialog> window;
    if (!kh::runTagged(QStringLiteral("AU-(0) "), [&] { window = kh::createOrderWindow(nullptr); }) || !window)
        return 1;
    window->exec();
    window.reset();
    session.UserAbmelden();
    session.CloseDatenbank();
    return 0;
}
