#pragma once
// Browsing the main articles from a window's search field and grids, as the
// main-article and the article-price windows both do.

#include <QString>

class QAbstractItemView;
class QLineEdit;

namespace kh {

namespace db {
class DataSet;
}

// A row chosen in the grid becomes the dataset's current record; a failed
// move is reported.
void moveWithGrid(QAbstractItemView* grid, kh::db::DataSet& ds);

// The navigation keys of a search field (page up/down by ten, home, end, up,
// down) move the dataset; false for any other key.
bool moveBySearchKey(kh::db::DataSet& ds, int key);

// What was typed into the search field, in capitals; the field shows it so
// with the cursor where it was.
QString upperCaseSearchText(QLineEdit* field, const QString& text);

} // namespace kh
