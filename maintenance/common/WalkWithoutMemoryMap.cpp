/*
 * Saves SQLite's mmap_size, sets it to 0 and writes the saved number back on destruction.
 */
#include "maintenance/common/WalkWithoutMemoryMap.h"

#include "core/db/Connection.h"

namespace kh {

WalkWithoutMemoryMap::WalkWithoutMemoryMap(kh::db::Connection& conn) : m_conn(conn)
{
    if (conn.engine() != kh::db::Engine::SQLite)
        return;
    m_mapSize = conn.selectValue(QStringLiteral("PRAGMA mmap_size"));
    conn.execScript(QStringLiteral("PRAGMA mmap_size = 0"));
}

WalkWithoutMemoryMap::~WalkWithoutMemoryMap()
{
    if (!m_mapSize.isValid())
        return;
    // Destructors are noexcept by default, so an escaping error would end the program.
    try {
        m_conn.execScript(QStringLiteral("PRAGMA mmap_size = %1").arg(m_mapSize.toLongLong()));
    } catch (...) {
    }
}

} // namespace kh
