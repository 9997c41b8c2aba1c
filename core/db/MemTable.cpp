#include "core/db/MemTable.h"

#include "core/db/RowStore.h"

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
    if (Active()) return;   // rows read again: the stored rows stay
    m_store.clear();
    m_store.reserve(m_initial.size());
    for (const QVariantList& r : m_initial) {
        std::vector<QVariant> values(m_defs.size());
        for (size_t i = 0; i < m_defs.size(); ++i)
            values[i] = convertToFieldType(r.value(int(i)), m_defs[i].type);
        m_store.emplace_back(m_nextId++, std::move(values));
    }
}

bool MemTable::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (m_pos >= m_store.size()) return false;
    const auto& [id, r] = m_store[m_pos++];
    for (size_t i = 0; i < r.size(); ++i)
        values[i] = r[i];
    key.id = id;
    return true;
}

// As fetchSourceRow, straight into the row's cells.
bool MemTable::fetchSourceRowInto(detail::RowStore& store, detail::Cell* row)
{
    if (m_pos >= m_store.size()) return false;
    const auto& [id, r] = m_store[m_pos++];
    const int keys = rowKeyCells();
    detail::RowStore::setInt(row[0], id);
    if (keys > 1) detail::RowStore::setNull(row[1]);
    detail::Cell* cells = row + keys;
    for (size_t i = 0; i < m_defs.size(); ++i) {
        if (i < r.size())
            store.set(cells[i], r[i]);
        else
            detail::RowStore::setNull(cells[i]);
    }
    return true;
}

void MemTable::writeInsert(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key)
{
    key.id = m_nextId++;
    m_store.emplace_back(key.id.toLongLong(), values);
}

void MemTable::writeUpdate(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key)
{
    for (auto& [id, r] : m_store)
        if (id == key.id.toLongLong()) r = values;
}

void MemTable::writeDelete(const RowKey& key)
{
    std::erase_if(m_store, [&](const auto& e) { return e.first == key.id.toLongLong(); });
}

} // namespace kh::db
