/*
 * Walks a data source and turns its records into field maps. Pipeline::records moves the cursor
 * with first and next, and snapshotRecord copies the fields at each stop; MemoryDataSource does
 * this over a row list with a plain index. An index equal to the row count means the end.
 */
#include "core/report/DataPipeline.h"

namespace kh::report {

MemoryDataSource::MemoryDataSource(QStringList fields, QList<QVariantList> rows)
{
    setData(std::move(fields), std::move(rows));
}

void MemoryDataSource::setData(QStringList fields, QList<QVariantList> rows)
{
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_pos = 0;
}

void MemoryDataSource::appendRow(const QVariantList& row)
{
    // The position stays, so a cursor at the end then stands on the new row.
    m_rows.append(row);
}

bool MemoryDataSource::first()
{
    m_pos = 0;
    return !m_rows.isEmpty();
}

bool MemoryDataSource::next()
{
    // The index stops at the row count: with two rows it runs 0, 1, 2 and stays at 2.
    if (m_pos < m_rows.size())
        ++m_pos;
    return m_pos < m_rows.size();
}

bool MemoryDataSource::eof() const
{
    return m_pos >= m_rows.size();
}

QVariant MemoryDataSource::value(const QString& field) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    int col = -1;
    for (int i = 0; i < m_fields.size() && col < 0; ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            col = i;
    if (col < 0)
        return {};
    const QVariantList& row = m_rows[m_pos];
    // A row may be shorter than the field list; its missing cells read as invalid.
    return col < row.size() ? row[col] : QVariant();
}

QVariantMap snapshotRecord(const DataSource& source)
{
    QVariantMap record;
    for (const QString& name : source.fieldNames())
        record.insert(name.toUpper(), source.value(name));
    return record;
}

QList<QVariantMap> Pipeline::records() const
{
    QList<QVariantMap> result;
    if (!m_source)
        return result;
    if (m_range == PipelineRange::CurrentRecord) {
        if (!m_source->eof())
            result.append(snapshotRecord(*m_source));
        return result;
    }
    // Moves the source and leaves it at its end.
    for (bool ok = m_source->first(); ok && !m_source->eof(); ok = m_source->next())
        result.append(snapshotRecord(*m_source));
    return result;
}

Pipeline* PipelineSet::find(const QString& userName) const
{
    for (Pipeline* p : m_pipelines)
        if (p->isVisible() && p->isBound() && p->userName().compare(userName, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

} // namespace kh::report
