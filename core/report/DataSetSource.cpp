#include "core/report/DataSetSource.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh::report {

DataSetSource::DataSetSource(kh::db::DataSet& dataSet)
    : m_ds(dataSet)
{
}

bool DataSetSource::first()
{
    if (!m_ds.Active())
        return false;
    m_ds.First();
    return !m_ds.Eof();
}

bool DataSetSource::next()
{
    if (!m_ds.Active() || m_ds.Eof())
        return false;
    m_ds.Next();
    return !m_ds.Eof();
}

bool DataSetSource::eof() const
{
    // An empty dataset stands on no record: nothing to read. The end flag
    // alone is no reason: after moving to the end the last record is current.
    return !m_ds.Active() || m_ds.IsEmpty() || m_ds.currentRow() < 0;
}

QStringList DataSetSource::fieldNames() const
{
    return m_ds.Active() ? m_ds.fieldNames() : QStringList();
}

QVariant DataSetSource::value(const QString& field) const
{
    if (eof())
        return {};
    kh::db::Field* f = m_ds.FindField(field);
    if (!f) {
        const QStringList names = m_ds.fieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(field, Qt::CaseInsensitive) == 0) {
                f = &m_ds.fields(i);
                break;
            }
    }
    return f ? f->value() : QVariant();
}

} // namespace kh::report
