// KHAGENTUR: the order entry on its own. The same data modules as the main
// program, the tenant and user login, then the order window until it is
// closed.
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/DocumentWiring.h"
#include "program/MasterDataWiring.h"
#include "program/OrderWiring.h"
#include "program/PurchaseWiring.h"
#include "program/ProgramSession.h"
#include "program/ProgramStart.h"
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
