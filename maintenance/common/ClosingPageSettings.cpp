#include "maintenance/common/ClosingPageSettings.h"

#include "core/db/Connection.h"

namespace kh {

ClosingPageSettings::ClosingPageSettings(kh::db::Connection& conn, bool writeBack)
    : m_conn(conn), m_writeBack(writeBack)
{
    if (conn.engine() != kh::db::Engine::SQLite)
        return;
    m_cacheSize = conn.selectValue(QStringLiteral("PRAGMA cache_size"));
    m_autoCheckpoint = conn.selectValue(QStringLiteral("PRAGMA wal_autocheckpoint"));
    conn.execScript(QStringLiteral("PRAGMA cache_size = -262144; PRAGMA wal_autocheckpoint = 0"));   // KiB
}

ClosingPageSettings::~ClosingPageSettings()
{
    // Still invalid when the constructor returned early for another engine; there is nothing to
    // restore then.
    if (!m_cacheSize.isValid())
        return;
    // An exception leaving a destructor would end the program, so a failed restore is swallowed.
    try {
        m_conn.execScript(QStringLiteral("PRAGMA cache_size = %1; PRAGMA wal_autocheckpoint = %2")
                              .arg(m_cacheSize.toLongLong())
                              .arg(m_autoCheckpoint.toLongLong()));
        if (m_writeBack)
            m_conn.execScript(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (...) {
    }
}

} // namespace kh
