/*
 * Takes a program from its bare application object to its data modules. prepareApplication comes
 * first, because the central data module already asks for the printer names while it is created.
 * The factories are keyed by class name, so a program can add its own before createProgramModules
 * builds them all and runs the plug-in.
 */
#include "core/ui/ProgramStartup.h"

#include "core/app/PrinterNames.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/QtTranslations.h"
#include "core/ui/WidgetPrompts.h"

#include <QApplication>
#include <QPrinterInfo>

namespace kh {

namespace {

// The table maintenance module is no QObject; the application owns it
// through this holder like every other module.
class ReorgModule : public QObject
{
public:
    explicit ReorgModule(QObject* owner)
        : QObject(owner)
    {
        setObjectName(QStringLiteral("DMREORG"));
        DMREORG = &reorg;
        // The connection is borrowed from the central data module, which must therefore exist
        // before this holder is created.
        if (DM_DB) {
            reorg.DB = &DM_DB->DB();
            reorg.ProgrammVerzeichnis = DM_DB->ProgrammVerzeichnis;
        }
    }
    ~ReorgModule() override
    {
        // Clears the global only while it still points here, so a holder destroyed late cannot
        // wipe the pointer of a newer one.
        if (DMREORG == &reorg)
            DMREORG = nullptr;
    }
    TDMREORG reorg;
};

} // namespace

void prepareApplication(QApplication& app, const QString& name)
{
    installGermanQtTranslations(app);
    QApplication::setApplicationName(name);
    // Static, because setPrompts gets its address and the object must outlive this function.
    static WidgetPrompts prompts;
    setPrompts(&prompts);
    // The central data module lists the system's printers when it is created.
    setPrinterNameSource([] { return QPrinterInfo::availablePrinterNames(); });
}

ModuleFactories baseModuleFactories()
{
    ModuleFactories factories;
    factories.insert(QStringLiteral("TDM_DB"), [](QObject* owner) { return new TDM_DB(owner); });
    factories.insert(QStringLiteral("TDMGLOBAL"), [](QObject* owner) { return new TDMGLOBAL(owner); });
    factories.insert(QStringLiteral("TDMREORG"), [](QObject* owner) { return new ReorgModule(owner); });
    return factories;
}

bool createProgramModules(QObject& owner, const ModuleFactories& factories, const std::function<void(TDM_DB&)>& plugIn)
{
    createDataModules(&owner, dataModuleSlots(factories));
    if (!DM_DB || !DMREORG)
        return false;
    if (plugIn)
        plugIn(*DM_DB);
    return true;
}

} // namespace kh
