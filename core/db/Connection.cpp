// The connection: engine, transactions, the layer's own tables (dictionary
// properties, sessions), record locks and the datasets attached to it.

#include "core/db/Connection.h"

#include "core/base/Currency.h"

#include "core/db/Backend.h"
#include "core/db/Catalogue.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/db/RoundRatio.h"
#include "core/db/SelectAhead.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <exception>
#include <utility>

namespace kh::db {

namespace detail {

// Runs SQL for one tenant database over a SQLite or PostgreSQL backend and holds the state that
// work shares. open() sets up dialect, backend, layer tables, locks and session row; close() takes
// them down, locks before the backend they may run on. Statements pass refuseUnstorable(),
// finishOpenReads() and the write counter before the backend, and a failure is counted and passed
// on. Transaction guards the nesting that depth tracks, and Rows owns the cursor of a result. The
// counters feed changeStamp() and tableStamp(), while the column, key and index caches fill on
// first use until DDL, a script or close() drops them.
struct ConnectionPrivate
{
    ConnectionParams params;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<LockManager> locks;
    std::unique_ptr<Dialect> dialect;
    // Open levels: 0 is no transaction, 1 the real one, and each level above that a savepoint.
    int depth = 0;
    qint64 rollbacks = 0;
    qint64 writes = 0;   // see writeCount
    qint64 failures = 0;    // statements that failed (see tableStamp)
    qint64 structure = 0;   // metadata dropped: DDL or a script ran
    bool triggers = true;
    qint64 sessionId = 0;
    // Not owned. Datasets enter and leave through attach() and detach().
    std::vector<DataSet*> dataSets;
    // Translated named statements, keyed by their SQL text. They depend on the text alone, so
    // close() leaves them in place while it clears the table caches.
    QHash<QString, NamedSql> named;
    // This cache and the two below use the upper-case table name as key.
    QHash<QString, std::vector<ColumnInfo>> columns;
    QHash<QString, TableKeyInfo> keyInfo;
    QHash<QString, std::vector<IndexInfo>> indexes;
};

} // namespace detail

using detail::ConnectionPrivate;

ConnectionParams ConnectionParams::forTenant(int serverType, const QString& dataPath)
{
    ConnectionParams p;
    // Any type other than 2 or 3 takes the SQLite branch, not just 1. With type 1 and "/data/a"
    // the database becomes "/data/a/KISTENHOF.ADD"; with type 2 the same text is passed on
    // unchanged as a connection string.
    if (serverType == 2 || serverType == 3) {
        p.engine = Engine::PostgreSQL;
        p.database = dataPath;
    } else {
        p.engine = Engine::SQLite;
        p.database = QDir(dataPath).filePath(QStringLiteral("KISTENHOF.ADD"));
    }
    return p;
}

Connection::Connection() : d(std::make_unique<ConnectionPrivate>())
{
    // dialect() dereferences this pointer without a check, so there has to be one before the first
    // open().
    d->dialect = std::make_unique<Dialect>(Engine::SQLite);
}

Connection::~Connection()
{
    // close() runs the caller's callbacks and closes datasets, which may throw. An exception
    // leaving a destructor would end the program.
    try {
        close();
    } catch (...) {
    }
    // Datasets may outlive their connection (modules destroyed after the one
    // holding it): they are told, so that they never reach back to it.
    for (DataSet* ds : std::exchange(d->dataSets, {}))
        ds->connectionGone();
}

namespace {

// Run at every open, hence IF NOT EXISTS on both tables.
const char* const SqliteLayerSchema =
    "CREATE TABLE IF NOT EXISTS DD_PROPERTIES (NAME VARCHAR(64) PRIMARY KEY, VALUE TEXT);"
    "CREATE TABLE IF NOT EXISTS DD_SESSIONS (ID INTEGER PRIMARY KEY, USERNAME CHAR(40), ADDRESS CHAR(100),"
    " OSUSER CHAR(40), APPLICATION CHAR(60), PROCESSID INTEGER, STARTED TIMESTAMP);";

// CREATE DOMAIN has no IF NOT EXISTS in PostgreSQL, so each object is looked up first; to_regtype
// and to_regclass give NULL for an unknown name instead of an error. The text of
// pgCreateRoundRatio() lands inside the same BEGIN ... END block and must therefore be valid
// there.
QString pgLayerSchema()
{
    return QStringLiteral("DO $$ BEGIN"
    " IF to_regtype('kh_money') IS NULL THEN CREATE DOMAIN kh_money AS numeric(19,4); END IF;"
    " IF to_regtype('kh_curdouble') IS NULL THEN CREATE DOMAIN kh_curdouble AS numeric(19,4); END IF;"
    " IF to_regtype('kh_varchar') IS NULL THEN CREATE DOMAIN kh_varchar AS text; END IF;"
    " IF to_regtype('kh_compactdate') IS NULL THEN CREATE DOMAIN kh_compactdate AS date; END IF;"
    " IF to_regtype('kh_rowversion') IS NULL THEN CREATE DOMAIN kh_rowversion AS bigint; END IF;"
    " IF to_regtype('kh_modtime') IS NULL THEN CREATE DOMAIN kh_modtime AS timestamp; END IF;"
    // Text ranges and sorts of the lists compare byte-wise: COLLATE "binary"
    // names SQLite's own collation there and this one here.
    " IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'binary'"
    "   AND collnamespace = current_schema()::regnamespace) THEN CREATE COLLATION \"binary\" FROM \"C\"; END IF;"
    " IF to_regclass('dd_properties') IS NULL THEN"
    "   CREATE TABLE dd_properties (name varchar(64) PRIMARY KEY, value text); END IF;"
    " IF to_regclass('dd_sessions') IS NULL THEN"
    "   CREATE TABLE dd_sessions (id bigint PRIMARY KEY, username varchar(40), address varchar(100),"
    "   osuser varchar(40), application varchar(60), processid integer, started timestamp); END IF;")
        + pgCreateRoundRatio() + QStringLiteral(" END $$");
}

// Empty when neither variable is set; the session row is written all the same.
QString osUserName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty()) u = qEnvironmentVariable("USERNAME");
    return u;
}

} // namespace

void Connection::open(const ConnectionParams& params)
{
    // Runs while d->params still describes the old connection, so the disconnect callbacks see the
    // settings they belong to. The statement counters are not reset here: they keep rising over a
    // reconnect.
    close();
    d->params = params;
    d->dialect = std::make_unique<Dialect>(params.engine);
    d->backend = params.engine == Engine::SQLite ? detail::makeSqliteBackend() : detail::makePostgresBackend();
    d->backend->open(params);
    d->depth = 0;
    d->triggers = true;
    try {
        if (params.engine == Engine::SQLite) {
            d->backend->execScript(QString::fromLatin1(SqliteLayerSchema));
            // The lock file sits beside the database, for example KISTENHOF.ADD-locks, so programs
            // that open the same path meet at the same locks.
            d->locks = detail::makeFileLocks(params.database + QStringLiteral("-locks"));
        } else {
            try {
                d->backend->execScript(pgLayerSchema());
            } catch (const DbError&) {
                // another program created the objects at the same moment
                d->backend->execScript(pgLayerSchema());
            }
            // These locks work through the backend they are given here, so they must be destroyed
            // before it, as the handler below and close() do.
            d->locks = detail::makeAdvisoryLocks(*d->backend);
        }
        // Register the session; ids are random so that no counter is shared.
        for (int attempt = 0;; ++attempt) {
            // The mask keeps 53 bits, 0 to 2^53 - 1, and adding 1 gives 1 to 2^53. The id is thus
            // never 0, the value sessionId has while closed.
            d->sessionId = qint64(QRandomGenerator::global()->generate64() & ((quint64(1) << 53) - 1)) + 1;
            try {
                d->backend->exec(QStringLiteral("INSERT INTO DD_SESSIONS (ID, USERNAME, ADDRESS, OSUSER, APPLICATION, PROCESSID, STARTED)"
                                                " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                 {d->sessionId, params.userName, QSysInfo::machineHostName(), osUserName(),
                                  params.applicationName, d->backend->processId(),
                                  QDateTime::currentDateTime()});
                break;
            } catch (const DbError& e) {
                // Only a duplicate id is worth another draw. Attempts 0 to 3 may repeat, so a
                // fifth duplicate in a row is thrown, as is any other error at once.
                if (e.code() != ErrorCode::DuplicateKey || attempt > 3) throw;
            }
        }
        // Comes after the loop because the id is final only once its row is in. Other programs ask
        // for this sign of life in connectedUsers() before they drop a row.
        d->locks->registerSession(d->sessionId);
    } catch (...) {
        // A failure on the way leaves no half-open connection: with the backend gone isOpen() is
        // false, and the caller gets the original error.
        d->locks.reset();
        d->backend->close();
        d->backend.reset();
        throw;
    }
    // Outside the try block: an exception from the callback reaches the caller with the connection
    // still open.
    if (AfterConnect)
        AfterConnect(*this);
}

void Connection::close()
{
    if (!isOpen())
        return;
    // Called while everything still works, so the callback may run statements and use its
    // datasets.
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    closeAllDataSets();
    try {
        // A plain ROLLBACK ends the transaction with all its savepoints. At depth 3 one statement
        // is sent and rollbacks rises by 1, not by 3.
        if (d->depth > 0) {
            d->depth = 0;
            ++d->rollbacks;
            d->backend->execScript(QStringLiteral("ROLLBACK"));
        }
        // Must follow the rollback: inside the open transaction the deletion would be undone with
        // it.
        d->backend->exec(QStringLiteral("DELETE FROM DD_SESSIONS WHERE ID = ?"), {d->sessionId});
    } catch (const DbError&) {
        // the session row goes with the next clean-up of the connected users list
    }
    if (d->locks) d->locks->releaseAll();
    d->locks.reset();
    d->backend->close();
    d->backend.reset();
    // The next open() may be for another database, whose tables of the same names can look
    // different.
    d->columns.clear();
    d->keyInfo.clear();
    d->indexes.clear();
    d->sessionId = 0;
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

bool Connection::isOpen() const { return d->backend && d->backend->isOpen(); }
Engine Connection::engine() const { return d->params.engine; }
const ConnectionParams& Connection::params() const { return d->params; }
const Dialect& Connection::dialect() const { return *d->dialect; }
qint64 Connection::sessionId() const { return d->sessionId; }

detail::Backend& Connection::backend()
{
    // Statements reach the engine through this check, so using a closed connection gives a
    // ServerAccess error instead of a null dereference.
    if (!isOpen())
        throw DbError(ErrorCode::ServerAccess, QStringLiteral("Keine Verbindung zur Datenbank"));
    return *d->backend;
}

detail::LockManager& Connection::locks()
{
    // Called for its check alone: locks exist only while the connection is open.
    backend();
    return *d->locks;
}

namespace {
// What no engine may be given, refused the same way on both before anything
// runs. A NUL ends a text for PostgreSQL's client library: the statement
// before it would run alone and report success, a bound text would be cut
// there, while SQLite would keep it. An amount beyond what a money column
// holds exactly would come back as another amount.
void refuseUnstorable(const QString& sql, const QVariantList& params)
{
    if (sql.contains(QChar(0)))
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("Die SQL-Anweisung enthält ein Nullzeichen"));
    // The registered type id is looked up once and kept for later calls.
    static const int currencyType = qMetaTypeId<kh::Currency>();
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        // Only values whose type is exactly QString or Currency are examined; other types pass.
        // The casts read the value inside the variant without copying it. The message counts from
        // 1, so the value at index 0 is reported as parameter 1.
        if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->contains(QChar(0)))
            throw DbError(ErrorCode::InvalidSql, QStringLiteral("Der Wert des Parameters %1 enthält ein Nullzeichen").arg(i + 1));
        if (v.typeId() == currencyType && !static_cast<const kh::Currency*>(v.constData())->fitsStorage())
            throw DbError(ErrorCode::OutOfRange,
                          QStringLiteral("Der Betrag %1 liegt außerhalb des Wertebereichs (höchstens 99.999.999.999.999,9999)")
                              .arg(static_cast<const kh::Currency*>(v.constData())->toPlainString()));
    }
}

// Whether a statement is a read for writeCount.
bool isSelect(const QString& sql) { return detail::leadingKeyword(sql) == QLatin1String("SELECT"); }

bool isDdlKeyword(const QString& kw)
{
    return kw == QLatin1String("CREATE") || kw == QLatin1String("ALTER") || kw == QLatin1String("DROP");
}
} // namespace

void Connection::finishOpenReads()
{
    if (engine() != Engine::SQLite) return;
    // Walks a copy, so that a dataset attaching or detaching while it reads to its end does not
    // invalidate the loop.
    for (DataSet* ds : std::vector<DataSet*>(d->dataSets)) ds->drainCursor();
}

qint64 Connection::exec(const QString& sql, const QVariantList& params)
{
    // First of all, so a refused statement moves no counter and drops no cache.
    refuseUnstorable(sql, params);
    finishOpenReads();
    // Counted before the run: a statement that fails may have been sent already, and callers
    // comparing writeCount() should then assume a change.
    ++d->writes;
    const QString kw = detail::leadingKeyword(sql);
    const bool ddl = isDdlKeyword(kw);
    // Done before the run so that it also happens when the statement fails, and again after
    // success for anything cached meanwhile. A CREATE that succeeds moves structure by 2, one that
    // fails by 1; for the stamps it matters only that the value differs.
    if (ddl) invalidateMetadata();
    // Matches the leading word, so ROLLBACK TO a savepoint counts as well.
    if (kw == QLatin1String("ROLLBACK")) ++d->rollbacks;
    // a rebuilt file may number the rows of a table anew
    if (kw == QLatin1String("VACUUM")) ++d->structure;
    qint64 n = 0;
    try {
        n = backend().exec(sql, params);
    } catch (...) {
        ++d->failures;
        throw;
    }
    if (ddl) invalidateMetadata();
    return n;
}

using detail::bindNamed;

qint64 Connection::exec(const QString& sql, const QVariantMap& params)
{
    // The text is translated to positional form once; later calls with the same text only bind
    // their values.
    auto it = d->named.find(sql);
    if (it == d->named.end()) it = d->named.insert(sql, detail::translateNamed(sql));
    return exec(it->sql, bindNamed(*it, params));
}

Rows Connection::select(const QString& sql, const QVariantList& params) { return Rows(openCursor(sql, params)); }
Rows Connection::select(const QString& sql, const QVariantMap& params) { return Rows(openCursor(sql, params)); }

std::unique_ptr<detail::Cursor> Connection::openCursor(const QString& sql, const QVariantList& params)
{
    refuseUnstorable(sql, params);
    finishOpenReads();
    // Statements that return rows are not always reads: an INSERT with RETURNING can come this way
    // and has to move writeCount().
    if (!isSelect(sql)) ++d->writes;
    try {
        return backend().query(sql, params);
    } catch (...) {
        ++d->failures;
        throw;
    }
}

// Same path as openCursor(), but the backend is asked through queryRows(), with the caller's
// choice of planning.
std::unique_ptr<detail::Cursor> Connection::openRowsCursor(const QString& sql, const QVariantList& params, Planning planning)
{
    refuseUnstorable(sql, params);
    finishOpenReads();
    if (!isSelect(sql)) ++d->writes;
    try {
        return backend().queryRows(sql, params, planning);
    } catch (...) {
        ++d->failures;
        throw;
    }
}

std::unique_ptr<detail::Cursor> Connection::openCursor(const QString& sql, const QVariantMap& params)
{
    auto it = d->named.find(sql);
    if (it == d->named.end()) it = d->named.insert(sql, detail::translateNamed(sql));
    // Checks and counters below work on the translated text and the bound list. A parameter number
    // in an error is therefore the position in that list, not the place of the name in the
    // caller's map.
    const QVariantList bound = bindNamed(*it, params);
    refuseUnstorable(it->sql, bound);
    finishOpenReads();
    if (!isSelect(it->sql)) ++d->writes;
    try {
        return backend().query(it->sql, bound);
    } catch (...) {
        ++d->failures;
        throw;
    }
}

// Beside the connection's own statements: it shares their checks.
Rows selectAhead(Connection& conn, const QString& sql, const QVariantList& params, const std::function<void()>& next)
{
    refuseUnstorable(sql, params);
    conn.finishOpenReads();
    if (!isSelect(sql)) ++conn.d->writes;
    detail::Backend& b = conn.backend();
    // The query is sent without waiting for its rows, so next() can do its own work in the
    // meantime. takeAhead() collects the result afterwards.
    b.sendAhead(sql, params);
    // An exception from next() is held back until the result has been taken; otherwise the answer
    // to the sent query would still be pending when the next statement runs.
    std::exception_ptr failure;
    try {
        next();
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_ptr<detail::Cursor> ahead;
    try {
        ahead = b.takeAhead();
    } catch (...) {
        // The failure is counted in either case. It is thrown only when next() succeeded; if both
        // failed, the caller sees the error of next().
        ++conn.d->failures;
        if (!failure) throw;
    }
    if (failure) std::rethrow_exception(failure);
    if (!ahead) throw DbError(ErrorCode::InvalidState, QStringLiteral("Vorab gesendete Abfrage ohne Ergebnis"));
    return Rows(std::move(ahead));
}

std::unique_ptr<detail::Cursor> Connection::openRowsCursor(const QString& sql, const QVariantMap& params, Planning planning)
{
    auto it = d->named.find(sql);
    if (it == d->named.end()) it = d->named.insert(sql, detail::translateNamed(sql));
    const QVariantList bound = bindNamed(*it, params);
    refuseUnstorable(it->sql, bound);
    finishOpenReads();
    if (!isSelect(it->sql)) ++d->writes;
    try {
        return backend().queryRows(it->sql, bound, planning);
    } catch (...) {
        ++d->failures;
        throw;
    }
}

QVariant Connection::selectValue(const QString& sql, const QVariantList& params)
{
    // Only the first row is fetched; the cursor goes with r on return. A NULL in the first column
    // and a missing row both give a null variant, so callers cannot tell them apart.
    Rows r = select(sql, params);
    return r.next() ? r.value(0) : QVariant();
}

// Scripts are not parsed: each one counts as a write and as a change of structure, even if it
// holds neither. The word ROLLBACK anywhere in the text, even in a comment, adds 1 to rollbacks.
// Counting too much only makes stamps differ, which callers take as a change.
void Connection::execScript(const QString& sql)
{
    refuseUnstorable(sql, {});
    finishOpenReads();
    ++d->writes;
    invalidateMetadata();
    // a script may undo writes anywhere in it
    if (sql.contains(QLatin1String("ROLLBACK"), Qt::CaseInsensitive)) ++d->rollbacks;
    try {
        backend().execScript(sql);
    } catch (...) {
        ++d->failures;
        throw;
    }
    invalidateMetadata();
}

void Connection::begin(bool immediate)
{
    finishOpenReads();
    detail::Backend& b = backend();
    // Three calls in a row send BEGIN, SAVEPOINT kh_sp1 and SAVEPOINT kh_sp2, leaving depth at 3.
    // The immediate flag matters only for the first of them and only on SQLite.
    if (d->depth == 0) {
        if (engine() == Engine::SQLite)
            b.execScript(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        else
            b.execScript(QStringLiteral("BEGIN"));
    } else {
        b.execScript(QStringLiteral("SAVEPOINT kh_sp%1").arg(d->depth));
    }
    // Raised after the statement succeeded, so a failed BEGIN leaves the depth as it was.
    ++d->depth;
}

void Connection::commit()
{
    commitThen(QString());
}

void Connection::commitThen(const QString& sql)
{
    if (d->depth == 0)
        throw DbError(ErrorCode::InvalidState, QStringLiteral("Keine Transaktion aktiv"));
    detail::Backend& b = backend();
    // Lowered before the name is built: begin() named the savepoint with the depth before its
    // increment. At depth 3 this gives 2 and releases kh_sp2, the one opened last.
    --d->depth;
    if (d->depth > 0) {
        b.execScript(QStringLiteral("RELEASE SAVEPOINT kh_sp%1").arg(d->depth));
        // what the released level held now ends with the level around it
        if (d->locks)
            d->locks->moveHeldToEnd(d->depth);
        return;
    }
    // Sent as one script, so the extra statement follows the COMMIT in the same round trip.
    const QString commit = sql.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("COMMIT; ") + sql;
    if (!d->locks || !d->locks->hasHeldToEnd()) {
        b.execScript(commit);
        return;
    }
    // Level 0 takes the records held for every level. Their unlock text goes behind the COMMIT, so
    // whoever gets a record next already finds the committed data. The text handed to the callback
    // may be empty.
    const QList<detail::LockManager::RecordRef> records = d->locks->takeHeldToEnd(0);
    locks().unlockRecordsAlong(records, [&](const QString& unlock) {
        b.execScript(unlock.isEmpty() ? commit : commit + QStringLiteral("; ") + unlock);
    });
}

void Connection::rollback()
{
    // Unlike commitThen(), a call without a transaction is ignored, so guards and clean-up code
    // may call it freely.
    if (d->depth == 0)
        return;
    --d->depth;
    // Both counters move before anything is sent, so callers assume a change even if the statement
    // below fails.
    ++d->rollbacks;
    ++d->writes;
    if (!isOpen()) return;
    // the record locks handed over inside the undone level end with it
    const QList<detail::LockManager::RecordRef> records =
        d->locks ? d->locks->takeHeldToEnd(d->depth) : QList<detail::LockManager::RecordRef>();
    // ROLLBACK TO undoes the work but keeps the savepoint, so RELEASE has to remove it. arg()
    // fills both places: at depth 3, lowered to 2, both name kh_sp2.
    const QString undo = d->depth == 0
                             ? QStringLiteral("ROLLBACK")
                             : QStringLiteral("ROLLBACK TO SAVEPOINT kh_sp%1; RELEASE SAVEPOINT kh_sp%1").arg(d->depth);
    try {
        if (records.isEmpty())
            d->backend->execScript(undo);
        else
            locks().unlockRecordsAlong(records, [&](const QString& unlock) {
                d->backend->execScript(unlock.isEmpty() ? undo : undo + QStringLiteral("; ") + unlock);
            });
    } catch (const DbError&) {
        // The engine already ended the transaction (SQLite does so after an
        // interrupted write); nothing is left to undo.
    }
}

int Connection::transactionDepth() const { return d->depth; }
qint64 Connection::writeCount() const { return d->writes; }

qint64 Connection::rollbackCount() const { return d->rollbacks; }

std::optional<Connection::ChangeStamp> Connection::changeStamp()
{
    if (!isOpen()) return std::nullopt;
    // an open read still sees the database as it was when it started
    finishOpenReads();
    const auto marks = d->backend->changeMarks();
    if (!marks) return std::nullopt;
    // The connection's own rollback count joins the two marks of the backend, so undoing work also
    // makes the stamp differ.
    return ChangeStamp{marks->first, marks->second, d->rollbacks};
}

std::optional<Connection::TableStamp> Connection::tableStamp(const QString& table)
{
    if (!isOpen()) return std::nullopt;
    finishOpenReads();
    const auto marks = d->backend->tableWriteMarks(table);
    if (!marks) return std::nullopt;
    // Four marks come from the backend and three from the counters kept here. Any one of them
    // moving makes two stamps unequal.
    return TableStamp{marks->version, marks->tableRows, marks->unreported, marks->rollbacks,
                      d->rollbacks,   d->failures,      d->structure};
}

QString Connection::dictionaryProperty(const QString& name, const QString& defaultValue)
{
    // Names are stored and looked up in upper case, so callers may use any case. A missing row and
    // a stored NULL both give the default.
    const QVariant v = selectValue(QStringLiteral("SELECT VALUE FROM DD_PROPERTIES WHERE NAME = ?"), {name.toUpper()});
    return v.isNull() ? defaultValue : v.toString();
}

void Connection::setDictionaryProperty(const QString& name, const QString& value)
{
    // Keeps the UPDATE and the INSERT together. On SQLite the write lock is taken at the start, so
    // no other writer can add the same name between them.
    Transaction t(*this);
    if (exec(QStringLiteral("UPDATE DD_PROPERTIES SET VALUE = ? WHERE NAME = ?"), {value, name.toUpper()}) == 0)
        exec(QStringLiteral("INSERT INTO DD_PROPERTIES (NAME, VALUE) VALUES (?, ?)"), {name.toUpper(), value});
    t.commit();
}

// toInt() gives 0 for text that is not a number, as well as for a missing property.
int Connection::versionMajor() { return dictionaryProperty(DictionaryProperty::VersionMajor).toInt(); }
int Connection::versionMinor() { return dictionaryProperty(DictionaryProperty::VersionMinor).toInt(); }

void Connection::setTriggersEnabled(bool enabled)
{
    // The engine comes first: if it throws, triggersEnabled() still reports the old state. open()
    // sets the flag back to true.
    backend().setTriggersEnabled(enabled);
    d->triggers = enabled;
}

bool Connection::triggersEnabled() const { return d->triggers; }

void Connection::flush()
{
    if (isOpen()) d->backend->flush();
}

Catalogue Connection::catalogue() { return Catalogue(*this); }

std::vector<ConnectedUser> Connection::connectedUsers()
{
    std::vector<ConnectedUser> out;
    std::vector<qint64> stale;
    Rows r = select(QStringLiteral("SELECT ID, USERNAME, ADDRESS, OSUSER, APPLICATION, PROCESSID FROM DD_SESSIONS ORDER BY STARTED, ID"));
    // Rows are collected before any session is checked, because the check may use the same backend
    // that is still delivering them. The process id travels beside the user, which has no field
    // for it.
    std::vector<std::pair<ConnectedUser, qint64>> rows;
    while (r.next()) {
        ConnectedUser u;
        u.sessionId = r.value(0).toLongLong();
        u.userName = r.value(1).toString();
        u.address = r.value(2).toString();
        u.osUserName = r.value(3).toString();
        u.applicationId = r.value(4).toString();
        rows.emplace_back(u, r.value(5).toLongLong());
    }
    for (auto& [u, pid] : rows) {
        // The own session needs no check. For the others the lock manager decides, from session id
        // and process id, whether the program still runs.
        if (u.sessionId == d->sessionId || locks().sessionAlive(u.sessionId, pid))
            out.push_back(u);
        else
            stale.push_back(u.sessionId);
    }
    for (qint64 id : stale) {
        // A failed deletion is ignored: the entry is already left out of the result, and the next
        // call tries again.
        try { exec(QStringLiteral("DELETE FROM DD_SESSIONS WHERE ID = ?"), {id}); } catch (const DbError&) {}
    }
    return out;
}

const std::vector<DataSet*>& Connection::dataSets() const { return d->dataSets; }

// Negative values become 0, which means no limit.
void Connection::setTimeLimit(int milliseconds) { backend().setTimeLimit(std::max(0, milliseconds)); }

void Connection::closeAllDataSets()
{
    // A copy again, since closing a dataset may change the list of attached ones.
    for (DataSet* ds : std::vector<DataSet*>(d->dataSets)) {
        if (!ds->Active()) continue;
        if (ds->isEditing()) {
            // An edit that cannot be cancelled must not keep the dataset open.
            try { ds->Cancel(); } catch (...) {}
        }
        ds->Close();
    }
}

void Connection::invalidateMetadata()
{
    ++d->structure;
    d->columns.clear();
    d->keyInfo.clear();
    d->indexes.clear();
    // Prepared statements are reset along with the caches, as they may rest on the old table
    // layout. The check allows the call on a closed connection.
    if (d->backend) d->backend->resetStatements();
}

// "kunden" and "KUNDEN" share one entry. The reference points into the cache, so do not hold it
// over calls that may load another table or run DDL: growing or clearing the hash ends its life.
// The same goes for the two methods below.
const std::vector<ColumnInfo>& Connection::tableColumns(const QString& table)
{
    const QString key = table.toUpper();
    auto it = d->columns.find(key);
    if (it == d->columns.end())
        it = d->columns.insert(key, Catalogue(*this).columns(table));
    return *it;
}

const TableKeyInfo& Connection::tableKeyInfo(const QString& table)
{
    const QString key = table.toUpper();
    auto it = d->keyInfo.find(key);
    // If the catalogue throws, nothing is stored and the next call asks again.
    if (it == d->keyInfo.end())
        it = d->keyInfo.insert(key, Catalogue(*this).keyInfo(table));
    return *it;
}

const std::vector<IndexInfo>& Connection::tableIndexes(const QString& table)
{
    const QString key = table.toUpper();
    auto it = d->indexes.find(key);
    if (it == d->indexes.end())
        it = d->indexes.insert(key, Catalogue(*this).indexes(table));
    return *it;
}

void Connection::attach(DataSet* ds)
{
    // Attaching twice keeps one entry, so no dataset is drained or closed twice in a loop.
    if (std::find(d->dataSets.begin(), d->dataSets.end(), ds) == d->dataSets.end())
        d->dataSets.push_back(ds);
}

void Connection::detach(DataSet* ds)
{
    // Removes by pointer and keeps the order of the rest; a dataset that is not in the list
    // changes nothing.
    d->dataSets.erase(std::remove(d->dataSets.begin(), d->dataSets.end(), ds), d->dataSets.end());
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Connection& conn, bool immediate) : m_conn(conn) { conn.begin(immediate); }

Transaction::~Transaction()
{
    // Covers leaving the scope early, by return or by exception. Connection::rollback() swallows
    // database errors, so these do not escape from here.
    if (!m_done) m_conn.rollback();
}

void Transaction::commit()
{
    if (m_done) return;
    // Set before the work, so the destructor does not roll back again after this guard has ended.
    // In a nested guard that extra rollback would undo the level around it.
    m_done = true;
    try {
        m_conn.commit();
    } catch (...) {
        m_conn.rollback();
        throw;
    }
}

void Transaction::commitThen(const QString& sql)
{
    if (m_done) return;
    // Marks the guard as finished first, for the same reason as in commit().
    m_done = true;
    try {
        m_conn.commitThen(sql);
    } catch (...) {
        m_conn.rollback();
        throw;
    }
}

void Transaction::rollback()
{
    if (m_done) return;
    m_done = true;
    m_conn.rollback();
}

// --- Rows -------------------------------------------------------------------

Rows::Rows() = default;
Rows::Rows(std::unique_ptr<detail::Cursor> cursor) : m_cursor(std::move(cursor))
{
    // A missing cursor makes an empty result: no columns, and next() is false at once.
    if (!m_cursor) return;
    for (const auto& c : m_cursor->columns()) {
        m_names << c.name;
        m_types.push_back(c.type);
    }
    // Sized once here, since fetch() gets a bare pointer and writes one value per column through
    // it.
    m_row.resize(m_types.size());
}
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

bool Rows::next()
{
    if (!m_cursor) return false;
    if (m_cursor->fetch(m_row.data())) {
        // expression columns learn their type from the first row
        for (size_t i = 0; i < m_types.size(); ++i) m_types[i] = m_cursor->columns()[i].type;
        return true;
    }
    // Dropping the cursor at the end frees the statement without waiting for this object to go.
    // Further calls return false, while names and types stay readable because they were copied.
    m_cursor.reset();
    return false;
}

int Rows::columnCount() const { return int(m_row.size()); }

// An index out of range gives an empty name here, whereas columnType() and value(int) throw
// std::out_of_range.
QString Rows::columnName(int column) const { return m_names.value(column); }

FieldType Rows::columnType(int column) const { return m_types.at(size_t(column)); }

int Rows::indexOf(const QString& name) const
{
    // When two columns share a name, as in a join, the leftmost one is found; the others can be
    // read by index.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Rows::value(int column) const { return m_row.at(size_t(column)); }

QVariant Rows::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(ErrorCode::FieldNotFound, QStringLiteral("Feld %1 nicht gefunden").arg(name));
    return m_row[size_t(i)];
}

} // namespace kh::db
