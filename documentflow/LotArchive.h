#pragma once
// The lot archive: one PDF per lot, ARCHIV/PA_<lot number>.pdf, written
// through the archive writer, so a lot archived again keeps its earlier
// file beside the new one.

#include "core/report/ReportDocument.h"

#include <QString>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

struct LotArchiveSteps
{
    // Lays out the current lot of the dataset (the lot pipeline covers the
    // current record). Throws when it cannot.
    std::function<report::ReportDocument()> erzeugen;
    // A line for the protocol.
    std::function<void(const QString& line)> protokoll;
    // The running count; true when the user asked to stop.
    std::function<bool(int position)> schritt;
};

// Archives every lot of partie from the first, "<n> exportiert" in the
// protocol for each; stops after the current lot on a cancel request. The
// number of lots written. A write failure is passed on.
int archiviereLose(kh::db::DataSet& partie, const QString& archivVerzeichnis, const LotArchiveSteps& steps);

} // namespace kh
