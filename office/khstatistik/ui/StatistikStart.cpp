#include "office/khstatistik/ui/StatistikStart.h"

#include "core/app/TDM_DB.h"
#include "core/app/UserRights.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

namespace kh::statistikpaket {

namespace {

// Exports run under the shared progress window: "Satz : n" per record, its
// cancel button stops the export.
GridExportProgress exportProgress()
{
    GridExportProgress p;
    p.show = [](const QString& caption) {
        ShowAbbruch(caption, QString(), QString());
        if (Frm_Abbruch) {
            Frm_Abbruch->Abbruch = false;
            Frm_Abbruch->PB_Abbruch->setRange(0, 100);
            Frm_Abbruch->PB_Abbruch->setValue(0);
        }
    };
    p.step = [](const QString& text) {
        if (!Frm_Abbruch)
            return true;
        Frm_Abbruch->Lb_Abbruch->setText(text);
        QProgressBar* bar = Frm_Abbruch->PB_Abbruch;
        bar->setValue(bar->value() + 1 >= bar->maximum() ? 0 : bar->value() + 1);
        QApplication::processEvents();
        return !Frm_Abbruch->Abbruch;
    };
    p.hide = [] { HideAbbruch(); };
    return p;
}

} // namespace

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
    DMGRID->progress = exportProgress();
}

} // namespace kh::statistikpaket
