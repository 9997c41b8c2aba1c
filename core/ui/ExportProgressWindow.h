#pragma once
// Grid exports under the shared progress window: its text counts the
// records, its bar steps round and round, and its cancel button stops the
// export.

#include "core/ui/TDMGRID.h"

namespace kh {

GridExportProgress exportProgressWindow();

} // namespace kh
