#pragma once
// Named lists of texts held in memory for the whole run (printer names,
// federal states, units ...). Names are matched without regard to case; a
// list that was never filled reads as empty.

#include <QString>
#include <QStringList>

#include <map>

namespace kh {

class NamedStringLists
{
public:
    // The list of that name, created empty on first use; the reference stays valid.
    QStringList& operator[](const QString& name) { return m_lists[name.toUpper()]; }
    QStringList value(const QString& name) const
    {
        const auto it = m_lists.find(name.toUpper());
        return it == m_lists.end() ? QStringList() : it->second;
    }
    void clear() { m_lists.clear(); }

private:
    std::map<QString, QStringList> m_lists;
};

} // namespace kh
