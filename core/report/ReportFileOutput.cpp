/*
 * Puts the PDF device, file name and open flag into the report before calling Print; a
 * FileOutputReset clears the file settings when its scope ends, also during an exception.
 */
#include "core/report/ReportFileOutput.h"

namespace kh::report {

FileOutputReset::~FileOutputReset()
{
    report.OpenFile = false;
    report.TextFileName.clear();
    report.TextFileColumns = TextColumns::Grid;
    if (!after.isEmpty())
        report.DeviceType = after;
}

void printPdfFile(Report& report, const QString& file, bool open)
{
    report.DeviceType = DevicePdf;
    report.Pdf.author.clear();
    report.Pdf.title.clear();
    report.OpenFile = open;
    report.TextFileName = file;
    report.Print();
}

} // namespace kh::report
