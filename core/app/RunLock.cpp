#include "core/app/RunLock.h"

#include "core/db/Connection.h"
#include "core/db/Locks.h"

namespace kh {

namespace {

// The pseudo table under which the named runs are locked; no real table has this name.
const QString RunLockTable = QStringLiteral("KH$RUNLOCK");

} // namespace

RunLock::RunLock(kh::db::Connection& conn, QString name) : m_conn(conn), m_name(std::move(name)) {}

RunLock::~RunLock()
{
    try {
        release();
    } catch (...) {
        // the connection is going away; the system frees the lock with it
    }
}

bool RunLock::acquire()
{
    if (m_held)
        return true;
    m_held = m_conn.locks().lockRecord(RunLockTable, m_name.toUpper());
    return m_held;
}

void RunLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_conn.isOpen())
        m_conn.locks().unlockRecord(RunLockTable, m_name.toUpper());
}

} // namespace kh
