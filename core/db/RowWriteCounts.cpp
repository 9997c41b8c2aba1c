/*
 * Tallies written rows per table, folding only ASCII letters. A new name is stored in upper case,
 * so later comparisons fold just the incoming side, and a table never counted reads as 0.
 */
#include "core/db/RowWriteCounts.h"

namespace kh::db::detail {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// name (any case) equals upper (upper case)
bool sameName(const char* name, const std::string& up)
{
    size_t i = 0;
    for (; name[i]; ++i)
        if (i >= up.size() || upper(name[i]) != up[i]) return false;
    // Both must end together: "order" does not match "ORDERS".
    return i == up.size();
}

} // namespace

void RowWriteCounts::count(const char* table)
{
    ++m_total;
    // Rows tend to arrive in runs for one table; the bounds test covers the still empty list.
    if (m_last < m_tables.size() && sameName(table, m_tables[m_last].first)) {
        ++m_tables[m_last].second;
        return;
    }
    for (size_t i = 0; i < m_tables.size(); ++i) {
        if (sameName(table, m_tables[i].first)) {
            ++m_tables[i].second;
            m_last = i;
            return;
        }
    }
    std::string up(table);
    for (char& c : up) c = upper(c);
    m_tables.emplace_back(std::move(up), 1);
    m_last = m_tables.size() - 1;
}

qint64 RowWriteCounts::rows(const QString& table) const
{
    const QByteArray name = table.toUtf8();
    for (const auto& [up, n] : m_tables)
        if (sameName(name.constData(), up)) return n;
    return 0;
}

} // namespace kh::db::detail
