#include "core/db/ReadingLogin.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <QRegularExpression>

namespace kh::db {

namespace {

QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

QString readingLoginName(const QString& databaseName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!plain.match(databaseName).hasMatch())
        return {};
    return databaseName.left(63 - 6) + QStringLiteral("_leser");
}

bool setUpReadingLogin(Connection& conn, const QString& loginName)
{
    if (conn.engine() != Engine::PostgreSQL || loginName.isEmpty())
        return false;
    Rows me = conn.select(QStringLiteral("SELECT rolsuper, rolcreaterole, current_schema() FROM pg_roles WHERE rolname = current_user"));
    if (!me.next())
        return false;
    const bool superuser = me.value(0).toBool();
    if (!superuser && !me.value(1).toBool())
        return false;
    const QString schema = quotedName(me.value(2).toString());
    const QString role = quotedName(loginName);
    Transaction t(conn);
    if (!conn.selectValue(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {loginName}).isValid())
        conn.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    conn.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    conn.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    conn.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2").arg(schema, role));
    if (!superuser)
        conn.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role));
    t.commit();
    return true;
}

} // namespace kh::db
