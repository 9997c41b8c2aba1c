#include "office/khstatistik/ui/StatistikStart.h"

#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/ReportProgressWindow.h"
#include "core/ui/TFrm_Viewer.h"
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
    // The list print dialog: the tenant's templates and export directory,
    // the user's rights, the screen preview and the printers.
    if (DMGLOBAL) {
        DMGLOBAL->reportDirectory = [&dm] { return dm.ReportVerzeichnis; };
        DMGLOBAL->exportDirectory = [&dm] { return dm.ExportVerzeichnis; };
        DMGLOBAL->checkRight = [&dm](int right) { return dm.CheckUserRecht(right); };
    }
    installReportPreview();
    report::installReportPrinter();
    installReportProgress();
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
