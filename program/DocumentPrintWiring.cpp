/*
 * Connects document printing with the central module through tables of callbacks. When the
 * start-up factory runs, it installs the services of the print dialog and then builds the report
 * module. Directories, options and rights are read from the central module at each call. The form
 * and print-data callbacks test their module's global pointer each time and give empty data or
 * false without it, so those modules may be created later.
 */
#include "program/DocumentPrintWiring.h"
#include "program/ModuleHolder.h"

#include "core/app/TDM_DB.h"
#include "core/base/DesktopProgram.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ReportEditor.h"
#include "documentflow/DocumentPrintSources.h"
#include "documentflow/PdfArchive.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"
#include "masterdata/TDMBASIS.h"

#include <QDate>
#include <QProcess>

#include <stdexcept>

namespace kh {

namespace {

class ReportModule : public QObject
{
public:
    ReportModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , report(dm.DB(), services(dm))
    {
        DMREPORT = &report;
    }
    // The destructor body runs before the members are destroyed, so the print dialog is freed
    // while report still exists.
    ~ReportModule() override { freeStandarddruck(); }

    // Static, because it is called while the object itself is still being initialised.
    static ReportModuleServices services(TDM_DB& dm)
    {
        ReportModuleServices s;
        s.sprachCode = [&dm] { return dm.GetSprachCode(); };
        s.programmVerzeichnis = [&dm] { return dm.ProgrammVerzeichnis; };
        s.benutzer = [&dm] { return dm.Benutzer.name; };
        s.benutzerName = [&dm] { return dm.Benutzer.fullName; };
        s.userListe = [&dm] { return dm.MSH_SYSTEM[QStringLiteral("USER")]; };
        s.userNamenListe = [&dm] { return dm.MSH_SYSTEM[QStringLiteral("USERNAME")]; };
        return s;
    }
    TDMREPORT report;
};

// The template editor on the document report: the editor of the report
// globals, lent the document's template and pipelines while it is open.
void zeigeDesigner(report::Report& r, const QString& path, const QString& caption)
{
    if (!DMGLOBAL)
        throw std::runtime_error("Das Reportmodul fehlt.");
    TDMGLOBAL& g = *DMGLOBAL;
    // Path and main pipeline of the shared editor are kept here, as the document's values replace
    // them while it is open.
    const QString pfad = g.ReportPfad;
    const QString main = g.ReportGlobal.MainPipeline;
    g.ReportPfad = path;
    g.ReportGlobal.Template = r.Template;
    g.ReportGlobal.TemplateFile = r.TemplateFile;
    g.ReportGlobal.MainPipeline = r.MainPipeline;
    // The list is kept for the way back, so exactly the pipelines added here are removed again.
    const QList<report::Pipeline*> lent = r.Pipelines.all();
    for (report::Pipeline* p : lent)
        g.ReportGlobal.Pipelines.add(p);
    // Called after a normal close and after an exception, so the document's pipelines do not stay
    // in the global report.
    const auto restore = [&] {
        for (report::Pipeline* p : lent)
            g.ReportGlobal.Pipelines.remove(p);
        g.ReportGlobal.MainPipeline = main;
        g.ReportPfad = pfad;
    };
    try {
        ZeigeReportEditor(g, caption.isEmpty() ? QStringLiteral("Druckdialog") : caption);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void installServices(TDM_DB& dm)
{
    StandarddruckServices& s = standarddruckServices();
    s.reportVerzeichnis = [&dm] { return dm.ReportVerzeichnis; };
    s.exportVerzeichnis = [&dm] { return dm.ExportVerzeichnis; };
    s.archivVerzeichnis = [&dm] { return dm.ArchivVerzeichnis; };
    s.vkOptionen = [&dm] { return dm.Parameter.vkOptionen; };
    s.checkRight = [&dm](int right) { return dm.CheckUserRecht(right); };
    s.ladeFormulare = [] {
        if (DMBASIS)
            DMBASIS->LadeDruckFormulare();
    };
    s.formularDatei = [](const QString& key) {
        if (!DMBASIS)
            return QString();
        DruckFormularRecord f;
        DMBASIS->GetDruckFormular(key, f);
        // A file name of blanks only comes back empty, the same as without the code-list module.
        return f.fileName.trimmed();
    };
    // The tests run from left to right: without the module or with an empty form list nothing is
    // loaded and the answer is false.
    s.ladeDruckReport = [](const QString& key, report::Report& r, const QString& dir) {
        // Without any print form the dialog's own message says it once.
        return DMBASIS && !DMBASIS->DruckFormulare.empty()
            && DMBASIS->LadeDruckReport(key, r, false, report::DeviceScreen, dir);
    };
    s.designer = zeigeDesigner;
    // True means that a program registered for the file was found and started, not that it could
    // show the file.
    s.pdfOeffnen = [](const QString& file) {
        const RegisteredProgram viewer = registeredProgram(file);
        return viewer.status == ProgramLookup::Found && QProcess::startDetached(viewer.program, viewer.arguments);
    };
    s.archivieren = [&dm](const QString& name, const report::ReportDocument& doc) {
        return archiveReportPdf(dm.ArchivVerzeichnis, name, doc);
    };
    s.heute = [] { return QDate::currentDate(); };

    // Each source looks at its module when printing starts and returns empty data if there is
    // none.
    verkaufDruckQuelle() = [] { return DMBelegVK ? verkaufDruckDaten(*DMBelegVK) : BelegDruckDaten{}; };
    einkaufDruckQuelle() = [] { return DMBelegEK ? einkaufDruckDaten(*DMBelegEK) : BelegDruckDaten{}; };
    auftragDruckQuelle() = [] { return DMAUFTRAG ? auftragDruckDaten(*DMAUFTRAG) : BelegDruckDaten{}; };
}

} // namespace

void addDocumentPrintModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMREPORT"), [](QObject* owner) -> QObject* {
        installServices(centralModule());
        return new ReportModule(owner, *DM_DB);
    });
}

} // namespace kh
