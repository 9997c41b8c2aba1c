#pragma once
// Generating the pages of a report from its template and its pipelines.
//
// Page order: the page header tops every page, the title follows it on the
// first page, the page footer sits at the bottom of every page. The main
// section prints its header, then per record the group headers that start,
// the detail band and the nested sections, then the group footers that end;
// its footer and the summary follow the last record. A band that does not fit
// the rest of the page moves to the next page; a band taller than a whole page
// lets its stretching texts flow over as many pages as they need.
//
// Sum() and Count() in a band count the records of the section the band
// belongs to: in a group footer those of the group, in a section footer those
// of the section run, in the summary all records of the main section, in the
// page footer those printed on the page.

#include "core/report/DataPipeline.h"
#include "core/report/ReportDocument.h"
#include "core/report/ReportTemplate.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace kh::report {

// More than any list or document of the suite prints, few enough that a
// runaway template ends within a second.
inline constexpr int DefaultMaxPages = 1000;

struct LayoutOptions
{
    // The report's main pipeline; a main section without its own pipeline reads it.
    QString mainPipeline = QStringLiteral("BDEPDaten");
    // Date and Time of the report; the current time when not set.
    QDateTime now;
    // Folder that relative image file names are taken from.
    QString templateDir;
    // Called after each finished page with the number of pages so far, and
    // every few hundred records read, so that a run printing nothing can be
    // stopped as well; return false to stop the generation (the document is
    // then marked cancelled).
    std::function<bool(int pages)> progress;
    // The most pages a report may have. Nested sections multiply their
    // records: six levels of ten records are a million detail bands.
    int maxPages = DefaultMaxPages;
    // When set, each finished page goes here instead of into the document,
    // so that no more than the page being laid out is held in memory.
    PageSink pageSink;
};

// Lays out the report; two passes when a text shows the page count.
// Throws ReportError when an expression of the template is invalid or the
// report would get more than maxPages pages.
ReportDocument generateReport(const ReportTemplate& report, const PipelineSet& pipelines, const LayoutOptions& options);

} // namespace kh::report
