#include "core/ui/GridCursor.h"

#include "core/db/DataSet.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace kh {

void moveCursorWithGrid(QAbstractItemView* grid, kh::db::DataSet& ds)
{
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&ds](const QModelIndex& current) {
                         if (current.isValid() && current.row() != ds.currentRow())
                             runIgnoringErrors([&] { ds.moveTo(current.row()); });
                     });
}

void showCursorRow(QAbstractItemView* grid, const kh::db::DataSet& ds)
{
    if (ds.Active() && ds.currentRow() >= 0)
        grid->setCurrentIndex(grid->model()->index(ds.currentRow(), 0));
}

void followCursor(QAbstractItemView* grid, kh::db::DataSet& ds)
{
    moveCursorWithGrid(grid, ds);
    showCursorRow(grid, ds);
}

} // namespace kh
