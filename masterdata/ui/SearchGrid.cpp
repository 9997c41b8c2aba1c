#include "masterdata/ui/SearchGrid.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScreen>

namespace kh {

DBGrid* suchGrid(QWidget* parent, kh::db::DataSet& dataset, std::initializer_list<Spalte> spalten, bool readOnly,
                 const char* objectName)
{
    auto* grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    auto* model = new kh::db::DataSetModel(dataset, grid);
    model->setReadOnly(readOnly);
    QStringList felder;
    for (const auto& [feld, titel] : spalten) {
        felder << QString::fromLatin1(feld);
        model->setColumnTitle(QString::fromLatin1(feld), QString::fromUtf8(titel));
    }
    model->setColumns(felder);
    grid->setModel(model);
    if (readOnly)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&dataset](const QModelIndex& current) {
                         if (current.isValid() && dataset.Active() && current.row() != dataset.currentRow())
                             runIgnoringErrors([&] { dataset.moveTo(current.row()); });
                     });
    return grid;
}

void zeigeAktuelle(DBGrid* grid, kh::db::DataSet& dataset)
{
    if (!grid || !grid->model() || !dataset.Active())
        return;
    const int row = dataset.currentRow();
    if (row >= 0 && row < grid->model()->rowCount() && grid->currentIndex().row() != row)
        grid->setCurrentIndex(grid->model()->index(row, std::max(grid->currentIndex().column(), 0)));
}

QLineEdit* suchfeld(QWidget* parent)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(QStringLiteral("Ed_Suchfeld"));
    QPalette aqua = ed->palette();
    aqua.setColor(QPalette::Base, QColor(0, 255, 255));
    ed->setPalette(aqua);
    return ed;
}

void zentriere(QWidget* window, int width, int height)
{
    window->resize(width, height);
    if (const QScreen* s = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

bool istNavigationstaste(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

bool navigiere(kh::db::DataSet& dataset, int key, int step)
{
    if (!dataset.Active())
        return istNavigationstaste(key);
    switch (key) {
    case Qt::Key_PageUp:
        step ? dataset.MoveBy(-step) : dataset.First();
        return true;
    case Qt::Key_PageDown:
        step ? dataset.MoveBy(step) : dataset.Last();
        return true;
    case Qt::Key_Home:
        dataset.First();
        return true;
    case Qt::Key_End:
        dataset.Last();
        return true;
    case Qt::Key_Up:
        dataset.Prior();
        return true;
    case Qt::Key_Down:
        dataset.Next();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace kh
