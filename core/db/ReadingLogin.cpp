/*
 * Gives a PostgreSQL tenant a second role for reading and logs a connection in as it.
 * setUpReadingLogin() creates the role without the right to log in; openAsReadingLogin() later has
 * the tenant's own login set a fresh password on it and opens the reader with that password. The
 * setup has to come first, since a missing role counts as a refusal. An advisory lock held by the
 * owner session covers both steps, from the password to the login.
 */
#include "core/db/ReadingLogin.h"

#include "core/db/Backend.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/ReadingConnection.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

namespace kh::db {

namespace {

// Doubles inner quotes, so a"b becomes "a""b"; role and schema names cannot be bound as parameters
// and go into the statement text.
QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString quotedText(const QString& text)
{
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The statement must select a single column, as row has room for one value; no row gives an
// invalid QVariant.
QVariant firstValue(detail::Backend& b, const QString& sql, const QVariantList& params = {})
{
    std::unique_ptr<detail::Cursor> c = b.query(sql, params);
    QVariant row[1];
    return c->fetch(row) ? row[0] : QVariant();
}

// 32 random bytes, as text a connection string carries unquoted.
QByteArray newPassword()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool refusedBy(const DbError& e)
{
    // no right to change the login (42501), no such login (42704)
    return e.sqlState() == QLatin1String("42501") || e.sqlState() == QLatin1String("42704");
}

} // namespace

QString readingLoginName(const QString& databaseName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!plain.match(databaseName).hasMatch())
        return {};
    // The suffix has 6 characters: a name of 60 is cut to 57, and 57 + 6 gives 63.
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
    // CREATE ROLE has no IF NOT EXISTS, and roles are shared by the whole server, so this one may
    // be there already.
    if (!conn.selectValue(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {loginName}).isValid())
        conn.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    conn.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    conn.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    conn.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2").arg(schema, role));
    // A superuser counts as a member of every role without a grant.
    if (!superuser)
        conn.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role));
    t.commit();
    return true;
}

bool openAsReadingLogin(ReadingConnection& reader, const ConnectionParams& tenant, const QString& loginName,
                        QString* reason)
{
    reader.close();
    if (tenant.engine != Engine::PostgreSQL || loginName.isEmpty())
        return false;
    const auto refuse = [&](const DbError& e) {
        if (reason) *reason = e.engineText().isEmpty() ? e.message() : e.engineText();
        reader.close();
        return false;
    };
    std::unique_ptr<detail::Backend> owner = detail::makePostgresBackend();
    // Outside the try blocks: a failed login of the tenant itself raises and is not reported as a
    // refusal.
    owner->open(tenant);
    // Closing ends the session and with it the lock below.
    const auto closeOwner = qScopeGuard([&] { owner->close(); });
    const QByteArray password = newPassword();
    try {
        // One program at a time gives the password and logs in with it:
        // another one's new password in between would shut this one out.
        firstValue(*owner, QStringLiteral("SELECT pg_advisory_lock(hashtext(?))::text"),
                   {QStringLiteral("kh_lesezugang ") + loginName});
        // VALID UNTIL takes only a literal, so the time is fetched as text first; it comes from
        // the server's clock, and a wrong clock on this machine does not matter.
        const QString validUntil =
            firstValue(*owner, QStringLiteral("SELECT (now() + interval '1 minute')::text")).toString();
        owner->execScript(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2 VALID UNTIL %3")
                              .arg(quotedName(loginName), quotedText(owner->passwordVerifier(loginName, password)),
                                   quotedText(validUntil)));
    } catch (const DbError& e) {
        if (refusedBy(e)) return refuse(e);
        throw;
    }
    // The tenant's other options stay as they are; only user and password change.
    ConnectionString options = ConnectionString::parse(tenant.database);
    options.set(QStringLiteral("user"), loginName);
    options.set(QStringLiteral("password"), QString::fromLatin1(password));
    ConnectionParams params = tenant;
    params.database = options.toString();
    try {
        reader.open(params);
    } catch (const DbError& e) {
        if (e.code() == ErrorCode::ServerAccess) return refuse(e);
        throw;
    }
    return true;
}

} // namespace kh::db
