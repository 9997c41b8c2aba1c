#pragma once
// The one way document printing reaches printers: the installed printers,
// their paper names and bins, and sending laid-out pages to one of them.
// The program uses the system's printers; tests put in a recorder.

#include "core/report/ReportDocument.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh {

// One print job as the print dialog sends it.
struct DruckJob
{
    QString printer;      // empty: the default printer
    QString documentName; // "" for the original, " 1.Kopie" for the second print, ...
    int bin = 1;          // 1: the printer's first bin, n: the n-th bin of its list
};

struct PrinterAccess
{
    std::function<QStringList()> printers;
    // Paper names of a printer (empty name: the default printer), its
    // current paper and that paper's size in millimetres.
    std::function<QStringList(const QString& printer)> papers;
    std::function<QString(const QString& printer)> currentPaper;
    std::function<QSizeF(const QString& printer)> paperSize;
    std::function<QStringList(const QString& printer)> bins;
    // Throws when the printer cannot be opened.
    std::function<void(const report::ReportDocument& doc, const DruckJob& job)> print;
    // The print dialog before a document goes out: the user may pick another
    // printer for it (written into job); false when the user cancelled.
    std::function<bool(DruckJob& job)> printDialog;
};

// The access in use. The program installs the system's printers at start-up;
// until then no printer is known and printing raises an error.
PrinterAccess& printerAccess();

} // namespace kh
