#pragma once
// The progress of a run shown in the program's progress window: bar up to
// the run's maximum, first label for the position, second for detail, and
// the window's cancel request as the run's stop signal.

#include "documentflow/DocumentMoves.h"

namespace kh {

RunProgress progressWindow(const QString& caption);

} // namespace kh
