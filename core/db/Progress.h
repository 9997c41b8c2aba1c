#pragma once
// Progress and cancel for long statements, for the progress window of the
// program. While callbacks are set, every statement reports progress and asks
// whether to stop; a stopped statement fails with ErrorCode::Cancelled and the
// connection stays usable.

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
