#include "office/khstatistik/ui/StatistikStart.h"

#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/ExportProgressWindow.h"

#include <QDir>

namespace kh::statistikpaket {

ModuleFactories statistikModuleFactories()
{
    ModuleFactories factories = baseModuleFactories();
    factories.insert(QStringLiteral("TDMGRID"), [](QObject* owner) -> QObject* { return new TDMGRID(owner); });
    return factories;
}

void installStatistikServices(TDM_DB& dm)
{
    installGridService(dm);
    if (!DMGRID)
        return;
    // A user started from the main menu has no directory of the login; the
    // tenant's USER directory holds it as the login would have made it.
    DMGRID->userDirectory = [&dm] {
        if (!dm.Benutzer.directory.isEmpty())
            return dm.Benutzer.directory;
        if (dm.MandantVerzeichnis.isEmpty() || dm.Benutzer.name.trimmed().isEmpty())
            return QString();
        const QString dir = QDir(dm.MandantVerzeichnis).filePath(QStringLiteral("USER/") + userDirectoryName(dm.Benutzer.name)) + u'/';
        QDir().mkpath(dir);
        return dir;
    };
    DMGRID->progress = exportProgressWindow();
}

} // namespace kh::statistikpaket
