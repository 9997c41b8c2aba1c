#pragma once
// Filling a plain table grid column by column from rows of any kind.

#include "exchange/common/ui/DocumentGridColumns.h"

#include <QLatin1String>
#include <QString>

#include <functional>
#include <span>

class QTableWidget;

namespace kh::exchange {

// The titles of spalten as headers, then rowCount rows of the texts that
// cell(row, field) gives for each column's field.
void fillTable(QTableWidget& t, std::span<const Spalte> spalten, int rowCount,
               const std::function<QString(int row, QLatin1String field)>& cell);

} // namespace kh::exchange
