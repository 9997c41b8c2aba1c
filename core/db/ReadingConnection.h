#pragma once
// A connection of its own that can only read, for statements that come from
// users and files. It writes nothing of the layer's own either (no session
// row), so it does not show among the connected users.
//   SQLite:     the tenant file opened read-only; ATTACH of another file fails.
//   PostgreSQL: every transaction read-only.

#include "core/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace kh::db {

class ReadingConnection
{
public:
    ReadingConnection();
    ~ReadingConnection();
    ReadingConnection(const ReadingConnection&) = delete;
    ReadingConnection& operator=(const ReadingConnection&) = delete;

    // The database of params, read-only (the file must exist).
    void open(const ConnectionParams& params);
    void close();
    bool isOpen() const;
    Engine engine() const { return m_engine; }

    // Whether the statement would write, as the engine judges it without
    // running it (SQLite). Empty where only running it tells (PostgreSQL).
    std::optional<bool> statementWrites(const QString& sql);
    // A time limit for every following statement, 0 for none; a statement
    // running longer fails with ErrorCode::Cancelled.
    void setTimeLimit(int milliseconds);

    // ":NAME" markers bound from params (names any case); never spliced.
    Rows select(const QString& sql, const QVariantMap& params);
    Rows select(const QString& sql, const QVariantList& params = {});
    QVariant selectValue(const QString& sql, const QVariantList& params = {});
    void execScript(const QString& sql);

private:
    std::unique_ptr<detail::Backend> m_backend;
    Engine m_engine = Engine::SQLite;
};

} // namespace kh::db
