#pragma once
// Output devices of the report engine besides the screen: PDF files and text
// files (printers are served by the windows library). All take the pages of the layout, so they match the
// preview exactly: either a generated document, or a page stream that lays
// the pages out while the device paints them, one page held at a time. Every
// output runs under the progress service and can be stopped there; a file
// is written under a temporary name and takes its own only when complete.

#include "core/report/ReportDocument.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;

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

// The pages of a report for a device: produce hands them to the sink one by
// one and may throw (an invalid template, the page limit, a cancel).
struct PageStream
{
    PageSetup page;
    std::function<void(const PageSink& sink)> produce;
};

// The pages of a generated document, under the progress service.
PageStream pagesOf(const ReportDocument& doc);

// Paints every page onto a paged device whose page set-up is made to match
// the report (paper size, no margins: the report keeps its own). When the
// pages fail, onFailure runs while the device is still open (a printer takes
// back its job there), then the error goes on.
void paintPages(const PageStream& pages, QPagedPaintDevice& device, const std::function<void()>& onFailure = {});
void paintDocument(const ReportDocument& doc, QPagedPaintDevice& device);

// Writes a PDF with the fonts embedded. Throws ReportError when the file
// cannot be written; the file is then as it was.
void writeReportPdf(const PageStream& pages, const QString& path, const PdfOptions& options = {});
void writeReportPdf(const ReportDocument& doc, const QString& path, const PdfOptions& options = {});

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
void writeReportText(const PageStream& pages, const QString& path, TextColumns columns = TextColumns::Grid);
void writeReportText(const ReportDocument& doc, const QString& path, TextColumns columns = TextColumns::Grid);

} // namespace kh::report
