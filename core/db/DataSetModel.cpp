/*
 * Presents a dataset as a Qt table. A cell is read from the dataset on demand, while the model
 * keeps its own row count, column list and place of the record being inserted. Dataset events
 * arrive in dataSetEvent, which compares these kept numbers with the dataset's present ones and
 * picks the narrowest Qt signal that explains the difference, falling back to a reset around
 * rebuildColumns. Edits go the other way, from setData through writeCell to Edit and Post. Once
 * views are attached, m_rows has to change between the matching begin and end calls, because views
 * count on both agreeing.
 */
#include "core/db/DataSetModel.h"

#include <utility>

namespace kh::db {

DataSetModel::DataSetModel(DataSet& ds, QObject* parent) : QAbstractTableModel(parent), m_ds(&ds)
{
    m_ds->addListener(this);
    // No reset signals here: no view can be attached during construction.
    rebuildColumns();
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::dataSetDestroyed(DataSet&)
{
    // Without signals: the views are usually going with the window whose
    // member the dataset was, and must not call back into it half destroyed.
    m_ds = nullptr;
}

void DataSetModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    // The names are kept, not just the indexes found, because the columns are looked up again
    // whenever the dataset opens.
    m_wanted = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setColumnTitle(const QString& fieldName, const QString& title)
{
    // Stored in upper case so that the caller's spelling does not matter; headerData looks the
    // title up by the field's key().
    m_titles.insert(fieldName.toUpper(), title);
    if (!m_columns.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

// Callers other than the constructor wrap this in a model reset, since columns and row count are
// both replaced.
void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    m_rows = 0;
    if (!m_ds) return;
    if (m_ds->Active()) {
        if (m_wanted.isEmpty()) {
            for (int i = 0; i < m_ds->fieldCount(); ++i) m_columns.push_back(i);
        } else {
            // A name the dataset does not know is left out, so later columns move up: A, X, B
            // without a field X gives two columns.
            for (const QString& n : m_wanted)
                if (Field* f = m_ds->FindField(n)) m_columns.push_back(f->index());
        }
    }
    // a first page of rows, so that small datasets show whole without a view asking
    if (m_ds->Active() && !m_ds->allFetched() && m_ds->fetchedRowCount() < 256) {
        // Events raised by this fetch would lead dataSetEvent into a second reset inside the one
        // under way.
        m_ignoreEvents = true;
        m_ds->fetchMore(256 - m_ds->fetchedRowCount());
        m_ignoreEvents = false;
    }
    // Read after the fetch, so that the insert position and the row count describe the same state.
    m_insertAt = m_ds->Active() ? m_ds->insertPosition() : -1;
    m_rows = (m_ds->Active() ? m_ds->fetchedRowCount() : 0) + (m_insertAt >= 0 ? 1 : 0);
}

int DataSetModel::dataSetRow(int modelRow) const
{
    // With the new record at row 2, model rows 0 and 1 are dataset rows 0 and 1, row 2 gives -1
    // and row 3 is dataset row 2.
    if (m_insertAt < 0 || modelRow < m_insertAt) return modelRow;
    return modelRow == m_insertAt ? -1 : modelRow - 1;
}

int DataSetModel::modelRow(int dataSetRow) const
{
    if (dataSetRow < 0) return -1;
    return m_insertAt >= 0 && dataSetRow >= m_insertAt ? dataSetRow + 1 : dataSetRow;
}

int DataSetModel::currentModelRow() const
{
    if (m_insertAt >= 0) return m_insertAt;
    return m_ds && m_ds->Active() ? modelRow(m_ds->currentRow()) : -1;
}

int DataSetModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

// Cells of a table have no children, hence 0 for a valid parent. When the dataset is destroyed the
// count stays, and data answers with empty values.
int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= m_rows) return {};
    const int f = fieldIndexOfColumn(index.column());
    if (f < 0) return {};
    const int row = dataSetRow(index.row());
    if (row < 0 && !m_ds->isEditing()) return {};
    // The new record has no stored row yet, so its values come from the dataset's edit buffer
    // through fieldValue.
    const QVariant v = row < 0 ? m_ds->fieldValue(f) : m_ds->storedValueAt(row, f);
    switch (role) {
    case Qt::DisplayRole:
        // Truth values are drawn as a check box; text beside it would show them twice.
        if (v.typeId() == QMetaType::Bool) return {};
        return displayString(v, m_ds->fields(f).displayFormat());
    case Qt::EditRole: return v;
    case FieldTypeRole: return int(m_ds->fields(f).type());
    case Qt::CheckStateRole:
        // Decided by the field's type, not the value's, so that a null still gets a box,
        // unchecked.
        if (m_ds->fields(f).type() == FieldType::Boolean) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        const FieldType t = m_ds->fields(f).type();
        if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default: return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_ds || !index.isValid() || m_readOnly) return false;
    const int f = fieldIndexOfColumn(index.column());
    if (f < 0) return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole) return false;
    if (!m_postFailed)
        return writeCell(index, v, f);
    try {
        return writeCell(index, v, f);
    } catch (const std::exception& e) {
        // By now writeCell has cancelled the change, so the handler meets a dataset that is no
        // longer editing this row.
        m_postFailed(e);
        return false;
    }
}

bool DataSetModel::writeCell(const QModelIndex& index, const QVariant& v, int f)
{
    if (index.row() == m_insertAt && m_ds->State() == DataSetState::Insert) {
        // Into the new record only: it is posted as a whole when its row is left.
        m_ds->fields(f).setValue(v);
        return true;
    }
    int row = index.row();
    if (m_insertAt >= 0) {
        // Another row is changed: the new record is posted first, as when
        // its row is left. Posted, it stands where its row stood.
        const int at = m_insertAt;
        // Row and count are taken beforehand, because the events of CheckBrowseMode can reset
        // m_insertAt and change the count.
        const int before = m_ds->fetchedRowCount();
        m_ds->CheckBrowseMode();
        // With the new record at 2 and model row 5 edited: if it was stored, the count grew and
        // row 5 is dataset row 5 too; if it was dropped, the count is unchanged and the row is 4.
        if (m_ds->fetchedRowCount() == before && row > at) --row;
    }
    // Each change is posted at once, like every other post of the system.
    m_ds->moveTo(row);
    m_ds->Edit();
    try {
        m_ds->fields(f).setValue(v);
        m_ds->Post();
    } catch (...) {
        // The failure may come when editing has already ended, so the state is asked before
        // cancelling.
        if (m_ds->isEditing()) m_ds->Cancel();
        throw;
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_ds || role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const int f = fieldIndexOfColumn(section);
    if (f < 0) return {};
    const Field& field = m_ds->fields(f);
    return m_titles.value(field.key(), field.displayLabel());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!m_ds || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = fieldIndexOfColumn(index.column());
    if (f >= 0 && !m_readOnly && m_ds->canModify() && !m_ds->fields(f).isReadOnly() && !m_ds->fields(f).isCalculated()) {
        fl |= Qt::ItemIsEditable;
        if (m_ds->fields(f).type() == FieldType::Boolean) fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_ds && m_ds->Active() && !m_ds->allFetched();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!m_ds || parent.isValid()) return;
    // No insert signals here: the new rows are announced when the dataset's DataChanged event
    // reaches dataSetEvent.
    m_ds->fetchMore(256);
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    const int f = fieldIndexOfColumn(column);
    // A column outside the list, such as -1, leaves the order as it is.
    if (!m_ds || f < 0 || !m_ds->Active()) return;
    m_ds->sortBy(m_ds->fields(f).name(), order == Qt::AscendingOrder);
}

void DataSetModel::dataSetEvent(DataSet&, DataSetEvent event, const Field*)
{
    if (m_ignoreEvents) return;
    // Only the change of rows that follows at once belongs to a post.
    if (event != DataSetEvent::DataChanged) m_justPosted = false;
    switch (event) {
    case DataSetEvent::Opened:
    case DataSetEvent::Closed:
        beginResetModel();
        rebuildColumns();
        endResetModel();
        // After a reset there is no old cursor row to redraw, so the next Scrolled compares with
        // this one.
        m_shownCurrent = currentModelRow();
        break;
    case DataSetEvent::DataChanged: {
        const bool posted = std::exchange(m_justPosted, false);
        const int now = m_ds->Active() ? m_ds->fetchedRowCount() : 0;
        // Compared without the new record's row. With 256 rows shown and 512 now fetched, rows 256
        // to 511 are appended.
        const int stored = m_rows - (m_insertAt >= 0 ? 1 : 0);
        const int insertAt = m_ds->Active() ? m_ds->insertPosition() : -1;
        if (posted && insertAt < 0 && m_insertAt < 0 && now == stored && m_rows > 0) {
            // the new record posted where it was shown: the rows stand as they are
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        } else if (now > stored && stored > 0 && insertAt == m_insertAt && m_insertAt < stored) {
            // rows fetched at the end: append them, keep the view's position
            beginInsertRows({}, m_rows, m_rows + now - stored - 1);
            m_rows += now - stored;
            endInsertRows();
            // The event does not say which rows changed, so the older ones are redrawn as well.
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        } else {
            beginResetModel();
            rebuildColumns();
            endResetModel();
            // A reset makes views lose their position; the signal lets them return to the new
            // record.
            if (m_insertAt >= 0) emit newRecordShown(m_insertAt);
        }
        break;
    }
    case DataSetEvent::StateChanged: followInsert(); break;
    case DataSetEvent::RecordChanged:
    case DataSetEvent::FieldChanged: rowChanged(currentModelRow()); break;
    case DataSetEvent::Scrolled: {
        // the row the cursor left and the one it came to are drawn anew
        // (a grid may colour the current row)
        const int now = currentModelRow();
        if (now != m_shownCurrent) {
            rowChanged(std::exchange(m_shownCurrent, now));
            rowChanged(now);
        }
        break;
    }
    }
}

void DataSetModel::rowChanged(int row)
{
    // Callers may pass -1 or a row that is gone; both are ignored.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::followInsert()
{
    const int now = m_ds->Active() ? m_ds->insertPosition() : -1;
    // The insert position did not move, as when an ordinary edit starts or ends, so redrawing the
    // row is enough.
    if (now == m_insertAt) {
        rowChanged(currentModelRow());
        return;
    }
    // With 10 stored rows and a new one, m_rows is 11. Posting makes fetched 11 and m_rows stays;
    // cancelling leaves fetched at 10 and the extra row is removed.
    const int stored = m_rows - (m_insertAt >= 0 ? 1 : 0);
    const int fetched = m_ds->Active() ? m_ds->fetchedRowCount() : 0;
    if (m_insertAt < 0 && now >= 0 && fetched == stored) {
        beginInsertRows({}, now, now);
        m_insertAt = now;
        ++m_rows;
        endInsertRows();
        emit newRecordShown(now);
        return;
    }
    if (m_insertAt >= 0 && now < 0 && fetched == stored + 1) {
        // posted: the stored record takes the new record's place
        const int r = std::exchange(m_insertAt, -1);
        // Lets the DataChanged that follows redraw the rows instead of resetting the model.
        m_justPosted = true;
        rowChanged(r);
        return;
    }
    if (m_insertAt >= 0 && now < 0 && fetched == stored) {
        // cancelled
        beginRemoveRows({}, m_insertAt, m_insertAt);
        m_insertAt = -1;
        --m_rows;
        endRemoveRows();
        return;
    }
    // The counts differ by more than this one record, so no single insert or removal would
    // describe the change.
    beginResetModel();
    rebuildColumns();
    endResetModel();
    if (m_insertAt >= 0) emit newRecordShown(m_insertAt);
}

} // namespace kh::db
