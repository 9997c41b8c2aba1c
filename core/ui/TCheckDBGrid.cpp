/*
 * Shows chosen columns of a data grid as check boxes and writes a click or a press of the space
 * bar straight to the data set. Column settings are kept by field name; columnAt goes from the
 * view column through the model to the field and on to its settings, and painting and toggling
 * both start there. toggle makes the change as one Edit and Post. While a check column is current
 * the edit triggers are off; moving to another kind of column or losing the focus brings them
 * back.
 */
#include "core/ui/TCheckDBGrid.h"

#include "core/db/DataSetModel.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kh {

namespace {

// The entry a toggle writes: "J;Y" gives "J", an empty list gives an empty string.
QString firstEntry(const QString& list)
{
    return list.section(u';', 0, 0).trimmed();
}

// Paints check columns as a check box over a filled cell and keeps the
// standard toggling of check-state items out of them: the grid toggles
// them itself, so that every toggle is exactly one post.
class CheckDelegate : public BetragDelegate
{
public:
    explicit CheckDelegate(TCheckDBGrid* grid)
        : BetragDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TCheckColumn* column = m_grid->columnAt(index.column());
        if (!column || !column->Check()) {
            BetragDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        // Text and indicator are taken out of the cell before the style draws it, as the box is
        // painted separately in the middle afterwards.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        QStyle* style = m_grid->style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, m_grid);
        QStyleOptionButton box;
        box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, m_grid);
        box.rect.moveCenter(option.rect.center());
        box.state = QStyle::State_Enabled | (m_grid->isTicked(index) ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const TCheckColumn* column = m_grid->columnAt(index.column());
        // These events are claimed without acting on them; for others false goes back to the view.
        if (column && column->Check())
            return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick
                   || event->type() == QEvent::KeyPress;
        return BetragDelegate::editorEvent(event, model, option, index);
    }

private:
    TCheckDBGrid* m_grid;
};

} // namespace

void TCheckColumn::setCheck(bool on)
{
    m_check = on;
    changed();
}

void TCheckColumn::setValueChecked(const QString& values)
{
    m_valueChecked = values;
    changed();
}

void TCheckColumn::setValueUnchecked(const QString& values)
{
    m_valueUnchecked = values;
    changed();
}

void TCheckColumn::setReadOnly(bool on)
{
    m_readOnly = on;
    changed();
}

void TCheckColumn::changed()
{
    // A column that becomes a check column while current loses its editor too.
    const QModelIndex current = m_grid->currentIndex();
    // Without the focus nothing is switched here; focusInEvent looks at the column again when the
    // focus comes.
    if (current.isValid() && m_grid->hasFocus()) {
        const TCheckColumn* c = m_grid->columnAt(current.column());
        if (c && c->Check())
            m_grid->switchEditingOff();
        else
            m_grid->restoreEditing();
    }
    m_grid->viewport()->update();
}

TCheckDBGrid::TCheckDBGrid(QWidget* parent)
    : DBGrid(parent)
{
    setItemDelegate(new CheckDelegate(this));
}

TCheckDBGrid::~TCheckDBGrid()
{
    qDeleteAll(m_columns);
}

// Creates the settings on first request, so asking for an unknown name adds a column. The
// upper-case key makes names independent of case. The grid owns the object, and the reference
// holds until the grid is destroyed.
TCheckColumn& TCheckDBGrid::Columns(const QString& fieldName)
{
    TCheckColumn*& c = m_columns[fieldName.toUpper()];
    if (!c)
        c = new TCheckColumn(this);
    return *c;
}

db::DataSetModel* TCheckDBGrid::dataModel() const
{
    return qobject_cast<db::DataSetModel*>(model());
}

// Null without a model, a field or settings for the column. A result need not be a check column:
// Check() must be asked as well.
TCheckColumn* TCheckDBGrid::checkColumnAt(int section) const
{
    db::DataSetModel* m = dataModel();
    if (!m || m_columns.isEmpty())
        return nullptr;
    const int f = m->fieldIndexOfColumn(section);
    if (f < 0)
        return nullptr;
    return m_columns.value(m->dataSet().fields(f).name().toUpper());
}

const TCheckColumn* TCheckDBGrid::columnAt(int section) const
{
    return checkColumnAt(section);
}

// An empty list matches nothing, not even an empty value. The entries are trimmed but the value is
// not: "J; Y" matches "y" but not " y".
bool TCheckDBGrid::ValueMatch(const QString& list, const QString& value)
{
    if (list.isEmpty())
        return false;
    for (const QString& entry : list.split(u';'))
        if (entry.trimmed().compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TCheckDBGrid::isTicked(const QModelIndex& index) const
{
    const TCheckColumn* column = columnAt(index.column());
    db::DataSetModel* m = dataModel();
    if (!column || !m)
        return false;
    const int f = m->fieldIndexOfColumn(index.column());
    const QVariant v = m->dataSet().valueAt(index.row(), f);
    // A Boolean field goes by its own value and ignores the lists; in other fields a null is
    // unticked whatever the list holds.
    if (m->dataSet().fields(f).type() == db::FieldType::Boolean)
        return v.toBool();
    return !v.isNull() && ValueMatch(column->ValueChecked(), v.toString());
}

bool TCheckDBGrid::toggle(const QModelIndex& index)
{
    const TCheckColumn* column = columnAt(index.column());
    db::DataSetModel* m = dataModel();
    if (!column || !column->Check() || !m || !index.isValid())
        return false;
    const int f = m->fieldIndexOfColumn(index.column());
    db::DataSet& ds = m->dataSet();
    if (column->ReadOnly() || ds.fields(f).isReadOnly())
        return false;
    try {
        // With an edit already open the data set is not moved, so the toggle goes into the record
        // being edited.
        if (!ds.isEditing())
            ds.moveTo(index.row());
        ds.Edit();
        db::Field& field = ds.fields(f);
        // With "J;Y" as checked and "N" as unchecked values, "y" becomes "N", and a value in
        // neither list becomes "J".
        if (field.type() == db::FieldType::Boolean)
            field.setAsBoolean(!field.asBoolean());
        else if (ValueMatch(column->ValueChecked(), field.asString()))
            field.setAsString(firstEntry(column->ValueUnchecked()));
        else
            field.setAsString(firstEntry(column->ValueChecked()));
        ds.Post();
    } catch (const std::exception& e) {
        // A failed Post can leave the edit open; it is cancelled before the error is shown.
        if (ds.isEditing())
            ds.Cancel();
        reportTaggedError(QString(), e);
        return false;
    }
    viewport()->update();
    return true;
}

bool TCheckDBGrid::SaveBoolean()
{
    return toggle(currentIndex());
}

void TCheckDBGrid::mousePressEvent(QMouseEvent* event)
{
    // Kept for the release: a press in one cell let go over another is no click and toggles
    // nothing.
    m_pressed = indexAt(event->position().toPoint());
    DBGrid::mousePressEvent(event);
}

void TCheckDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    if (click) {
        // The toggle is posted before anyone hears of the click.
        if (currentIndex() != index)
            setCurrentIndex(index);
        toggle(index);
    }
    DBGrid::mouseReleaseEvent(event);
    // Sent for a click on any valid cell, also when toggle refused or failed.
    if (click)
        emit CellClick(index);
}

void TCheckDBGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // The base class handles the key first, so the current cell read below is the one it leaves
    // behind.
    DBGrid::keyPressEvent(event);
    if (key == Qt::Key_Space && plain) {
        const TCheckColumn* column = columnAt(currentIndex().column());
        if (column && column->Check())
            SaveBoolean();
    }
    // Only a pending insert is cancelled; an open edit of an existing row is left alone.
    if (!m_allowAppend && key == Qt::Key_Down) {
        // A new row left pending at the end of the data is dropped again.
        if (db::DataSetModel* m = dataModel()) {
            db::DataSet& ds = m->dataSet();
            if (ds.Active() && ds.State() == db::DataSetState::Insert)
                ds.Cancel();
        }
        event->accept();
    }
}

void TCheckDBGrid::switchEditingOff()
{
    // Saved only once: going from one check column to the next calls this again, and saving then
    // would keep NoEditTriggers as the state to restore.
    if (!m_savedTriggers)
        m_savedTriggers = editTriggers();
    setEditTriggers(NoEditTriggers);
}

void TCheckDBGrid::restoreEditing()
{
    // Nothing saved means the triggers are not switched off, so they stay as they are.
    if (!m_savedTriggers)
        return;
    setEditTriggers(*m_savedTriggers);
    m_savedTriggers.reset();
}

void TCheckDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Done before the base class hears of the move, since Qt can open an editor from there when
    // the triggers allow it.
    const TCheckColumn* column = columnAt(current.column());
    if (column && column->Check())
        switchEditingOff();
    else
        restoreEditing();
    DBGrid::currentChanged(current, previous);
}

void TCheckDBGrid::focusInEvent(QFocusEvent* event)
{
    // The current cell stays the same when the focus returns, so currentChanged does not run and
    // the switch-off undone by focusOutEvent is repeated here.
    const TCheckColumn* column = columnAt(currentIndex().column());
    if (column && column->Check())
        switchEditingOff();
    DBGrid::focusInEvent(event);
}

void TCheckDBGrid::focusOutEvent(QFocusEvent* event)
{
    restoreEditing();
    DBGrid::focusOutEvent(event);
}

} // namespace kh
