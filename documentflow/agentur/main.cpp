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
#include "core/program/ProgramWiring.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/QtTranslations.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"
#include "core/ui/WidgetPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QHash>

#include <memory>

namespace {

class ReorgModule : public QObject
{
public:
    explicit ReorgModule(QObject* owner)
        : QObject(owner)
    {
        DMREORG = &reorg;
        if (DM_DB) {
            reorg.DB = &DM_DB->DB();
            reorg.ProgrammVerzeichnis = DM_DB->ProgrammVerzeichnis;
        }
    }
    ~ReorgModule() override
    {
        if (DMREORG == &reorg)
            DMREORG = nullptr;
    }
    TDMREORG reorg;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::installGermanQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("KHAGENTUR"));
    static kh::WidgetPrompts prompts;
    kh::setPrompts(&prompts);

    QHash<QString, std::function<QObject*(QObject*)>> factories;
    factories.insert(QStringLiteral("TDM_DB"), [](QObject* owner) { return new TDM_DB(owner); });
    factories.insert(QStringLiteral("TDMGLOBAL"), [](QObject* owner) { return new kh::TDMGLOBAL(owner); });
    factories.insert(QStringLiteral("TDMREORG"), [](QObject* owner) { return new ReorgModule(owner); });
    kh::addMasterDataModules(factories);
    kh::addDocumentModules(factories);
    kh::addPurchaseModules(factories);
    kh::addOrders(factories);
    kh::createDataModules(&app, kh::dataModuleSlots(factories));
    if (!DM_DB || !DMREORG)
        return 1;
    kh::installProgramServices(*DM_DB);
    kh::registerProgramProcedures();
    kh::registerMasterDataProcedures();
    if (kh::DMGLOBAL)
        kh::connectReportGlobals(*kh::DMGLOBAL, *DM_DB);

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
