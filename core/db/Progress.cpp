#include "core/db/Progress.h"

namespace kh::db::Progress {

namespace {
// Per thread: a worker thread's statements report to the worker's callbacks,
// and the user interface thread's to its own.
thread_local ProgressFn g_progress;
thread_local AbortFn g_abort;
thread_local int g_last = -2;
} // namespace

void setCallbacks(ProgressFn progress, AbortFn abort)
{
    g_progress = std::move(progress);
    g_abort = std::move(abort);
    g_last = -2;
}

void clearCallbacks() { setCallbacks({}, {}); }

bool active() { return bool(g_progress) || bool(g_abort); }

void report(int percent)
{
    if (g_progress) g_progress(percent);
    g_last = percent;
}

bool shouldAbort() { return g_abort && g_abort(); }

} // namespace kh::db::Progress
