#include "core/program/DocumentWiring.h"

#include "core/app/TDM_DB.h"
#include "documents/TDMPROCS.h"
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

} // namespace

void addDocumentModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMPROCS"), [](QObject* owner) -> QObject* {
        if (!DM_DB)
            throw std::runtime_error("Das zentrale Datenmodul fehlt.");
        return new ProcsModule(owner, *DM_DB);
    });
    factories.insert(QStringLiteral("TDMPOS"), createPosModule);
}

} // namespace kh
