#include "core/db/DataSetModel.h"

namespace kh::db {

DataSetModel::DataSetModel(DataSet& ds, QObject* parent) : QAbstractTableModel(parent), m_ds(&ds)
{
    m_ds->addListener(this);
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
    m_wanted = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setColumnTitle(const QString& fieldName, const QString& title)
{
    m_titles.insert(fieldName.toUpper(), title);
    if (!m_columns.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    m_rows = 0;
    if (!m_ds) return;
    if (m_ds->Active()) {
        if (m_wanted.isEmpty()) {
            for (int i = 0; i < m_ds->fieldCount(); ++i) m_columns.push_back(i);
        } else {
            for (const QString& n : m_wanted)
                if (Field* f = m_ds->FindField(n)) m_columns.push_back(f->index());
        }
    }
    // a first page of rows, so that small datasets show whole without a view asking
    if (m_ds->Active() && !m_ds->allFetched() && m_ds->fetchedRowCount() < 256) {
        m_ignoreEvents = true;
        m_ds->fetchMore(256 - m_ds->fetchedRowCount());
        m_ignoreEvents = false;
    }
    m_rows = m_ds->Active() ? m_ds->fetchedRowCount() : 0;
}

int DataSetModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= m_rows) return {};
    const int f = fieldIndexOfColumn(index.column());
    if (f < 0) return {};
    const QVariant v = m_ds->valueAt(index.row(), f);
    switch (role) {
    case Qt::DisplayRole:
        if (v.typeId() == QMetaType::Bool) return {};
        return displayString(v, m_ds->fields(f).displayFormat());
    case Qt::EditRole: return v;
    case FieldTypeRole: return int(m_ds->fields(f).type());
    case Qt::CheckStateRole:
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
    // Each change is posted at once, like every other post of the system.
    m_ds->moveTo(index.row());
    m_ds->Edit();
    try {
        m_ds->fields(f).setValue(v);
        m_ds->Post();
    } catch (...) {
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
    m_ds->fetchMore(256);
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    const int f = fieldIndexOfColumn(column);
    if (!m_ds || f < 0 || !m_ds->Active()) return;
    m_ds->sortBy(m_ds->fields(f).name(), order == Qt::AscendingOrder);
}

void DataSetModel::dataSetEvent(DataSet&, DataSetEvent event, const Field*)
{
    if (m_ignoreEvents) return;
    switch (event) {
    case DataSetEvent::Opened:
    case DataSetEvent::Closed:
        beginResetModel();
        rebuildColumns();
        endResetModel();
        break;
    case DataSetEvent::DataChanged: {
        const int now = m_ds->Active() ? m_ds->fetchedRowCount() : 0;
        if (now > m_rows && m_rows > 0) {
            // rows fetched at the end: append them, keep the view's position
            beginInsertRows({}, m_rows, now - 1);
            m_rows = now;
            endInsertRows();
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        } else {
            beginResetModel();
            rebuildColumns();
            endResetModel();
        }
        break;
    }
    case DataSetEvent::RecordChanged:
    case DataSetEvent::FieldChanged:
    case DataSetEvent::StateChanged: {
        const int r = m_ds->currentRow();
        if (r >= 0 && r < m_rows && !m_columns.empty())
            emit dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
        break;
    }
    case DataSetEvent::Scrolled: break;
    }
}

} // namespace kh::db
