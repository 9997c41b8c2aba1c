#include "office/khkasse/ui/KasseStart.h"

#include "core/app/TDM_DB.h"
#include "masterdata/TDMBASIS.h"

#include <QDir>

#include <stdexcept>

namespace kh::kasse {

namespace {

// The code-list module is no QObject; the application owns it through this
// holder like every other module.
class BasisModule : public QObject
{
public:
    BasisModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , basis(dm.DB())
    {
        setObjectName(QStringLiteral("DMBASIS"));
        basis.SchluesselDatei = QDir(dm.ProgrammVerzeichnis).filePath(QStringLiteral("KISTENHOF.KEY"));
    }
    TDMBASIS basis;
};

} // namespace

ModuleFactories kasseModuleFactories()
{
    ModuleFactories factories = baseModuleFactories();
    factories.insert(QStringLiteral("TDMBASIS"), [](QObject* owner) -> QObject* {
        if (!DM_DB)
            throw std::runtime_error("Das zentrale Datenmodul fehlt.");
        return new BasisModule(owner, *DM_DB);
    });
    return factories;
}

} // namespace kh::kasse
