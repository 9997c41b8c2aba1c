/*
 * Builds the print jobs for a number of copies and sets the printed mark on a document header.
 */
#include "documentflow/DocumentPrintRun.h"

#include "documentflow/TDMREPORT.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

namespace kh {

QList<DruckJob> kopienJobs(const QString& printer, int copies, bool kopieAusgabe, int kopieFach)
{
    QList<DruckJob> jobs;
    for (int k = 1; k <= copies; ++k) {
        DruckJob job;
        job.printer = printer;
        // With copies = 3 the names are none, " 1.Kopie" and " 2.Kopie".
        if (k >= 2) {
            job.documentName = QStringLiteral(" %1.Kopie").arg(k - 1);
            if (kopieAusgabe && kopieFach >= 1)
                job.bin = kopieFach;
        }
        jobs << job;
    }
    return jobs;
}

void markiereGedruckt(TDMREPORT& dm, kh::db::DataSet& kopf)
{
    // The guard must live until the mark is written, as its scope keeps the handlers detached.
    kh::db::HandlersDetached ohneRegeln(kopf, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost});
    dm.SetBelegDruckdatum(kopf);
}

} // namespace kh
