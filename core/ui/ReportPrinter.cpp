#include "core/ui/ReportPrinter.h"

#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/ReportProgress.h"

#include <QPrinter>

#include <algorithm>

namespace kh::report {

void printReport(const PageStream& pages, QPrinter& printer)
{
    // A printer cannot take back what it got, and Qt's print engines cannot
    // drop a job once begun. The report is laid out once before the first
    // page goes out, so that the page limit or a stop there prints nothing.
    OutputRun run(QStringLiteral("Druck"));
    pages.produce([](const RenderedPage&) {});
    printer.setFullPage(true);
    // A job stopped half-way is taken back as far as the printer can.
    paintPages(pages, printer, [&printer] { printer.abort(); });
}

void printReport(const ReportDocument& doc, QPrinter& printer)
{
    printReport(pagesOf(doc), printer);
}

void printReport(const PageStream& pages, const QString& printerName, int copies, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setCopyCount(std::max(1, copies));
    printer.setDocName(documentName);
    if (!printer.isValid())
        throw ReportError(QStringLiteral("Drucker %1 ist nicht verfügbar").arg(printerName));
    printReport(pages, printer);
}

void printReport(const ReportDocument& doc, const QString& printerName, int copies, const QString& documentName)
{
    printReport(pagesOf(doc), printerName, copies, documentName);
}


void installReportPrinter()
{
    Report::printerOutput() = [](const PageStream& pages, const QString& printerName, int copies,
                                 const QString& documentName) {
        printReport(pages, printerName, copies, documentName);
    };
}

} // namespace kh::report
