#pragma once
// The grid export of the windows: the writers (core/export) over the columns
// a grid shows.

#include "core/export/GridExport.h"

class QTableView;

namespace kh {

// The visible columns of a grid in its visual order.
GridExportColumns shownColumns(const QTableView& grid);

} // namespace kh
