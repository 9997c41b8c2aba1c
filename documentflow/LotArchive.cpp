/*
 * Walks through a lot dataset and writes one PDF per record, moving the dataset's own cursor as it
 * goes.
 */
#include "documentflow/LotArchive.h"

#include "documentflow/PdfArchive.h"

#include "core/db/DataSet.h"
#include "core/report/ReportDevices.h"

namespace kh {

int archiviereLose(kh::db::DataSet& partie, const QString& archivVerzeichnis, const LotArchiveSteps& steps)
{
    int geschrieben = 0;
    // The lot PDFs carry neither author nor title.
    report::PdfOptions options;
    options.title.clear();
    options.author.clear();
    for (partie.First(); !partie.Eof(); partie.Next()) {
        // Asked before each lot with the count finished so far, so the first call gets 0 and a
        // stop leaves no lot half done.
        if (steps.schritt && steps.schritt(geschrieben))
            break;
        const QString nummer = partie.FieldByName(QStringLiteral("PA_NUMMER")).asString().trimmed();
        // Unlike the other two steps, erzeugen is called unchecked and must be set.
        const report::ReportDocument doc = steps.erzeugen();
        archivePdf(archivVerzeichnis, QStringLiteral("PA_") + nummer,
                   [&](const QString& file) { report::writeReportPdf(doc, file, options); });
        ++geschrieben;
        if (steps.protokoll)
            steps.protokoll(nummer + QStringLiteral(" exportiert"));
    }
    return geschrieben;
}

} // namespace kh
