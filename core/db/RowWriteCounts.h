#pragma once
// Rows written per table, counted one by one as the engine reports each row
// it inserts, updates or deletes. Table names are compared without regard
// to ASCII case.

#include <QString>

#include <string>
#include <vector>

namespace kh::db::detail {

class RowWriteCounts
{
public:
    // One row of the named table (as the engine names it).
    void count(const char* table);
    qint64 rows(const QString& table) const;
    qint64 total() const { return m_total; }

private:
    std::vector<std::pair<std::string, qint64>> m_tables;   // upper-case names
    size_t m_last = 0;                                       // the table counted last
    qint64 m_total = 0;
};

} // namespace kh::db::detail
