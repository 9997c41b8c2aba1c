#pragma once
// Pieces the sales and the purchase collective invoice windows share: the
// read-only grid models, the marked rows of a grid, and the notice when the
// tables could not be opened exclusively.

#include <QList>
#include <QPair>

class QAbstractItemView;
class QObject;
class QPushButton;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

// A read-only model over the dataset with the columns (field, title) in order.
kh::db::DataSetModel* readOnlyModel(kh::db::DataSet& ds, const QList<QPair<const char*, const char*>>& columns,
                                    QObject* parent);

// The rows marked in the grid, in ascending order.
QList<int> selectedRows(const QAbstractItemView* grid);

// Tells the user that the tables could not be opened exclusively and switches
// the start of the run off.
void reportTablesNotExclusive(QPushButton* start);

} // namespace kh
