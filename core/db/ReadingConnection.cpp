/*
 * Runs statements on one backend that is switched to read-only before it opens. A query with named
 * markers is translated to positional ones and then takes the same path as a positional query; the
 * calls that run or judge a statement go through need(), which throws a DbError when no connection
 * is open. open() therefore comes first, and again after close().
 */
#include "core/db/ReadingConnection.h"

#include "core/db/Backend.h"
#include "core/db/DbError.h"

#include <algorithm>

namespace kh::db {

ReadingConnection::ReadingConnection() = default;

ReadingConnection::~ReadingConnection()
{
    try {
        close();
    } catch (...) {
    }
}

void ReadingConnection::open(const ConnectionParams& params)
{
    close();
    ConnectionParams p = params;
    p.create = false;
    std::unique_ptr<detail::Backend> b =
        p.engine == Engine::SQLite ? detail::makeSqliteBackend() : detail::makePostgresBackend();
    // Set before open(), so the backend knows the mode when it connects. m_backend takes it over
    // only once open() has succeeded; a throw leaves this object closed.
    b->setReadOnly(true);
    b->open(p);
    m_backend = std::move(b);
    m_engine = p.engine;
}

void ReadingConnection::close()
{
    if (m_backend) m_backend->close();
    m_backend.reset();
}

bool ReadingConnection::isOpen() const { return m_backend && m_backend->isOpen(); }

namespace {
detail::Backend& need(const std::unique_ptr<detail::Backend>& b)
{
    if (!b || !b->isOpen())
        throw DbError(ErrorCode::ServerAccess, QStringLiteral("Keine Verbindung zur Datenbank"));
    return *b;
}
} // namespace

std::optional<bool> ReadingConnection::statementWrites(const QString& sql)
{
    return need(m_backend).statementWrites(detail::translateNamed(sql).sql);
}

// A negative limit such as -5 becomes 0, which means none.
void ReadingConnection::setTimeLimit(int milliseconds) { need(m_backend).setTimeLimit(std::max(0, milliseconds)); }

Rows ReadingConnection::select(const QString& sql, const QVariantMap& params)
{
    const detail::NamedSql named = detail::translateNamed(sql);
    const QVariantList bound = detail::bindNamed(named, params);
    return select(named.sql, bound);
}

Rows ReadingConnection::select(const QString& sql, const QVariantList& params)
{
    return Rows(need(m_backend).query(sql, params));
}

QVariant ReadingConnection::selectValue(const QString& sql, const QVariantList& params)
{
    Rows r = select(sql, params);
    return r.next() ? r.value(0) : QVariant();
}

void ReadingConnection::execScript(const QString& sql) { need(m_backend).execScript(sql); }

} // namespace kh::db
