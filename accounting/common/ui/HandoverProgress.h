#pragma once
// A step of the hand-over run under the program's progress window (when the
// program has one), its errors reported with the tag.

#include <QString>

#include <functional>

namespace kh::fibu {

class HandoverRun;

void underProgress(HandoverRun& run, const QString& tag, const std::function<void()>& step);

} // namespace kh::fibu
