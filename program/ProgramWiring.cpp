#include "program/ProgramWiring.h"
#include "program/MaintenanceWiring.h"

#include "core/app/ErrorLog.h"
#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/DatabaseUpdate.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/HelpKey.h"
#include "core/ui/Picklisten.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/ReportProgressWindow.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/ExportProgressWindow.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"
#include "core/ui/WidgetPrompts.h"
#include "documentflow/ui/SystemPrinterAccess.h"
#include "documents/DocumentProcedures.h"

#include <QTableView>
#include <QWidget>

namespace kh {

void installProgramServices(TDM_DB& dm)
{
    static WidgetPrompts widgetPrompts;
    setPrompts(&widgetPrompts);

    // The handler of the whole program: message box, then the tenant's ERROR.LOG.
    static ErrorHandler handler;
    handler.setContextSource([&dm] { return ErrorLogContext{dm.LogVerzeichnis, dm.Benutzer.name}; });

    UiServices& services = uiServices();
    services.reportError = [](const QString& message, const QString& errorClass) {
        handler.handle(message, errorClass);
    };
    services.helpContext = [&dm] { return dm.HilfeKontext; };
    helpViewer().applicationHelpFile = [&dm] { return dm.HilfeDatei; };
    services.loadHelpContext = [&dm](QWidget* form) { dm.LoadHelpContext(form); };
    services.showContextHelp = [](int context) { helpViewer().DisplayHelpByContext(context); };
    // F1 in the plain dialogs that have no help action of their own.
    installHelpKey();
    services.showHelpContents = [] { helpViewer().ShowTableOfContents(); };
    // The notes button of every window: a new appointment without presets.
    // F5/F6 of the address reference in the notes entry.
    terminPicklisten().kunden = [] { QVariant key; PG_SucheKunden(key); return key; };
    terminPicklisten().lieferanten = [] { QVariant key; PG_SucheLiefer(key); return key; };
    services.newNote = [] { NeuenTermin(); };
    services.readFormSize = [&dm](QWidget* form) {
        if (!dm.Benutzer.directory.isEmpty())
            LesenFormSize(form, dm.Benutzer.directory);
    };
    services.writeFormSize = [&dm](QWidget* form) {
        if (!dm.Benutzer.directory.isEmpty())
            SchreibenFormSize(form, dm.Benutzer.directory);
    };
    // Grids keep their per-user layout, export and pop-up menu through DMGRID.
    installGridService(dm);
    if (DMGRID)
        DMGRID->progress = exportProgressWindow();
    services.tabPaintSettings = [&dm] {
        return TabPaintSettings{dm.SystemSchalter.win7Check, dm.SystemSchalter.paintOff, dm.Betriebssystem};
    };
    // Documents go to the system's printers.
    installSystemPrinterAccess();
}

void registerProgramProcedures()
{
    registerDatabaseUpdateProcedure();
    registerDocumentProcedures(kh::db::ProcedureRegistry::global());
    registerMaintenanceProcedureBodies();
}

void connectReportGlobals(TDMGLOBAL& reports, TDM_DB& dm)
{
    reports.reportDirectory = [&dm] { return dm.ReportVerzeichnis; };
    reports.exportDirectory = [&dm] { return dm.ExportVerzeichnis; };
    reports.checkRight = [&dm](int right) { return dm.CheckUserRecht(right); };
    installReportPreview();
    report::installReportPrinter();
    installReportProgress();
}

} // namespace kh
