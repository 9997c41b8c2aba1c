#include "core/db/Progress.h"

namespace kh::db::Progress {

namespace {
ProgressFn g_progress;
AbortFn g_abort;
int g_last = -2;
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
