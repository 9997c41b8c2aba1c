#pragma once
// The steps of printing a document on paper that need no window: the jobs
// of the copies and the printed mark without the header rules.

#include "documentflow/PrinterAccess.h"

#include <QList>
#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

class TDMREPORT;

// The jobs of copies prints: the first to the first bin; every further one
// named " <k-1>.Kopie" and sent to kopieFach (1-based) when copy output is
// on, else to the first bin as well.
QList<DruckJob> kopienJobs(const QString& printer, int copies, bool kopieAusgabe, int kopieFach);

// Marks the document of kopf as printed with its table's before-edit and
// before-post handlers detached, so that a locked document is marked too and
// none of the header rules runs; the handlers are back afterwards in every case.
void markiereGedruckt(TDMREPORT& dm, kh::db::DataSet& kopf);

} // namespace kh
