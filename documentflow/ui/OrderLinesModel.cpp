/*
 * Presents the lines of an order dataset as an editable table that combines stored rows with the
 * one edit buffer. Reads take a cell from the buffer when its row is being edited and from the
 * fetched rows otherwise. Writes put the dataset into edit state if needed and stop at the buffer,
 * so posting is left to the caller. Dataset events come back through the listener and become
 * repaints or model resets.
 */
#include "documentflow/ui/OrderLinesModel.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"

namespace kh {

OrderLinesModel::OrderLinesModel(kh::db::DataSet& lines, const QStringList& fields, const QStringList& titles,
                                 QObject* parent)
    : QAbstractTableModel(parent)
    , m_ds(lines)
    , m_fields(fields)
    , m_titles(titles)
{
    m_ds.addListener(this);
}

OrderLinesModel::~OrderLinesModel()
{
    // Unhooked while this class is still whole, so no dataset event reaches an object that is
    // being torn down.
    stopListening();
}

void OrderLinesModel::setReadOnly(bool on)
{
    m_readOnly = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int OrderLinesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds.Active())
        return 0;
    auto& ds = const_cast<kh::db::DataSet&>(m_ds);
    ds.fetchAll();
    // With 5 stored lines and a new one in entry this gives 6, and the buffer is row 5.
    return ds.fetchedRowCount() + (m_ds.State() == kh::db::DataSetState::Insert ? 1 : 0);
}

int OrderLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

int OrderLinesModel::currentRow() const
{
    if (m_ds.State() == kh::db::DataSetState::Insert)
        return rowCount() - 1;
    return m_ds.currentRow();
}

bool OrderLinesModel::isBufferRow(int row) const
{
    return m_ds.isEditing() && row == currentRow();
}

QVariant OrderLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    auto& ds = const_cast<kh::db::DataSet&>(m_ds);
    kh::db::Field* fld = ds.FindField(m_fields.value(index.column()));
    if (!fld)
        return {};
    // valueAt reads stored rows without moving the current record, so painting does not scroll the
    // dataset.
    const QVariant v = isBufferRow(index.row()) ? fld->value() : ds.valueAt(index.row(), fld->index());
    switch (role) {
    case Qt::DisplayRole: return kh::db::displayString(v, fld->displayFormat());
    case Qt::EditRole: return v;
    case kh::db::FieldTypeRole: return int(fld->type());
    case Qt::TextAlignmentRole:
        if (fld->type() == kh::db::FieldType::Integer || fld->type() == kh::db::FieldType::Float
            || fld->type() == kh::db::FieldType::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

bool OrderLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    kh::db::Field* fld = m_ds.FindField(m_fields.value(index.column()));
    if (!fld)
        return false;
    if (!isBufferRow(index.row())) {
        // Moving on would leave the unfinished line, so the write is refused until that line is
        // posted or cancelled.
        if (m_ds.isEditing())
            return false;   // another line is being entered
        m_ds.moveTo(index.row());
        m_ds.Edit();
    }
    QVariant v = value;
    // The line type is one capital letter: typing "artikel" stores "A".
    if (fld->name() == QLatin1String("BP_POSART"))
        v = value.toString().left(1).toUpper();
    fld->setValue(v);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags OrderLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant OrderLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_titles.value(section);
}

void OrderLinesModel::dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent event, const kh::db::Field*)
{
    // A reset makes views ask for rows again, and rowCount fetches; events raised by that must not
    // start a nested reset.
    if (m_resetting)
        return;
    if (event == kh::db::DataSetEvent::FieldChanged || event == kh::db::DataSetEvent::Scrolled) {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // Other events may change the number of rows, which dataChanged cannot express.
    m_resetting = true;
    beginResetModel();
    endResetModel();
    m_resetting = false;
}

} // namespace kh
