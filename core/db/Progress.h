#pragma once
// Progress and cancel for long statements, for the progress window of the
// program. While callbacks are set, every statement reports progress and asks
// whether to stop; a stopped statement fails with ErrorCode::Cancelled and the
// connection stays usable. The callbacks belong to the thread that sets them:
// statements of a worker thread on its own connection see only the worker's.

#include <functional>

namespace kh::db::Progress {

// percent: 0..100, or -1 when the engine cannot tell how far it is.
using ProgressFn = std::function<void(int percent)>;
// Answers true to stop the running statement.
using AbortFn = std::function<bool()>;

void setCallbacks(ProgressFn progress, AbortFn abort);
void clearCallbacks();
bool active();

// Used by the engines.
void report(int percent);
bool shouldAbort();

} // namespace kh::db::Progress
