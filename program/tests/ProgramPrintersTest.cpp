// The program's services send documents and reports to the system's printers.

#include "program/ProgramWiring.h"

#include "core/app/TDM_DB.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/UiServices.h"
#include "documentflow/PrinterAccess.h"

#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <QTemporaryDir>

TEST(ProgramPrinters, DocumentsAndReportsReachTheSystemPrinters)
{
    QTemporaryDir dir;
    // These three settings belong to the whole process, so they are saved here and put back after
    // the inner block for the tests that follow.
    const kh::UiServices savedServices = kh::uiServices();
    const kh::PrinterAccess savedAccess = kh::printerAccess();
    const kh::report::Report::PrinterOutput savedOutput = kh::report::Report::printerOutput();
    // Both are emptied first, so the checks below can pass only if the two wiring calls fill them
    // again.
    kh::printerAccess() = {};
    kh::report::Report::printerOutput() = nullptr;
    {
        // The block ends the lives of dm and reports before the saved settings return.
        TDM_DB dm(dir.path());
        kh::TDMGLOBAL reports(nullptr);
        kh::installProgramServices(dm);
        kh::connectReportGlobals(reports, dm);

        const kh::PrinterAccess& access = kh::printerAccess();
        // This has to be a fatal check, because access.printers() is called right after it.
        ASSERT_TRUE(access.printers && access.papers && access.currentPaper && access.paperSize && access.bins
                    && access.print);
        EXPECT_EQ(access.printers(), QPrinterInfo::availablePrinterNames());
        EXPECT_TRUE(kh::report::Report::printerOutput());
    }
    kh::report::Report::printerOutput() = savedOutput;
    kh::printerAccess() = savedAccess;
    kh::uiServices() = savedServices;
    // The program's services that outlive this test's central module.
    delete kh::DMGRID;
    kh::helpViewer().applicationHelpFile = nullptr;
}
