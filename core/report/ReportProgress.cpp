/*
 * Counts nested runs so that only the outermost calls begin and end of the installed service,
 * while step reaches it from any depth.
 */
#include "core/report/ReportProgress.h"

#include "core/report/ReportError.h"

namespace kh::report {

namespace {

int runDepth = 0;

} // namespace

OutputProgress& outputProgress()
{
    static OutputProgress service;
    return service;
}

OutputRun::OutputRun(const QString& caption)
{
    if (runDepth++ > 0 || !outputProgress().begin)
        return;
    try {
        outputProgress().begin(caption);
    } catch (...) {
        // No destructor runs after a throwing constructor, so the count is taken back here.
        --runDepth;
        throw;
    }
}

OutputRun::~OutputRun()
{
    if (--runDepth == 0 && outputProgress().end)
        outputProgress().end();
}

void OutputRun::step(int pages)
{
    if (outputProgress().step && outputProgress().step(pages))
        throw ReportCancelled();
}

} // namespace kh::report
