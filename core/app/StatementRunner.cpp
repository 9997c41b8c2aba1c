/*
 * Checks a statement text, runs it for reading on a separate connection or for writing on the
 * tenant connection, and returns its columns and rows. Both ways start in singleStatement, which
 * lets exactly one permitted statement through, and both execute inside limited, which rewords a
 * stop caused by the time limit. read gets its connection from openReader, which also sets m_role
 * and m_takeRole. readOn relies on these, so openReader has to come first. A writing statement met
 * while reading is reported through the writes flag instead of an error, so that the caller can
 * decide on runWriting.
 */
#include "core/app/StatementRunner.h"

#include "core/app/ProtocolProcedures.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/ReadingConnection.h"
#include "core/db/ReadingLogin.h"
#include "core/db/StoredProc.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace kh {

using kh::db::Connection;
using kh::db::DbError;
namespace ErrorCode = kh::db::ErrorCode;

namespace {

// Length of a literal, quoted name, dollar-quoted text or comment at i; 0 when none starts there.
int skipLength(const QString& s, int i)
{
    // Callers jump over the returned length, so a semicolon inside a literal or comment never
    // counts as a separator. A piece without its closing mark reaches to the end of the text.
    const int n = int(s.size());
    const QChar c = s[i];
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
        const QChar close = c == u'[' ? QChar(u']') : c;
        int j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                // A doubled quote is part of the literal. In 'it''s' the quotes at 3 and 4 are
                // passed together and the one at 6 closes it, giving length 7. Brackets have no
                // such doubling here.
                if (close != u']' && j + 1 < n && s[j + 1] == close) { j += 2; continue; }
                return j - i + 1;
            }
            ++j;
        }
        return n - i;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        int j = i;
        while (j < n && s[j] != u'\n') ++j;
        // The line break itself is not included; callers meet it as an ordinary blank.
        return j - i;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const int j = s.indexOf(QLatin1String("*/"), i + 2);
        return j < 0 ? n - i : j + 2 - i;
    }
    if (c == u'$') {
        // $tag$ ... $tag$ (the server's quoting of function bodies)
        int j = i + 1;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
        // A tag may be empty, as in $$, but must not begin with a digit, which keeps a parameter
        // such as $1 from opening a quoted text.
        if (j < n && s[j] == u'$' && !(j > i + 1 && s[i + 1].isDigit())) {
            const QString tag = s.mid(i, j - i + 1);
            const int end = s.indexOf(tag, j + 1);
            return end < 0 ? n - i : end + int(tag.size()) - i;
        }
    }
    return 0;
}

bool onlyBlanksAndComments(const QString& s, int from)
{
    // Further semicolons count as blanks, so "SELECT 1;;" is still one statement. Quotes are not
    // skipped, because a literal is content. An empty rest gives true.
    for (int i = from; i < s.size();) {
        if (s[i].isSpace() || s[i] == u';') { ++i; continue; }
        const QChar c = s[i];
        const int k = (c == u'-' || c == u'/') ? skipLength(s, i) : 0;
        if (k == 0) return false;
        i += k;
    }
    return true;
}

QString leadingWord(const QString& s)
{
    int i = 0;
    while (i < s.size()) {
        if (s[i].isSpace() || s[i] == u'(') { ++i; continue; }
        const int k = (s[i] == u'-' || s[i] == u'/') ? skipLength(s, i) : 0;
        if (k == 0) break;
        i += k;
    }
    int j = i;
    while (j < s.size() && s[j].isLetter()) ++j;
    return s.mid(i, j - i).toUpper();
}

// Statements that act on the connection, its transaction or files rather
// than on the tenant's tables: an evaluation has no business with them.
const QStringList kRefused = {
    QStringLiteral("BEGIN"),   QStringLiteral("START"),      QStringLiteral("COMMIT"),   QStringLiteral("END"),
    QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),     QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
    QStringLiteral("SET"),     QStringLiteral("RESET"),      QStringLiteral("DISCARD"),  QStringLiteral("ATTACH"),
    QStringLiteral("DETACH"),  QStringLiteral("PRAGMA"),     QStringLiteral("VACUUM"),   QStringLiteral("COPY"),
    QStringLiteral("LOCK"),    QStringLiteral("LISTEN"),     QStringLiteral("UNLISTEN"), QStringLiteral("NOTIFY"),
    QStringLiteral("PREPARE"), QStringLiteral("EXECUTE"),    QStringLiteral("DEALLOCATE"), QStringLiteral("LOAD"),
    QStringLiteral("CHECKPOINT")};

StatementResult collect(kh::db::Rows rows)
{
    StatementResult result;
    // The columns are known before the first row only once a row was read on
    // some engines; read first, then take them.
    std::vector<QVariantList> data;
    bool first = true;
    while (rows.next()) {
        if (first) {
            for (int c = 0; c < rows.columnCount(); ++c)
                result.columns.push_back({rows.columnName(c), rows.columnType(c)});
            first = false;
        }
        QVariantList row;
        row.reserve(rows.columnCount());
        for (int c = 0; c < rows.columnCount(); ++c) row << rows.value(c);
        data.push_back(std::move(row));
    }
    // Without a row the loop never took the columns; they are added here so that an empty result
    // still has its headings.
    if (first)
        for (int c = 0; c < rows.columnCount(); ++c)
            result.columns.push_back({rows.columnName(c), rows.columnType(c)});
    result.rows = std::move(data);
    return result;
}

} // namespace

// Looks for the first semicolon outside literals and comments and cuts there. In "SELECT ';' ; --
// Ende" the literal at 7 is skipped, the semicolon at 11 is found and only a comment follows, so
// "SELECT ';'" remains. "SELECT 1; SELECT 2" raises an error quoting up to 80 characters of the
// rest.
QString singleStatement(const QString& sql)
{
    const int n = int(sql.size());
    int end = n;
    for (int i = 0; i < n;) {
        if (const int k = skipLength(sql, i)) { i += k; continue; }
        if (sql[i] == u';') {
            if (!onlyBlanksAndComments(sql, i + 1))
                throw DbError(ErrorCode::InvalidSql,
                              QStringLiteral("Nur eine SQL-Anweisung je Auswertung, nicht ausgeführt: %1")
                                  .arg(sql.mid(i + 1).simplified().left(80)));
            end = i;
            break;
        }
        ++i;
    }
    const QString stmt = sql.left(end).trimmed();
    if (onlyBlanksAndComments(stmt, 0))
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("Leere SQL-Anweisung"));
    // Only the first word is compared, in upper case, so refused words further inside the
    // statement do not matter here.
    const QString word = leadingWord(stmt);
    if (kRefused.contains(word))
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("In einer Auswertung nicht erlaubt: %1").arg(word));
    return stmt;
}

int StatementRunner::timeLimitFrom(const IniFile& settings)
{
    const int seconds = settings.readInteger(QStringLiteral("SQL"), QStringLiteral("ZEITLIMIT"), DefaultTimeLimit);
    // Zero is kept, as it means no limit; a negative setting falls back to the default.
    return seconds >= 0 ? seconds : DefaultTimeLimit;
}

StatementRunner::StatementRunner(Connection& tenant) : m_tenant(tenant) {}

StatementRunner::~StatementRunner() = default;

QString StatementRunner::readingLogin() const { return m_role; }

kh::db::ReadingConnection& StatementRunner::openReader()
{
    // An open connection is reused with the role settings found when it was opened; a closed one
    // is replaced and the login chosen anew.
    if (m_reader && m_reader->isOpen())
        return *m_reader;
    // Kept local until the login is settled. If anything below throws, m_reader has not been
    // changed and the next call goes through the choice again.
    auto reader = std::make_unique<kh::db::ReadingConnection>();
    reader->open(m_tenant.params());
    m_role.clear();
    m_takeRole = false;
    if (reader->engine() == kh::db::Engine::PostgreSQL) {
        const QString database = reader->selectValue(QStringLiteral("SELECT current_database()")).toString();
        const QString login = kh::db::readingLoginName(database);
        // One query answers three things: whether the tenant login is a superuser, whether the
        // reading role exists, and whether the tenant login may use it. The membership test sits
        // in the WHERE clause, so a missing role gives false instead of an error.
        kh::db::Rows r = reader->select(
            QStringLiteral("SELECT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user),"
                           " EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?),"
                           " EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ? AND pg_has_role(current_user, oid, 'USAGE'))"),
            {login, login});
        r.next();
        const bool superuser = r.value(0).toBool();
        const bool exists = r.value(1).toBool();
        const bool member = r.value(2).toBool();
        QString reason;
        auto own = std::make_unique<kh::db::ReadingConnection>();
        // The order matters: a login of its own comes first, then the superuser is turned away,
        // and only then is membership enough to take the role on. If none applies, the tenant
        // login itself reads and m_role stays empty.
        if (exists && kh::db::openAsReadingLogin(*own, m_tenant.params(), login, &reason)) {
            reader = std::move(own);
            m_role = login;
        } else if (superuser) {
            // Taking the role on would not hold: the statement could take the
            // superuser back (see ReadingLogin.h).
            throw DbError(ErrorCode::ServerAccess,
                          QStringLiteral("Für eigene Auswertungen fehlt der Lesezugang %1")
                              .arg(login.isEmpty() ? database + QStringLiteral("_leser") : login),
                          reason);
        } else if (member) {
            // The most a statement can take back is this login itself.
            m_role = login;
            m_takeRole = true;
        }
    }
    m_reader = std::move(reader);
    return *m_reader;
}

StatementResult StatementRunner::limited(const std::function<StatementResult()>& run) const
{
    const int limitMs = m_limitSeconds > 0 ? m_limitSeconds * 1000 : 0;
    QElapsedTimer clock;
    clock.start();
    try {
        return run();
    } catch (const DbError& e) {
        // A stop by the user and one by the limit carry the same code, so the elapsed time tells
        // them apart. With a limit of 600 seconds, a stop after 20 passes on unchanged, and one at
        // 600000 ms or later gets the time limit message.
        if (e.code() == ErrorCode::Cancelled && limitMs > 0 && clock.elapsed() >= limitMs)
            throw DbError(ErrorCode::Cancelled,
                          QStringLiteral("Die Abfrage wurde nach %1 Sekunden abgebrochen (Zeitlimit)").arg(m_limitSeconds),
                          e.engineText(), e.sqlState());
        throw;
    }
}

StatementResult StatementRunner::read(const QString& sql, const QVariantMap& params)
{
    // Checked before the connection is opened, so a refused text costs no login.
    const QString stmt = singleStatement(sql);
    kh::db::ReadingConnection& conn = openReader();
    // Set for each run, because the limit may have changed and the connection may be new.
    conn.setTimeLimit(m_limitSeconds > 0 ? m_limitSeconds * 1000 : 0);
    return limited([&] { return readOn(conn, stmt, params); });
}

StatementResult StatementRunner::readOn(kh::db::ReadingConnection& conn, const QString& stmt, const QVariantMap& params)
{
    if (conn.engine() == kh::db::Engine::SQLite) {
        const std::optional<bool> writes = conn.statementWrites(stmt);
        // Only a definite yes is reported as writing; when the check gives no answer, the
        // statement goes on to select.
        if (writes && *writes) {
            StatementResult refused;
            refused.writes = true;
            return refused;
        }
        return collect(conn.select(stmt, params));
    }
    // A report runs the same prepared statement with ever other ranges: each
    // run is planned for its own values (a generic plan, taken from the sixth
    // run on, guesses one row for a range of thousands).
    conn.execScript(QStringLiteral("BEGIN READ ONLY; SET LOCAL plan_cache_mode = force_custom_plan"));
    try {
        // SET LOCAL ends with the transaction, so the role has to be taken on again in each run.
        if (m_takeRole)
            conn.execScript(QStringLiteral("SET LOCAL ROLE \"%1\"").arg(m_role));   // a checked plain name
        // The snapshot is taken before the statement: from then on nothing in
        // it can switch the transaction back to writing.
        conn.selectValue(QStringLiteral("SELECT 1"));
        // collect copies every row before the rollback ends the transaction the rows are read
        // from.
        StatementResult result = collect(conn.select(stmt, params));
        conn.execScript(QStringLiteral("ROLLBACK"));
        return result;
    } catch (const DbError& e) {
        // The failed transaction must be ended before the connection can serve another run. conn
        // refers to the object m_reader owns, so after the reset nothing may use it any more.
        try {
            conn.execScript(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // a broken connection: the next run opens a new one
            m_reader.reset();
        }
        // The server's refusal to write in a read-only transaction becomes the writes flag; other
        // errors go on to the caller.
        if (e.sqlState() == QLatin1String("25006")) {
            StatementResult refused;
            refused.writes = true;
            return refused;
        }
        throw;
    }
}

StatementResult StatementRunner::runWriting(const QString& sql, const QVariantMap& params, const QString& user)
{
    // The check is repeated here, so the text cannot start with COMMIT or ROLLBACK and end the
    // transaction that also holds its log row.
    const QString stmt = singleStatement(sql);
    // The same limit as for reading, on the tenant connection for this
    // statement only: the program's own statements keep running without one.
    if (m_limitSeconds > 0)
        m_tenant.setTimeLimit(m_limitSeconds * 1000);
    // The guard lifts the limit on every way out, including an exception; otherwise it would stay
    // on the tenant connection for the program's own statements.
    const auto noLimit = qScopeGuard([&] {
        if (m_limitSeconds > 0)
            m_tenant.setTimeLimit(0);
    });
    return limited([&] {
        // The statement and its log row share this transaction. An error in either leaves before
        // commit, so neither is kept.
        kh::db::Transaction t(m_tenant);
        StatementResult result = collect(m_tenant.select(stmt, params));
        // The log gets the text with line breaks and runs of blanks reduced to single spaces,
        // while the statement runs as it was written.
        kh::db::ProcedureContext ctx(m_tenant, {{QStringLiteral("IUSER"), user},
                                                {QStringLiteral("IAKTION"), QStringLiteral("SQL")},
                                                {QStringLiteral("IBELEG"), 0},
                                                {QStringLiteral("ITEXT"), stmt.simplified()}});
        SET_PROTOKOLL(ctx);
        t.commit();
        return result;
    });
}

} // namespace kh
