#pragma once
// A read-only grid over a dataset that moves with the dataset's cursor: a row
// chosen in the grid becomes the current record, so the caller of a chooser
// finds the chosen row there.

class QAbstractItemView;

namespace kh {

namespace db {
class DataSet;
}

// A row chosen in the grid moves the dataset to it (errors of the move are
// shown and ignored).
void moveCursorWithGrid(QAbstractItemView* grid, kh::db::DataSet& ds);

// Puts the grid on the dataset's current row, where there is one.
void showCursorRow(QAbstractItemView* grid, const kh::db::DataSet& ds);

// Both: the grid follows the cursor from now on and starts on its row.
void followCursor(QAbstractItemView* grid, kh::db::DataSet& ds);

} // namespace kh
