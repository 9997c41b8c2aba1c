#pragma once
// What the text and the office writers of the grid export share: the walk
// over every row (the rest fetched first) and which values count as numbers.

#include "core/export/GridExport.h"

#include <functional>

namespace kh {

// Runs over the rows, telling step each record number; false when stopped.
bool forEachExportRow(QAbstractItemModel& model, const GridExportStep& step, const std::function<void(int row)>& fn);

// The text of a cell alone (what exportCell gives as text).
QString exportText(const QAbstractItemModel& model, int row, int column);

// Integers, floating point and money.
bool isExportNumber(const QVariant& v);

} // namespace kh
