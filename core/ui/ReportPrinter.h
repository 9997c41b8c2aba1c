#pragma once
// The printer output of the report engine: the pages of a report sent to a
// printer of the system, painted as on every other device.

#include "core/report/ReportDevices.h"

#include <QString>

class QPrinter;

namespace kh::report {

// Sends the pages to a printer; empty printerName = the default printer.
// Throws ReportError when the printer cannot be opened. The pages are laid
// out once before printing: a report over the page limit or stopped then
// prints nothing; stopped later, the pages printed so far stay printed.
void printReport(const PageStream& pages, QPrinter& printer);
void printReport(const ReportDocument& doc, QPrinter& printer);
void printReport(const PageStream& pages, const QString& printerName, int copies, const QString& documentName = {});
void printReport(const ReportDocument& doc, const QString& printerName, int copies, const QString& documentName = {});

// Makes the system's printers the printer device of every report (program start).
void installReportPrinter();

} // namespace kh::report
