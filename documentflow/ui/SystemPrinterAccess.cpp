/*
 * Fills the printer access of document printing with functions based on Qt's printer classes. The
 * queries look a printer up by name, while print and printDialog build a QPrinter for the single
 * call. The list from sources ties them together: bins shows its names in that order, and print
 * takes the job's bin as a position in it.
 */
#include "documentflow/ui/SystemPrinterAccess.h"

#include "core/report/ReportError.h"
#include "core/ui/ReportPrinter.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace kh {

namespace {

QPrinterInfo printerInfo(const QString& name)
{
    // An empty name means the system's default printer throughout the queries below.
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

QString sourceName(QPrinter::PaperSource source)
{
    switch (source) {
    // In Qt, OnlyOne and Upper share one value, hence the name of the upper tray.
    case QPrinter::OnlyOne: return QStringLiteral("Oberer Schacht");
    case QPrinter::Lower: return QStringLiteral("Unterer Schacht");
    case QPrinter::Middle: return QStringLiteral("Mittlerer Schacht");
    case QPrinter::Manual: return QStringLiteral("Manuelle Zufuhr");
    case QPrinter::Envelope: return QStringLiteral("Umschlag");
    case QPrinter::EnvelopeManual: return QStringLiteral("Umschlag manuell");
    case QPrinter::Auto: return QStringLiteral("Automatisch");
    case QPrinter::Tractor: return QStringLiteral("Traktor");
    case QPrinter::SmallFormat: return QStringLiteral("Kleinformat");
    case QPrinter::LargeFormat: return QStringLiteral("Großformat");
    case QPrinter::LargeCapacity: return QStringLiteral("Großraumschacht");
    case QPrinter::Cassette: return QStringLiteral("Kassette");
    case QPrinter::FormSource: return QStringLiteral("Formularschacht");
    default: return QStringLiteral("Schacht %1").arg(int(source));
    }
}

// Qt names no printer's own bins on this platform; the print system maps
// these standard bins onto the printer's trays.
QList<QPrinter::PaperSource> sources(QPrinter&)
{
    // The order is part of the meaning of DruckJob::bin; moving an entry makes existing bin
    // numbers select another tray.
    return {QPrinter::OnlyOne,       QPrinter::Lower,         QPrinter::Middle,   QPrinter::Manual,
            QPrinter::Envelope,      QPrinter::EnvelopeManual, QPrinter::Auto,     QPrinter::Tractor,
            QPrinter::SmallFormat,   QPrinter::LargeFormat,   QPrinter::LargeCapacity, QPrinter::Cassette,
            QPrinter::FormSource};
}

} // namespace

PrinterAccess systemPrinterAccess()
{
    PrinterAccess a;
    a.printers = [] { return QPrinterInfo::availablePrinterNames(); };
    a.papers = [](const QString& name) {
        QStringList out;
        for (const QPageSize& size : printerInfo(name).supportedPageSizes())
            out << size.name();
        return out;
    };
    a.currentPaper = [](const QString& name) { return printerInfo(name).defaultPageSize().name(); };
    a.paperSize = [](const QString& name) {
        return printerInfo(name).defaultPageSize().size(QPageSize::Millimeter);
    };
    a.bins = [](const QString& name) {
        QStringList out;
        const QPrinterInfo info = printerInfo(name);
        // An unknown printer has no bins, rather than the standard list.
        if (info.isNull())
            return out;
        QPrinter printer(info);
        for (QPrinter::PaperSource s : sources(printer))
            out << sourceName(s);
        return out;
    };
    a.print = [](const report::ReportDocument& doc, const DruckJob& job) {
        QPrinter printer(QPrinter::HighResolution);
        // An empty name must not be passed on: QPrinter would switch to PDF output.
        if (!job.printer.isEmpty())
            printer.setPrinterName(job.printer);
        printer.setDocName(job.documentName);
        // Checked before the report is rendered, so an unavailable printer ends in an error the
        // caller can show.
        if (!printer.isValid())
            throw report::ReportError(QStringLiteral("Drucker %1 ist nicht verfügbar").arg(job.printer));
        const QList<QPrinter::PaperSource> list = sources(printer);
        // Bins count from 1: bin 2 takes list[1], the lower tray. Bin 0 or a number above 13
        // leaves the printer's own paper source.
        if (job.bin >= 1 && job.bin <= list.size())
            printer.setPaperSource(list[job.bin - 1]);
        report::printReport(doc, printer);
    };
    a.printDialog = [](DruckJob& job) {
        QPrinter printer(QPrinter::HighResolution);
        if (!job.printer.isEmpty())
            printer.setPrinterName(job.printer);
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The printer's name is what goes back into the job; after a cancel the job is unchanged.
        job.printer = printer.printerName();
        return true;
    };
    return a;
}

void installSystemPrinterAccess()
{
    // Replaces the whole set of functions, so it has to run before the first document is printed.
    printerAccess() = systemPrinterAccess();
}

} // namespace kh
