#include "core/ui/GridCursor.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace kh {

namespace {

// The dataset's row a grid row shows (a dataset's model may show a record
// being inserted as a row of its own); -1 for none.
int dataSetRowOf(const QAbstractItemView* grid, int row)
{
    if (const auto* m = qobject_cast<const kh::db::DataSetModel*>(grid->model()))
        return m->dataSetRow(row);
    return row;
}

} // namespace

void moveCursorWithGrid(QAbstractItemView* grid, kh::db::DataSet& ds)
{
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&ds, grid](const QModelIndex& current) {
                         if (!current.isValid())
                             return;
                         // the grid's row now: a new record left may have gone meanwhile
                         const int row = dataSetRowOf(grid, grid->currentIndex().row());
                         if (row >= 0 && row != ds.currentRow())
                             runIgnoringErrors([&] { ds.moveTo(row); });
                     });
}

void showCursorRow(QAbstractItemView* grid, const kh::db::DataSet& ds)
{
    if (!ds.Active())
        return;
    int row = ds.currentRow();
    if (const auto* m = qobject_cast<const kh::db::DataSetModel*>(grid->model()))
        row = m->currentModelRow();
    if (row >= 0)
        grid->setCurrentIndex(grid->model()->index(row, 0));
}

void followCursor(QAbstractItemView* grid, kh::db::DataSet& ds)
{
    moveCursorWithGrid(grid, ds);
    showCursorRow(grid, ds);
}

} // namespace kh
