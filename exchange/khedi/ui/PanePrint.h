#pragma once
// A protocol pane printed through the report engine: a template of one band
// built here (the title at the head of each page, one pane line per record,
// fixed pitch, page numbers at the foot), its preview on the screen.

#include "core/report/Report.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kh::khedi {

// The report of a pane; its data source lives inside it.
struct PaneReport
{
    kh::report::Report report;
    std::unique_ptr<kh::report::MemoryDataSource> lines;
    std::unique_ptr<kh::report::Pipeline> pipeline;
};
std::unique_ptr<PaneReport> paneReport(const QString& title, const QStringList& lines);

// Shows the pane's report in the program's preview (print from there).
void printPane(const QString& title, const QStringList& lines);

} // namespace kh::khedi
