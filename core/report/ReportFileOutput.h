#pragma once
// Printing a report into a file, as the print dialogs do it. Print to file and
// opening the file are switched off again after every file output, also after
// an error, so that the next output of the shared report does not land in the
// file once more.

#include "core/report/Report.h"

#include <QString>

namespace kh::report {

// On leaving its scope: no file to open, no file name, texts set apart as in
// a grid; the device becomes `after` unless that is empty.
struct FileOutputReset
{
    Report& report;
    QString after;
    ~FileOutputReset();
};

// Writes the report to the PDF file, without author and title; open: the
// written file is shown with the desktop's viewer. Throws ReportError.
void printPdfFile(Report& report, const QString& file, bool open);

} // namespace kh::report
