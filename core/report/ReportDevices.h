#pragma once
// Output devices of the report engine besides the screen: PDF files, text
// files and printers. All take a generated document, so the pages match the
// preview exactly.

#include "core/report/ReportDocument.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QPagedPaintDevice;
class QPrinter;

namespace kh::report {

struct PdfOptions
{
    QString title;
    QString author;
    QString creator = QStringLiteral("Kistenhof2000");
    // Written as the creation date instead of the current time, so that the
    // same report gives the same file (archives, tests).
    std::optional<QDateTime> creationDate;
};

// Paints every page onto a paged device whose page set-up is made to match
// the report (paper size, no margins: the report keeps its own).
void paintDocument(const ReportDocument& doc, QPagedPaintDevice& device);

// Writes a PDF with the fonts embedded. Throws ReportError when the file
// cannot be written.
void writeReportPdf(const ReportDocument& doc, const QString& path, const PdfOptions& options = {});

// Sends the pages to a printer; empty printerName = the default printer.
// Throws ReportError when the printer cannot be opened.
void printReport(const ReportDocument& doc, QPrinter& printer);
void printReport(const ReportDocument& doc, const QString& printerName, int copies, const QString& documentName = {});

// How the texts of one printed line are set apart in the text output.
enum class TextColumns {
    Grid, // placed on a grid of 10 characters per inch by their position
    Tabs, // in order from left to right, one tab between them
};

// The text of the report as lines: texts that share a line on paper share a
// line in the file, in order of their position from the left; pictures and
// lines are left out. Pages after the first begin with a form feed.
QStringList reportTextLines(const ReportDocument& doc, TextColumns columns = TextColumns::Grid);
// The text file: Windows-1252 with CR/LF line ends, like the suite's other
// text exports. Throws ReportError when the file cannot be written.
void writeReportText(const ReportDocument& doc, const QString& path, TextColumns columns = TextColumns::Grid);

} // namespace kh::report
