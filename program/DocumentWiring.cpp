#include "program/DocumentWiring.h"

#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModuleHolder.h"
#include "masterdata/TDMSTAMM.h"
#include "documents/TDMBelegVK.h"
#include "documents/TDMPROCS.h"
#include "stock/PartieRules.h"
#include "stock/PosModule.h"

#include <stdexcept>

namespace kh {

namespace {

// The module is no QObject; the application owns it through a holder like
// every other module.
class ProcsModule : public QObject
{
public:
    ProcsModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , procs(dm.DB())
    {
    }
    TDMPROCS procs;
};

// The sales document module, fed from the central module's globals.
class BelegVKModule : public QObject
{
public:
    BelegVKModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , vk(dm.DB(), services(dm))
    {
        DMBelegVK = &vk;
    }
    static SalesModuleServices services(TDM_DB& dm)
    {
        SalesModuleServices s;
        s.context = [&dm] { return documentRulesContext(dm); };
        s.defaults = [&dm] { return recordDefaults(dm); };
        // Kundenzuweisen copies the customer master's current row.
        s.kundenStamm = DMSTAMM ? &DMSTAMM->TB_Kunden : nullptr;
        s.neueBelegNummer = [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); };
        s.abgBis = [&dm] { return dm.Parameter.abgBis; };
        // The flag the window decided when the document was started (a
        // complaint's answer); asking again here would ask twice.
        s.lagerVorgabe = [&dm] { return dm.BELagerVorgabe(); };
        s.attachLotRules = [&dm](kh::db::DataSet& ds) {
            attachPartieRules(ds, [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); },
                              PartieRegelTags{QStringLiteral("DBVK-(50) "), QStringLiteral("DBVK-(50) ")});
        };
        return s;
    }
    TDMBelegVK vk;
};

} // namespace

void addDocumentModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMPROCS"), [](QObject* owner) -> QObject* {
        return new ProcsModule(owner, centralModule());
    });
    factories.insert(QStringLiteral("TDMPOS"), createPosModule);
    factories.insert(QStringLiteral("TDMBelegVK"), [](QObject* owner) -> QObject* {
        return new BelegVKModule(owner, centralModule());
    });
}

} // namespace kh
