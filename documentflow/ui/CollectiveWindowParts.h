#pragma once
// Pieces the sales and the purchase collective invoice windows share: the
// read-only grid models, the marked rows of a grid, the notice when the
// tables could not be opened exclusively, and the texts at the end of a run.

#include <QList>
#include <QPair>
#include <QString>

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

// The end of a sales run with the count of documents made: the question
// before immediate printing, and the notice without it.
QString sammelEndeFrage(int anzahl);
QString sammelEndeMeldung(int anzahl);

} // namespace kh
