/*
 * Builds the grids, keys and layout that search dialogs are put together from. In a suchGrid the
 * selection moves the dataset, and zeigeAktuelle carries a dataset move back to the grid; both
 * compare rows first, so the two do not chase each other. A zeilenGrid instead filters down to the
 * dataset's current row and has to be told with zeigeAktuelleZeile when that row changes. Both
 * kinds paint through one delegate, which the colour functions look up on the grid.
 */
#include "masterdata/ui/SearchGrid.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/db/Table.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace kh {

namespace {

class SuchDelegate : public BetragDelegate
{
public:
    SuchDelegate(DBGrid* grid, kh::db::DataSet* dataset)
        : BetragDelegate(grid)
        , m_grid(grid)
        , m_dataset(dataset)
    {
    }
    // The first match wins: the grid's current cell, then the dataset's current row, then the
    // column's own colour, then white. A coloured column therefore shows its colour only outside
    // the marked row. Without row marking only the column colour applies, and other cells return
    // invalid colours.
    ZellenFarbe farbe(const QModelIndex& index) const
    {
        ZellenFarbe f;
        if (zeilen && m_dataset) {
            if (index.row() == m_grid->currentIndex().row() && index.column() == m_grid->currentIndex().column())
                return {Qt::black, Qt::white};
            if (m_dataset->Active() && index.row() == m_dataset->currentRow())
                return {QColor(192, 192, 192), Qt::black};
            f = {Qt::white, Qt::black};
        }
        if (spalten.contains(index.column()))
            f.hintergrund = spalten.value(index.column());
        return f;
    }
    QHash<int, QColor> spalten;
    bool zeilen = false;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        BetragDelegate::initStyleOption(option, index);
        const ZellenFarbe f = farbe(index);
        // A cell without a background of its own keeps the selected state and so the style's usual
        // highlight.
        if (f.hintergrund.isValid()) {
            option->backgroundBrush = f.hintergrund;
            option->state &= ~QStyle::State_Selected;   // our colours, not the selection's
        }
        if (f.text.isValid())
            option->palette.setColor(QPalette::Text, f.text);
    }

private:
    DBGrid* m_grid;
    kh::db::DataSet* m_dataset;
};

SuchDelegate* delegat(const DBGrid* grid)
{
    // Null for a null grid or one with another delegate, which makes the colour setters do nothing
    // there and zellenFarbe return invalid colours.
    return grid ? dynamic_cast<SuchDelegate*>(grid->itemDelegate()) : nullptr;
}

// Accepts the dataset's current row only.
class ZeilenProxy : public QSortFilterProxyModel
{
public:
    ZeilenProxy(kh::db::DataSet& dataset, QObject* parent)
        : QSortFilterProxyModel(parent)
        , m_dataset(dataset)
    {
    }
    // The filter result depends on the dataset's cursor, which is not part of the source model's
    // data, so the proxy does not notice a move by itself.
    void neu() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        // A closed dataset accepts no row, which leaves the grid empty.
        return m_dataset.Active() && row == m_dataset.currentRow();
    }

private:
    kh::db::DataSet& m_dataset;
};

} // namespace

DBGrid* zeilenGrid(QWidget* parent, kh::db::DataSet& dataset, std::initializer_list<Spalte> spalten,
                   const char* objectName)
{
    auto* grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    auto* model = new kh::db::DataSetModel(dataset, grid);
    model->setReadOnly(true);
    QStringList felder;
    for (const auto& [feld, titel] : spalten) {
        felder << QString::fromLatin1(feld);
        model->setColumnTitle(QString::fromLatin1(feld), QString::fromUtf8(titel));
    }
    model->setColumns(felder);
    // Model, proxy and delegate are children of the grid and go with it. The dataset is only
    // referenced and must live at least as long as the grid.
    auto* proxy = new ZeilenProxy(dataset, grid);
    proxy->setSourceModel(model);
    grid->setModel(proxy);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setItemDelegate(new SuchDelegate(grid, &dataset));
    grid->setMaximumHeight(70);
    return grid;
}

void zeigeAktuelleZeile(DBGrid* grid)
{
    // Only grids from zeilenGrid have this proxy; for others, or for null, nothing happens.
    if (auto* proxy = grid ? dynamic_cast<ZeilenProxy*>(grid->model()) : nullptr)
        runIgnoringErrors([&] { proxy->neu(); });
}

void setSpaltenFarbe(DBGrid* grid, int column, const QColor& farbe)
{
    if (SuchDelegate* d = delegat(grid)) {
        d->spalten.insert(column, farbe);
        // The delegate's colours are not model data, so the view has to be told to repaint.
        grid->viewport()->update();
    }
}

void setZeilenMarkierung(DBGrid* grid)
{
    if (SuchDelegate* d = delegat(grid)) {
        d->zeilen = true;
        grid->viewport()->update();
    }
}

ZellenFarbe zellenFarbe(const DBGrid* grid, const QModelIndex& index)
{
    const SuchDelegate* d = delegat(grid);
    return d ? d->farbe(index) : ZellenFarbe{};
}

void faerbeGrid(DBGrid* grid, bool fokus)
{
    if (!grid)
        return;
    QPalette p = grid->palette();
    // This colours the area behind the cells. Cells to which the delegate gives a background, with
    // row marking all of them, cover it, so there the focus colour shows only around them.
    p.setColor(QPalette::Base, fokus ? QColor(Qt::yellow) : grid->window()->palette().color(QPalette::Window));
    grid->setPalette(p);
}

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
    grid->setItemDelegate(new SuchDelegate(grid, &dataset));
    // Connected after setModel, which creates the selection model. It reacts to keyboard moves as
    // well as clicks, but not to a move along the same row.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&dataset](const QModelIndex& current) {
                         // After zeigeAktuelle the dataset is already on this row, so the move is
                         // skipped. Grid rows count as dataset rows here, which holds because no
                         // proxy lies between them.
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
    // A row beyond what the model holds is ignored. The column stays where it was; with no current
    // cell it is -1 and becomes 0.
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
    // The size comes first, since the centred position depends on it.
    window->resize(width, height);
    kh::CentreOnScreen(window);
}

// Must list the same keys as the switch in navigiere, which calls this for a closed dataset.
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

bool istEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool schliessendeTaste(QDialog* dialog, const QLineEdit* suchfeld, int key, const std::function<void()>& annehmen)
{
    if (istEnter(key)) {
        // With an empty field Enter does nothing but still counts as handled, so the dialog stays
        // open. A set annehmen has to close the dialog itself.
        if (!suchfeld->text().isEmpty())
            annehmen ? annehmen() : dialog->accept();
        return true;
    }
    if (key == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    return false;
}

QVBoxLayout* suchLayout(QDialog* dialog, std::initializer_list<QWidget*> links, std::initializer_list<QWidget*> rechts)
{
    auto* oben = new QHBoxLayout;
    for (QWidget* w : links)
        oben->addWidget(w);
    oben->addStretch(1);
    for (QWidget* w : rechts)
        oben->addWidget(w);
    // Giving the dialog as parent installs the layout on it; addLayout then passes the row and its
    // widgets to the dialog.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(oben);
    return layout;
}

void filterAufhebenAmGewaehlten(kh::db::Table& dataset, const QString& field)
{
    runIgnoringErrors([&] {
        // The value is read before the filter goes, because changing the filter can move the
        // cursor. An empty result gives a null value, and then no Locate runs.
        const QVariant gewaehlt = dataset.IsEmpty() ? QVariant() : dataset.FieldByName(field).value();
        dataset.setFilterCondition(QString());
        if (!gewaehlt.isNull())
            dataset.Locate(field, gewaehlt);
    });
}

bool navigiere(kh::db::DataSet& dataset, int key, int step)
{
    // On a closed dataset the navigation keys are still reported as handled, but nothing moves.
    if (!dataset.Active())
        return istNavigationstaste(key);
    switch (key) {
    case Qt::Key_PageUp:
        // With step 10 PgUp goes back ten rows; with step 0 it jumps to the first row.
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
    // Left and Right are taken without moving the dataset, so a caller that acts on the result
    // treats them like the other navigation keys.
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace kh
