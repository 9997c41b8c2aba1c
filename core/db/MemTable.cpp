#include "core/db/MemTable.h"

namespace kh::db {

MemTable::MemTable() : DataSet(nullptr) {}

MemTable::~MemTable()
{
    try { Close(); } catch (...) {}
}

void MemTable::addField(const QString& name, FieldType type, int size, int decimals)
{
    if (Active()) Close();
    SourceColumn c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.decimals = decimals;
    m_defs.push_back(c);
}

void MemTable::clearFields()
{
    if (Active()) Close();
    m_defs.clear();
}

void MemTable::openSource(std::vector<SourceColumn>& columns)
{
    columns = m_defs;
    m_pos = 0;
}

bool MemTable::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (m_pos >= m_initial.size()) return false;
    const QVariantList& r = m_initial[m_pos++];
    for (size_t i = 0; i < m_defs.size(); ++i)
        values[i] = convertToFieldType(r.value(int(i)), m_defs[i].type);
    key.id = m_nextId++;
    return true;
}

void MemTable::writeInsert(std::vector<QVariant>&, const std::vector<bool>&, RowKey& key) { key.id = m_nextId++; }

} // namespace kh::db
