/*
 * Keeps a dataset's cursor in step with a grid and a search field, each move running through
 * runTagged.
 */
#include "masterdata/ui/ArticleBrowsing.h"

#include "core/db/DataSet.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace kh {

void moveWithGrid(QAbstractItemView* grid, kh::db::DataSet& ds)
{
    // Needs the grid's model to be set already, since setModel creates the selection model, and ds
    // must outlive the grid. Comparing rows first skips a move to the row the dataset is already
    // on.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     [&ds](const QModelIndex& current, const QModelIndex&) {
                         if (current.isValid() && ds.Active() && ds.currentRow() != current.row())
                             runTagged(QString(), [&] { ds.moveTo(current.row()); });
                     });
}

bool moveBySearchKey(kh::db::DataSet& ds, int key)
{
    bool taken = true;
    runTagged(QString(), [&] {
        switch (key) {
        case Qt::Key_PageUp: ds.MoveBy(-10); break;
        case Qt::Key_PageDown: ds.MoveBy(10); break;
        case Qt::Key_Home: ds.First(); break;
        case Qt::Key_End: ds.Last(); break;
        case Qt::Key_Up: ds.Prior(); break;
        case Qt::Key_Down: ds.Next(); break;
        default: taken = false;
        }
    });
    return taken;
}

QString upperCaseSearchText(QLineEdit* field, const QString& text)
{
    const QString t = text.toUpper();
    if (t != text) {
        // setText puts the cursor at the end, so its position is taken before and restored after.
        const int pos = field->cursorPosition();
        field->setText(t);
        field->setCursorPosition(pos);
    }
    return t;
}

} // namespace kh
