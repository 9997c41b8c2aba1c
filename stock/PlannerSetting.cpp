/*
 * Holds a server setting for one scope on PostgreSQL. RESET returns to the session's default, not
 * to the value of an enclosing scope, so two objects for the same setting must not be nested.
 */
#include "stock/PlannerSetting.h"

#include "core/db/Connection.h"

namespace kh {

PlannerSetting::PlannerSetting(kh::db::Connection& conn, const char* setting, const char* value)
    : m_conn(conn), m_setting(setting), m_on(conn.engine() == kh::db::Engine::PostgreSQL)
{
    if (m_on)
        conn.exec(QStringLiteral("SET %1 = %2").arg(QLatin1String(setting), QLatin1String(value)));
}

PlannerSetting::~PlannerSetting()
{
    if (!m_on)
        return;
    try {
        m_conn.exec(QStringLiteral("RESET %1").arg(QLatin1String(m_setting)));
    } catch (...) {
        // A failed transaction takes the setting back with it.
    }
}

} // namespace kh
