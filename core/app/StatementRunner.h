#pragma once
// Statements that come from users and from files (own evaluations, the
// document journal's and the turnover statistics' statement files) run
// here, never on the program's own connection: one statement at a time, on
// a connection of their own that can only read, with a time limit and
// cancel through the progress window.
//
//   SQLite:     the tenant file opened read-only, no further database attached;
//               the prepared statement tells whether it writes, and then it
//               does not run.
//   PostgreSQL: inside BEGIN READ ONLY, always rolled back, logged in as the
//               tenant's reading login; the server refuses a writing
//               statement (SQLSTATE 25006) and nothing was written. A tenant
//               login that cannot give the reading login a password takes its
//               role on instead, unless it is a superuser: then nothing runs.
//
// A statement that writes comes back marked as such. Only the own
// evaluations window then runs it, after asking for the password, through
// runWriting on the tenant connection: one transaction with its log row.

#include "core/db/DbTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace kh::db { class Connection; class ReadingConnection; }

namespace kh {

class IniFile;

struct StatementColumn
{
    QString name;
    kh::db::FieldType type = kh::db::FieldType::Unknown;
};

struct StatementResult
{
    // The engine judged the statement a writing one: nothing ran, no rows.
    bool writes = false;
    std::vector<StatementColumn> columns;
    std::vector<QVariantList> rows;
};

// The statement of a text that must hold exactly one: trailing ";", blanks
// and comments removed. Raises a DbError (InvalidSql) for an empty text, a
// second statement, and statements that steer the connection itself
// (transactions, session settings, ATTACH, PRAGMA, COPY and the like).
QString singleStatement(const QString& sql);

class StatementRunner
{
public:
    // Seconds when KISTENHOF.INI [SQL] ZEITLIMIT is missing or no number.
    static constexpr int DefaultTimeLimit = 600;
    static int timeLimitFrom(const IniFile& settings);

    // tenant: the program's open tenant connection; the runner opens its
    // reading connection to the same database when it first needs it.
    explicit StatementRunner(kh::db::Connection& tenant);
    ~StatementRunner();
    StatementRunner(const StatementRunner&) = delete;
    StatementRunner& operator=(const StatementRunner&) = delete;

    // 0: no limit.
    void setTimeLimitSeconds(int seconds) { m_limitSeconds = seconds; }
    int timeLimitSeconds() const { return m_limitSeconds; }

    // Runs the statement on the reading connection, ":Name" markers bound
    // from params (names any case). Raises a DbError when the statement is
    // refused or fails, ErrorCode::Cancelled when it was stopped or ran past
    // the limit; the reading connection stays usable.
    StatementResult read(const QString& sql, const QVariantMap& params = {});

    // A writing statement, run on the tenant connection in one transaction
    // with the PROTOKOLL row of user (action "SQL", the statement's text),
    // under the same time limit and cancel as read: stopped, it writes
    // neither its changes nor the log row.
    // Rows the statement gives back (RETURNING) are in the result.
    StatementResult runWriting(const QString& sql, const QVariantMap& params, const QString& user);

    // The login the reading connection uses on the server (empty on SQLite).
    QString readingLogin() const;

private:
    kh::db::ReadingConnection& openReader();
    StatementResult readOn(kh::db::ReadingConnection& conn, const QString& sql, const QVariantMap& params);
    // Runs run; a stop by the time limit says so in its message.
    StatementResult limited(const std::function<StatementResult()>& run) const;

    kh::db::Connection& m_tenant;
    std::unique_ptr<kh::db::ReadingConnection> m_reader;
    QString m_role;           // PostgreSQL: the reading login, empty when the tenant login reads
    bool m_takeRole = false;  // the reading transactions take m_role on (SET LOCAL ROLE)
    int m_limitSeconds = DefaultTimeLimit;
};

} // namespace kh
