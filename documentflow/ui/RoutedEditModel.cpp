/*
 * Lets chosen columns of a dataset grid be typed into while the dataset itself stays read-only to
 * the model. A typed value moves the dataset to the row and then goes to the callback.
 */
#include "documentflow/ui/RoutedEditModel.h"

namespace kh {

RoutedEditModel::RoutedEditModel(kh::db::DataSet& ds, QStringList editable, Post post, QObject* parent)
    : DataSetModel(ds, parent)
    , m_editable(std::move(editable))
    , m_post(std::move(post))
{
    // The base model offers no editing; flags adds it back for the named columns.
    setReadOnly(true);
}

QString RoutedEditModel::fieldOf(const QModelIndex& index) const
{
    const int f = index.isValid() ? fieldIndexOfColumn(index.column()) : -1;
    return f >= 0 ? dataSet().fields(f).name() : QString();
}

Qt::ItemFlags RoutedEditModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = DataSetModel::flags(index);
    if (!m_locked && m_post && m_editable.contains(fieldOf(index), Qt::CaseInsensitive))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool RoutedEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QString field = fieldOf(index);
    if (role != Qt::EditRole || m_locked || !m_post || !m_editable.contains(field, Qt::CaseInsensitive))
        return false;
    const int row = dataSetRow(index.row());
    if (row < 0)
        return false;
    // The callback gets no row, so the record must be current first.
    dataSet().moveTo(row);
    m_post(field, value);
    return true;
}

} // namespace kh
