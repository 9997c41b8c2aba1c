// The embedded engine: one SQLite file in WAL mode. Prepared statements are
// kept per SQL text and reused; the progress handler is installed only while
// the program has registered progress callbacks.

#include "core/db/Backend.h"
#include "core/base/Currency.h"
#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/db/RoundRatio.h"
#include "core/db/RowWriteCounts.h"
#include "core/db/TypeMap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>
#include <unistd.h>
#include <memory>

namespace kh::db::detail {

namespace {

// The low byte of an extended code is its primary code: a unique violation arrives as 2067 = 8 *
// 256 + 19, and 19 is SQLITE_CONSTRAINT. A result of 0 means there is no code of the layer's own,
// and throwSqlite may still find one in the message text.
int mapSqliteError(int extended)
{
    switch (extended & 0xff) {
    case SQLITE_CONSTRAINT:
        // Only these two constraint failures mean a key already exists; a NOT NULL or CHECK
        // failure shares the primary code and must not be reported as a duplicate, so it falls to
        // 0.
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            return ErrorCode::DuplicateKey;
        return 0;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ErrorCode::TableCorrupt;
    case SQLITE_CANTOPEN: return ErrorCode::FileNotFound;
    // A lock held by someone else, a failed read or write and a full disk all become the same
    // access error; callers can tell them apart only by the extended code that throwSqlite puts
    // into the exception.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL: return ErrorCode::ServerAccess;
    case SQLITE_INTERRUPT: return ErrorCode::Cancelled;
    case SQLITE_RANGE: return ErrorCode::OutOfRange;   // _KH_ROUND_RATIO beyond the money range
    default: return 0;
    }
}

// Reads code and message from the connection's last error, so it has to run before that connection
// is used again, reset or closed. The text is copied into the exception, which allows the callers
// to release the statement or close the handle afterwards. Without a handle, rc alone supplies
// both.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& sql = {})
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    int code = mapSqliteError(ext);
    // SQLite reports a missing table as a general error without a code of its own, so only the
    // start of the message identifies it.
    if (code == 0 && text.startsWith(QLatin1String("no such table")))
        code = ErrorCode::FileNotFound;
    QString msg = text;
    // The user sees a plain sentence for a cancelled statement; the engine's own wording still
    // travels along as the second text.
    if (code == ErrorCode::Cancelled)
        msg = QStringLiteral("Die Abfrage wurde abgebrochen");
    Q_UNUSED(sql);
    throw DbError(code, msg, text, QString::number(ext));
}

// Splits a declared type into name, size and decimals: "VARCHAR(40)" gives size 40 and decimals 0,
// "DECIMAL(12,2)" gives 12 and 2. A missing or unreadable number becomes 0. The layer's own type
// map is asked first, and the generic SQL names further down serve only declarations it does not
// know.
FieldType typeFromDecl(const char* decl, int* size, int* decimals)
{
    *size = 0;
    *decimals = 0;
    // SQLite has no declaration for a column that is an expression, such as a sum; Unknown tells
    // SqliteCursor::start to take the type from the first row.
    if (!decl) return FieldType::Unknown;
    QString d = QString::fromUtf8(decl).trimmed().toUpper();
    QString base = d;
    int p = d.indexOf(QLatin1Char('('));
    if (p >= 0) {
        base = d.left(p).trimmed();
        const QStringList parts = d.mid(p + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
        *size = parts.value(0).trimmed().toInt();
        *decimals = parts.value(1).trimmed().toInt();
    }
    if (base.startsWith(QLatin1String("INTEGER PRIMARY")))
        base = QStringLiteral("INTEGER");
    // A declaration the map cannot translate gives an empty type name, and the bare declared name
    // is then looked up instead.
    const QString typeName = TypeMap::readSqliteDeclaration(base).typeName;
    FieldType t = TypeMap::fieldTypeOf(typeName.isEmpty() ? base : typeName, *decimals);
    if (t != FieldType::Unknown) return t;
    // These tests run from exact names to parts of names, so "NVARCHAR" is still found as text and
    // "BIGINT" as a whole number although neither is listed.
    if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB")) return FieldType::Memo;
    if (base.contains(QLatin1String("CHAR"))) return FieldType::String;
    if (base.contains(QLatin1String("INT"))) return FieldType::Integer;
    if (base == QLatin1String("REAL") || base == QLatin1String("FLOAT")) return FieldType::Float;
    if (base == QLatin1String("BOOLEAN")) return FieldType::Boolean;
    if (base == QLatin1String("DATETIME")) return FieldType::DateTime;
    if (base == QLatin1String("DECIMAL")) return FieldType::Currency;
    return FieldType::Unknown;
}

// True when the text holds more than blanks, ";" and comments.
bool hasStatementAfter(const char* p, const char* end)
{
    while (p < end) {
        const char c = *p;
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n') ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return true;
        }
    }
    return false;
}

class SqliteBackend;

// A prepared statement on loan or in the cache. The struct has no destructor and its copies share
// the same pointer, so exactly one holder may hand it to release or finalize it.
struct StmtSlot
{
    sqlite3_stmt* stmt = nullptr;
    // Taken once after preparing, so that bindAll can check the number of values at each run
    // without asking SQLite again.
    int params = 0;
    // The statement's columns as read from their declarations, kept with the
    // prepared statement (parsing the declarations costs more than a short
    // statement); valid while SQLite has not prepared the statement anew.
    std::shared_ptr<const std::vector<ColumnMeta>> columns;
    // The statement's re-prepare counter at the time the columns were read. The counter starts at
    // 0, so -1 matches no real state.
    int columnsPrepared = -1;
};

// Statements are lent out, not shared: acquire takes a slot out of the cache and release puts it
// back, so two cursors over the same SQL text each run on a statement of their own. The
// connection's hooks and functions get this object as a raw pointer, so it must stay at its
// address while the connection is open.
class SqliteBackend : public Backend
{
public:
    ~SqliteBackend() override { close(); }
    Engine engine() const override { return Engine::SQLite; }

    void open(const ConnectionParams& p) override
    {
        // An instance can be opened again for another file; the old connection and its cached
        // statements go first, because a statement belongs to the connection that prepared it.
        close();
        const QString path = p.database;
        QFileInfo fi(path);
        if (!fi.absoluteDir().exists())
            throw DbError(ErrorCode::FileNotFound, QStringLiteral("Verzeichnis nicht gefunden: %1").arg(fi.absolutePath()));
        // Only the creation of a tenant makes a database file; opening a
        // missing one must not leave an empty file that looks like a tenant.
        if (!p.create && !fi.isFile())
            throw DbError(ErrorCode::FileNotFound, QStringLiteral("Datenbank nicht gefunden: %1").arg(path));
        // Read-only takes precedence over create: such a connection is never given the create
        // flag.
        const int flags = readOnly() ? SQLITE_OPEN_READONLY
                                     : SQLITE_OPEN_READWRITE | (p.create ? SQLITE_OPEN_CREATE : 0);
        // NOMUTEX drops SQLite's own lock around the connection, so the connection and its
        // statements must not be used by two threads at once.
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands back a handle even when opening fails; it carries the error message
        // and must still be closed. The member is cleared first so that isOpen stays false, and
        // the close waits until throwSqlite has read the message.
        if (rc != SQLITE_OK) {
            sqlite3* db = m_db;
            m_db = nullptr;
            try { throwSqlite(db, rc); } catch (...) { sqlite3_close(db); throw; }
        }
        // With this on, step and exec return extended codes too, which is why comparisons with a
        // primary code mask the low byte first.
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, p.busyTimeoutMs);
        // Both counters start anew with the connection, as SQLite's own count of changed rows
        // does; tableWriteMarks subtracts one from the other and needs them to begin at the same
        // point.
        m_rowWrites = RowWriteCounts();
        m_engineRollbacks = 0;
        sqlite3_update_hook(m_db, &rowWrittenFn, this);
        sqlite3_rollback_hook(m_db, &rolledBackFn, this);
        if (readOnly()) {
            // A reading connection reaches no other database file: ATTACH
            // would open one beside the read-only main file.
            sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
        }
        if (!p.create) refuseForeignFile(path);
        // Statement journals in memory: an update inside a transaction would
        // otherwise create, write and delete a file of its own. The file is
        // read through a memory map: a list over many rows reads its pages
        // where the system cache holds them instead of copying each one into
        // the connection's own cache first.
        if (readOnly())
            execScript(QStringLiteral("PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY; PRAGMA mmap_size=1073741824;"));
        else
            execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; "
                                      "PRAGMA temp_store=MEMORY; PRAGMA mmap_size=1073741824;"));
        // Registered without the deterministic flag, because its answer changes with
        // setTriggersEnabled; SQLite could otherwise reuse an earlier result.
        sqlite3_create_function(m_db, "KH_TRIGGERS_ENABLED", 0, SQLITE_UTF8, this, &triggersFn, nullptr, nullptr);
        // The same text always folds to the same result, and the deterministic flag lets SQLite
        // compute a constant argument once and accept the function in an index expression.
        sqlite3_create_function(m_db, "KH_UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &upperFn, nullptr, nullptr);
        registerRoundRatio(m_db);
    }

    // A file is opened as a database of ours only when it holds the layer's
    // dictionary table: an empty or foreign file would otherwise be taken
    // for a tenant and be written to.
    void refuseForeignFile(const QString& path)
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = 'dd_properties'", -1,
                                    &st, nullptr);
        // One variable carries the outcome of both calls: a file that is no database fails here at
        // prepare or step, an empty one ends with SQLITE_DONE, and only SQLITE_ROW passes.
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        // sqlite3_close refuses a connection that still has statements, so this one goes first;
        // finalizing a null pointer does nothing.
        sqlite3_finalize(st);
        if (rc == SQLITE_ROW) return;
        // A lock says nothing about the content, so a tenant that is merely in use is reported as
        // an access error and not as a foreign file.
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        sqlite3* db = m_db;
        m_db = nullptr;
        if (busy) {
            try { throwSqlite(db, rc); } catch (...) { sqlite3_close(db); throw; }
        }
        sqlite3_close(db);
        throw DbError(ErrorCode::NotADictionary, QStringLiteral("%1 ist kein vollständiger Mandant").arg(QDir::toNativeSeparators(path)));
    }

    // Can be called repeatedly; without a connection it returns at once. Cached statements are
    // finalized before the connection is closed.
    void close() override
    {
        if (!m_db) return;
        for (auto& list : m_cache)
            for (auto& s : list) sqlite3_finalize(s.stmt);
        m_cache.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    bool isOpen() const override { return m_db != nullptr; }

    // Two marks that together reveal a change: data_version moves when another connection commits
    // to the file, and the total of changed rows moves with this connection's own writes. Neither
    // covers the other's case, so callers have to compare both.
    std::optional<std::pair<qint64, qint64>> changeMarks() override
    {
        if (!m_db) return std::nullopt;
        StmtSlot s = acquire(QStringLiteral("PRAGMA data_version"));
        const int rc = sqlite3_step(s.stmt);
        const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : -1;
        // The version is copied out before the reset, which ends the row. Leaving the statement
        // unfinished would keep a read open on the connection.
        sqlite3_reset(s.stmt);
        release(QStringLiteral("PRAGMA data_version"), s);
        if (rc != SQLITE_ROW) return std::nullopt;
        return std::make_pair(version, qint64(sqlite3_total_changes64(m_db)));
    }

    // Narrows changeMarks down to one table. The update hook counts rows per table, and what
    // SQLite counted beyond that goes into unreported: if 10 rows are emptied at once, the total
    // rises by 10, the hook stays silent and unreported grows by 10. Such a change cannot be tied
    // to a table.
    std::optional<TableWriteMarks> tableWriteMarks(const QString& table) override
    {
        const auto marks = changeMarks();
        if (!marks) return std::nullopt;
        TableWriteMarks m;
        m.version = marks->first;
        m.tableRows = m_rowWrites.rows(table);
        m.unreported = marks->second - m_rowWrites.total();
        // A rollback undoes rows that were already counted, and the counts do not go back, so it
        // is passed on as a mark of its own.
        m.rollbacks = m_engineRollbacks;
        return m;
    }

    // Hands out a cached statement for exactly this text or prepares a new one. Cached slots come
    // back already reset and without bindings. The caller now holds the slot and must pass it to
    // release with the same text, on failure too.
    StmtSlot acquire(const QString& sql)
    {
        auto it = m_cache.find(sql);
        if (it != m_cache.end() && !it->isEmpty())
            return it->takeLast();
        StmtSlot s;
        const QByteArray utf8 = sql.toUtf8();
        const char* const end = utf8.constData() + utf8.size();
        // SQLite sets tail to the first byte it did not read. For ";SELECT 1" the first round
        // yields no statement and moves tail past the semicolon, and the second prepares the
        // SELECT.
        const char* tail = utf8.constData();
        // Empty statements (";") in front of the first one are skipped.
        while (!s.stmt && tail < end) {
            const char* from = tail;
            // The persistent flag tells SQLite that the statement will be kept for long and
            // reused.
            int rc = sqlite3_prepare_v3(m_db, from, int(end - from), SQLITE_PREPARE_PERSISTENT, &s.stmt, &tail);
            if (rc != SQLITE_OK)
                throwSqlite(m_db, rc, sql);
            // Ends the loop when a round makes no progress, which would otherwise repeat forever.
            if (!tail || tail <= from)
                break;
        }
        // Reached for text that holds only blanks, comments or semicolons, which SQLite accepts
        // without an error.
        if (!s.stmt)
            throw DbError(ErrorCode::InvalidSql, QStringLiteral("Leere SQL-Anweisung"));
        // SQLite prepares the first statement of a text and leaves the rest;
        // running it would report success for statements that never ran.
        if (tail && hasStatementAfter(tail, end)) {
            // The first statement is valid but not yet in a slot anyone else holds, so it has to
            // be finalized here before the throw.
            sqlite3_finalize(s.stmt);
            const QString rest = QString::fromUtf8(tail, qsizetype(end - tail)).simplified();
            throw DbError(ErrorCode::InvalidSql,
                          QStringLiteral("Mehr als eine SQL-Anweisung in einer Ausführung, nicht ausgeführt: %1")
                              .arg(rest.left(80)));
        }
        s.params = sqlite3_bind_parameter_count(s.stmt);
        return s;
    }

    // Takes the slot back in any state. The reset ends a running statement and its read of the
    // file; clearing the bindings drops the copied values, so a large blob is not kept in the
    // cache and no value leaks into the next run.
    void release(const QString& sql, StmtSlot s)
    {
        sqlite3_reset(s.stmt);
        sqlite3_clear_bindings(s.stmt);
        auto& list = m_cache[sql];
        // At most four idle statements are kept per text. More than that exist only while the same
        // SQL runs several times at once, and the surplus is finalized on return.
        if (list.size() < 4)
            list.push_back(std::move(s));
        else
            sqlite3_finalize(s.stmt);
    }

    // Values are matched by position, with SQLite counting from 1 and the list from 0. The
    // expected count is the highest parameter number, so a statement using ?1 twice takes one
    // value. A wrong count throws before anything is bound.
    void bindAll(sqlite3_stmt* st, int count, const QVariantList& params)
    {
        if (params.size() != count)
            throw DbError(ErrorCode::InvalidSql, QStringLiteral("%1 Parameter erwartet, %2 übergeben").arg(count).arg(params.size()));
        for (int i = 0; i < count; ++i)
            bind(st, i + 1, params[i]);
    }

    // Chooses the storage class from the type the variant holds, not from the column. Types not
    // listed go in as their text.
    void bind(sqlite3_stmt* st, int i, const QVariant& v)
    {
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i);
        } else {
            switch (v.typeId()) {
            // Stored as 1 or 0, which SqliteCursor reads back as not equal to zero.
            case QMetaType::Bool: rc = sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::ULongLong: rc = sqlite3_bind_int64(st, i, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(st, i, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
                // gone long before the statement runs.
                rc = sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: rc = bindText(st, i, isoDate(v.toDate())); break;
            case QMetaType::QDateTime: rc = bindText(st, i, isoDateTime(v.toDateTime())); break;
            case QMetaType::QTime: rc = bindText(st, i, isoTime(v.toTime())); break;
            default:
                // The id of a type registered by the program is not a constant the switch could
                // use as a label, so the money type is tested here.
                if (v.typeId() == qMetaTypeId<kh::Currency>()) {
                    const kh::Currency c = v.value<kh::Currency>();
                    // A whole amount goes in as an integer and anything else as a double: 12.00 is
                    // stored as 12, 12.50 as 12.5. The cursor's money readers tell the two apart
                    // by storage class.
                    if (c.raw() % kh::Currency::Scale == 0)
                        rc = sqlite3_bind_int64(st, i, c.raw() / kh::Currency::Scale);
                    else
                        rc = sqlite3_bind_double(st, i, c.toDouble());
                } else {
                    rc = bindText(st, i, v.toString());
                }
            }
        }
        if (rc != SQLITE_OK)
            throwSqlite(m_db, rc);
    }

    static int bindText(sqlite3_stmt* st, int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        return sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    // Prepares the statement without running it and asks SQLite whether it would write to the file
    // directly. The prepared form stays in the cache, so a following run does not parse it again;
    // faulty SQL throws from acquire.
    std::optional<bool> statementWrites(const QString& sql) override
    {
        StmtSlot s = acquire(sql);
        const bool writes = !sqlite3_stmt_readonly(s.stmt);
        release(sql, std::move(s));
        return writes;
    }

    // Only stores the value; step and prepareProgress pick it up. Zero or less means no limit.
    void setTimeLimit(int milliseconds) override { m_limitMs = milliseconds; }

    // Runs before execution and compares the wanted state with the installed one, so SQLite is
    // called only when that changes. The handler is needed for progress callbacks or for a time
    // limit, and without either a statement runs without its cost. It fires about every 2000
    // instructions of SQLite's virtual machine.
    void prepareProgress()
    {
        const bool want = Progress::active() || m_limitMs > 0;
        if (want != m_progressInstalled) {
            sqlite3_progress_handler(m_db, want ? 2000 : 0, want ? &progressFn : nullptr, this);
            m_progressInstalled = want;
            m_timer.start();
        }
    }

    // Called by SQLite in the middle of a statement. A result other than 0 stops it with
    // SQLITE_INTERRUPT, which mapSqliteError turns into Cancelled, so a time limit and a user's
    // abort look the same to the caller.
    static int progressFn(void* self)
    {
        auto* b = static_cast<SqliteBackend*>(self);
        if (b->m_limitMs > 0 && b->m_limitTimer.elapsed() >= b->m_limitMs)
            return 1;
        if (!Progress::active())
            return 0;
        // Reports go out at most every 50 ms however often the handler fires, while the question
        // whether to abort is asked at each call, so a cancel is not held back by the throttle.
        if (b->m_timer.elapsed() >= 50) {
            b->m_timer.restart();
            Progress::report(-1);
        }
        return Progress::shouldAbort() ? 1 : 0;
    }

    // The way exec, query and the prepared transaction statements run, so that the handler is up
    // to date at each step. A statement counts as busy between its first row and its end or reset;
    // later rows therefore keep the running clock, and the time the caller spends between two rows
    // counts against the limit.
    int step(sqlite3_stmt* st)
    {
        prepareProgress();
        // The time limit counts from a statement's first step.
        if (m_limitMs > 0 && !sqlite3_stmt_busy(st))
            m_limitTimer.start();
        return sqlite3_step(st);
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) override;

    // Runs a statement to its end and returns the number of rows it changed directly, without
    // those changed by triggers.
    qint64 exec(const QString& sql, const QVariantList& params) override
    {
        StmtSlot s = acquire(sql);
        try {
            bindAll(s.stmt, s.params, params);
            int rc;
            // Rows the statement may return are passed over; stopping at the first one could leave
            // the work unfinished.
            while ((rc = step(s.stmt)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE)
                throwSqlite(m_db, rc, sql);
        } catch (...) {
            // The exception already holds the message at this point. Releasing earlier would reset
            // the statement before the error had been read.
            release(sql, s);
            throw;
        }
        const qint64 n = sqlite3_changes64(m_db);
        release(sql, s);
        return n;
    }

    // Transaction statements run for every post; they are kept prepared
    // instead of being parsed anew each time.
    static bool isTransactionStatement(const QString& sql)
    {
        if (sql.contains(u';'))
            return false;
        for (const char* start : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT ", "RELEASE SAVEPOINT "})
            if (sql.startsWith(QLatin1StringView(start)))
                return true;
        return false;
    }

    // Unlike exec, it accepts several statements in one text, takes no parameters and returns no
    // count. sqlite3_exec stops at the first failing statement; those before it have already run
    // and stay in effect unless a transaction around them is rolled back.
    void execScript(const QString& sql) override
    {
        if (isTransactionStatement(sql)) {
            StmtSlot s = acquire(sql);
            const int rc = step(s.stmt);
            try {
                if (rc != SQLITE_DONE)
                    throwSqlite(m_db, rc, sql);
            } catch (...) {
                release(sql, s);
                throw;
            }
            release(sql, s);
            return;
        }
        prepareProgress();
        char* err = nullptr;
        int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // The message copy belongs to the caller and is freed at once, since throwSqlite reads
            // the same text from the connection.
            sqlite3_free(err);
            throwSqlite(m_db, rc, sql);
        }
    }

    // Changes only what KH_TRIGGERS_ENABLED() returns; SQLite's own trigger switch is not touched,
    // so a trigger is affected only if its SQL asks the function.
    void setTriggersEnabled(bool on) override { m_triggers = on; }
    // A passive checkpoint moves what it can from the WAL into the main file without waiting for
    // readers or writers, so pages still in use may stay in the WAL.
    void flush() override { sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }
    // Finalizes idle statements only. One that a cursor holds is out of the cache, runs on
    // undisturbed and returns to the cache when the cursor finishes.
    void resetStatements() override
    {
        for (auto& list : m_cache)
            for (auto& s : list) sqlite3_finalize(s.stmt);
        m_cache.clear();
    }
    qint64 processId() override { return qint64(::getpid()); }

    // Upper case of the whole alphabet (the built-in UPPER folds ASCII only).
    static void upperFn(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        // NULL stays NULL as with the built-in function, instead of turning into an empty text.
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        // The text is fetched before its length, because fetching may convert the value and the
        // length must be that of the converted UTF-8.
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const QByteArray u = QString::fromUtf8(p, sqlite3_value_bytes(argv[0])).toUpper().toUtf8();
        sqlite3_result_text64(ctx, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    // Every row written, triggers included; the engine reports neither the
    // rows of a table emptied at once nor those of tables without rowid
    // (both still count among its changed rows).
    static void rowWrittenFn(void* self, int, const char*, const char* table, sqlite3_int64)
    {
        static_cast<SqliteBackend*>(self)->m_rowWrites.count(table);
    }

    // Every rollback of a whole transaction, those the engine makes itself included.
    static void rolledBackFn(void* self) { ++static_cast<SqliteBackend*>(self)->m_engineRollbacks; }

    static void triggersFn(sqlite3_context* ctx, int, sqlite3_value**)
    {
        auto* b = static_cast<SqliteBackend*>(sqlite3_user_data(ctx));
        sqlite3_result_int(ctx, b->m_triggers ? 1 : 0);
    }

    sqlite3* m_db = nullptr;
    // Idle statements by their exact SQL text; two texts that differ in a single blank have
    // separate entries.
    QHash<QString, QList<StmtSlot>> m_cache;
    RowWriteCounts m_rowWrites;
    qint64 m_engineRollbacks = 0;
    bool m_triggers = true;
    // Mirrors whether SQLite currently has the handler, as prepareProgress last set it.
    bool m_progressInstalled = false;
    // Time since the last progress report; the time limit has a clock of its own, so reporting
    // does not restart it.
    QElapsedTimer m_timer;
    int m_limitMs = 0;
    QElapsedTimer m_limitTimer;
};

// Owns one borrowed statement from construction until the last row, an error or destruction,
// whichever comes first. start must run once before rows are fetched. The cursor returns its
// statement through the backend pointer, so the backend has to outlive it.
class SqliteCursor : public Cursor
{
public:
    SqliteCursor(SqliteBackend* b, const QString& sql, StmtSlot s) : m_b(b), m_sql(sql), m_s(std::move(s))
    {
        const int n = sqlite3_column_count(m_s.stmt);
        const int prepared = sqlite3_stmt_status(m_s.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        // The remembered columns hold only if SQLite has not prepared the statement again since,
        // as it does after a change of the schema; the column count is compared as a second
        // condition.
        if (m_s.columns && m_s.columnsPrepared == prepared && int(m_s.columns->size()) == n) {
            m_cols = *m_s.columns;
            return;
        }
        m_cols.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            ColumnMeta& c = m_cols[size_t(i)];
            c.name = QString::fromUtf8(sqlite3_column_name(m_s.stmt, i));
            c.type = typeFromDecl(sqlite3_column_decltype(m_s.stmt, i), &c.size, &c.decimals);
        }
        // Stored before start fills in types from the first row. Expression columns therefore stay
        // Unknown in the cached copy and are judged anew at each run, while the slot carries the
        // declared types back into the cache.
        m_s.columns = std::make_shared<const std::vector<ColumnMeta>>(m_cols);
        m_s.columnsPrepared = prepared;
    }
    ~SqliteCursor() override { finish(); }

    // Clearing the pointer makes a second call do nothing, so the end of the rows, an error and
    // the destructor can all call it without returning the statement twice.
    void finish()
    {
        if (m_s.stmt) {
            m_b->release(m_sql, m_s);
            m_s.stmt = nullptr;
        }
    }

    // Steps once before the caller reads columns(): expression columns get
    // their type from the first row's values. A whole number there says
    // little about the rows after it (a grouped sum is 96 in one group and
    // 96.52 in the next), so such a column is read cell by cell by each
    // value's own storage class instead of being cut to whole numbers.
    void start()
    {
        m_rc = m_b->step(m_s.stmt);
        if (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE) {
            const int rc = m_rc;
            sqlite3* db = m_b->m_db;
            // The message is read before finish resets the statement. The same order is kept in
            // stepRow.
            try { throwSqlite(db, rc, m_sql); } catch (...) { finish(); throw; }
        }
        // The row just reached has not been delivered yet; stepRow sees the mark and hands it out
        // instead of stepping past it.
        m_pending = true;
        m_readTypes.resize(m_cols.size());
        // Two lists from here on: m_cols is what the caller is told, m_readTypes is how cells are
        // read. They differ only for an expression column whose first value is a whole number.
        for (size_t i = 0; i < m_cols.size(); ++i) m_readTypes[i] = m_cols[i].type;
        // Without a first row, expression columns stay Unknown for the caller too.
        if (m_rc == SQLITE_ROW) {
            for (size_t i = 0; i < m_cols.size(); ++i) {
                if (m_cols[i].type != FieldType::Unknown) continue;
                // A NULL in the first row gives no hint, so the column stays Unknown in both lists
                // and each later cell is read by its own storage class.
                switch (sqlite3_column_type(m_s.stmt, int(i))) {
                // The caller is told Integer, yet a later cell of this column may still arrive as
                // a floating-point number or a text.
                case SQLITE_INTEGER: m_cols[i].type = FieldType::Integer; break;   // read type stays Unknown
                // From here the whole column is read as floating point, so a later 96 is delivered
                // as 96.0.
                case SQLITE_FLOAT: m_cols[i].type = m_readTypes[i] = FieldType::Float; break;
                case SQLITE_BLOB: m_cols[i].type = m_readTypes[i] = FieldType::Blob; break;
                case SQLITE_TEXT: m_cols[i].type = m_readTypes[i] = FieldType::String; break;
                default: break;
                }
            }
        }
        // Chosen once per result, after the types are final, so fetchInto does not have to derive
        // the reader for each cell again.
        m_readers.resize(m_cols.size());
        for (size_t i = 0; i < m_cols.size(); ++i) m_readers[i] = readerFor(m_readTypes[i]);
    }

    const std::vector<ColumnMeta>& columns() const override { return m_cols; }

    // Moves to the next row; false at the end, where the statement is finished.
    bool stepRow()
    {
        if (!m_s.stmt) return false;
        if (!m_pending) {
            m_rc = m_b->step(m_s.stmt);
        }
        m_pending = false;
        if (m_rc == SQLITE_DONE) { finish(); return false; }
        if (m_rc != SQLITE_ROW) {
            const int rc = m_rc;
            sqlite3* db = m_b->m_db;
            try { throwSqlite(db, rc, m_sql); } catch (...) { finish(); throw; }
        }
        return true;
    }

    // The caller provides room for at least as many values as columns() has entries. At the end
    // nothing is written to it.
    bool fetch(QVariant* out) override
    {
        if (!stepRow()) return false;
        sqlite3_stmt* st = m_s.stmt;
        for (size_t i = 0; i < m_cols.size(); ++i)
            out[i] = value(st, int(i), m_readTypes[i]);
        return true;
    }

    // Gives the same values as fetch but writes them into cells, without building a variant for
    // the common types. The out array needs one cell per column, and text goes through the store.
    bool fetchInto(RowStore& store, Cell* out) override
    {
        if (!stepRow()) return false;
        sqlite3_stmt* st = m_s.stmt;
        const size_t n = m_readers.size();
        for (size_t i = 0; i < n; ++i) {
            Cell& c = out[i];
            // one look-up of the column's value; the value_ calls on it skip
            // the statement's checks that every column_ call repeats
            sqlite3_value* v = sqlite3_column_value(st, int(i));
            switch (m_readers[i]) {
            case Reader::Text: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                // A null pointer stands for NULL here; an empty text has a valid pointer and
                // length 0, so the two stay distinct.
                if (p)
                    store.setText(c, p, sqlite3_value_bytes(v));
                else
                    RowStore::setNull(c);
                break;
            }
            case Reader::Int:
                // The type has to be asked, since reading NULL as a number gives a plain 0.
                if (sqlite3_value_type(v) == SQLITE_NULL)
                    RowStore::setNull(c);
                else
                    RowStore::setInt(c, sqlite3_value_int64(v));
                break;
            case Reader::Bool:
                // as value(): a text by its first letter, anything else by its whole number
                switch (sqlite3_value_type(v)) {
                case SQLITE_NULL: RowStore::setNull(c); break;
                case SQLITE_TEXT: {
                    // An empty text has its terminating zero as first character and so counts as
                    // false.
                    const char b = reinterpret_cast<const char*>(sqlite3_value_text(v))[0];
                    RowStore::setBool(c, b == 'T' || b == 't' || b == '1' || b == 'Y' || b == 'y' || b == 'J' || b == 'j');
                    break;
                }
                // A fraction is cut first: 2 is true, 0.5 becomes 0 and is false.
                default: RowStore::setBool(c, sqlite3_value_int64(v) != 0);
                }
                break;
            case Reader::Float:
                if (sqlite3_value_type(v) == SQLITE_NULL)
                    RowStore::setNull(c);
                else
                    RowStore::setFloat(c, sqlite3_value_double(v));
                break;
            case Reader::Money:
                // Counterpart of the money branch in bind: integers are whole units,
                // floating-point values carry the fraction, and amounts stored as text are parsed.
                switch (sqlite3_value_type(v)) {
                case SQLITE_NULL: RowStore::setNull(c); break;
                case SQLITE_INTEGER: RowStore::setMoney(c, storedMoneyFromUnits(sqlite3_value_int64(v))); break;
                case SQLITE_FLOAT: RowStore::setMoney(c, storedMoneyFromDouble(sqlite3_value_double(v))); break;
                default:
                    RowStore::setMoney(c, parseMoney(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
                }
                break;
            case Reader::Date: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                if (p)
                    RowStore::setIsoDate(c, p, sqlite3_value_bytes(v));
                else
                    RowStore::setNull(c);
                break;
            }
            // Takes what has no reader of its own, among them times, blobs and the expression
            // columns still read as Unknown.
            case Reader::Other: cell(store, c, st, int(i), m_readTypes[i]); break;
            }
        }
        return true;
    }

    // The same conversions as value(), into a cell. The storage class is
    // asked only where the value cannot tell NULL apart by itself.
    static void cell(RowStore& store, Cell& out, sqlite3_stmt* st, int i, FieldType t)
    {
        switch (t) {
        case FieldType::String:
        case FieldType::Memo: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            if (p)
                store.setText(out, p, sqlite3_column_bytes(st, i));
            else
                RowStore::setNull(out);
            return;
        }
        case FieldType::Integer: {
            const qint64 v = sqlite3_column_int64(st, i);
            // NULL reads as 0, so only a zero needs the second question: a stored 5 is settled by
            // the first call, a 0 may be either.
            if (v == 0 && sqlite3_column_type(st, i) == SQLITE_NULL)
                RowStore::setNull(out);
            else
                RowStore::setInt(out, v);
            return;
        }
        case FieldType::Float: {
            const double v = sqlite3_column_double(st, i);
            if (v == 0 && sqlite3_column_type(st, i) == SQLITE_NULL)
                RowStore::setNull(out);
            else
                RowStore::setFloat(out, v);
            return;
        }
        case FieldType::Date: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            if (p)
                RowStore::setDate(out, parseIsoDate(p, sqlite3_column_bytes(st, i)));
            else
                RowStore::setNull(out);
            return;
        }
        default: break;
        }
        const int storage = sqlite3_column_type(st, i);
        if (storage == SQLITE_NULL) { RowStore::setNull(out); return; }
        switch (t) {
        case FieldType::String:
        case FieldType::Memo: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            store.setText(out, p, sqlite3_column_bytes(st, i));
            return;
        }
        case FieldType::Integer: RowStore::setInt(out, sqlite3_column_int64(st, i)); return;
        case FieldType::Float: RowStore::setFloat(out, sqlite3_column_double(st, i)); return;
        case FieldType::Currency:
            if (storage == SQLITE_INTEGER)
                RowStore::setMoney(out, storedMoneyFromUnits(sqlite3_column_int64(st, i)));
            else if (storage == SQLITE_FLOAT)
                RowStore::setMoney(out, storedMoneyFromDouble(sqlite3_column_double(st, i)));
            else
                RowStore::setMoney(out, parseMoney(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                   sqlite3_column_bytes(st, i)));
            return;
        case FieldType::Date: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            RowStore::setDate(out, parseIsoDate(p, sqlite3_column_bytes(st, i)));
            return;
        }
        case FieldType::Time: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            RowStore::setTime(out, parseIsoTime(p, sqlite3_column_bytes(st, i)));
            return;
        }
        case FieldType::Blob: {
            const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
            store.setBytes(out, p, sqlite3_column_bytes(st, i));
            return;
        }
        // Each value decides for itself, and the next row of the same column may take another
        // branch. Blob and text call this function again with a definite type, so the recursion
        // ends after one level.
        case FieldType::Unknown:
            switch (storage) {
            case SQLITE_INTEGER: RowStore::setInt(out, sqlite3_column_int64(st, i)); return;
            case SQLITE_FLOAT: RowStore::setFloat(out, sqlite3_column_double(st, i)); return;
            case SQLITE_BLOB: cell(store, out, st, i, FieldType::Blob); return;
            default: cell(store, out, st, i, FieldType::String); return;
            }
        default:
            // Types without a cell conversion here, such as DateTime, take the way through a
            // variant.
            store.set(out, value(st, i, t));
        }
    }

    // Turns one cell of the current row into a variant; NULL becomes an invalid one whatever the
    // column type.
    static QVariant value(sqlite3_stmt* st, int i, FieldType t)
    {
        // Asked before the value is read, because a read may convert the value in place and SQLite
        // leaves the type undefined afterwards.
        const int storage = sqlite3_column_type(st, i);
        if (storage == SQLITE_NULL) return QVariant();
        switch (t) {
        case FieldType::String:
        case FieldType::Memo: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
        }
        case FieldType::Integer: return QVariant(qint64(sqlite3_column_int64(st, i)));
        case FieldType::Float: return QVariant(sqlite3_column_double(st, i));
        case FieldType::Boolean: {
            if (storage == SQLITE_TEXT) {
                const char c = reinterpret_cast<const char*>(sqlite3_column_text(st, i))[0];
                return QVariant(c == 'T' || c == 't' || c == '1' || c == 'Y' || c == 'y' || c == 'J' || c == 'j');
            }
            return QVariant(sqlite3_column_int64(st, i) != 0);
        }
        case FieldType::Currency:
            if (storage == SQLITE_INTEGER)
                return QVariant::fromValue(storedMoneyFromUnits(sqlite3_column_int64(st, i)));
            if (storage == SQLITE_FLOAT)
                return QVariant::fromValue(storedMoneyFromDouble(sqlite3_column_double(st, i)));
            return QVariant::fromValue(parseMoney(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                  sqlite3_column_bytes(st, i)));
        case FieldType::Date: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            QDate d = parseIsoDate(p, sqlite3_column_bytes(st, i));
            // A text that is no valid date is delivered like NULL; date-times and times are
            // treated the same way.
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case FieldType::DateTime: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            QDateTime d = parseIsoDateTime(p, sqlite3_column_bytes(st, i));
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case FieldType::Time: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            QTime d = parseIsoTime(p, sqlite3_column_bytes(st, i));
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case FieldType::Blob: {
            const void* p = sqlite3_column_blob(st, i);
            return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i));
        }
        case FieldType::Unknown:
            switch (storage) {
            case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
            case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
            case SQLITE_BLOB: return value(st, i, FieldType::Blob);
            default: return value(st, i, FieldType::String);
            }
        }
        return QVariant();
    }

private:
    // How fetchInto reads a column, chosen once the column types are known.
    enum class Reader : quint8 { Text, Int, Bool, Float, Money, Date, Other };
    // Has to agree with value(): a column must yield the same content through fetch and fetchInto,
    // so a new reader needs its counterpart there.
    static Reader readerFor(FieldType t)
    {
        switch (t) {
        case FieldType::String:
        case FieldType::Memo: return Reader::Text;
        case FieldType::Integer: return Reader::Int;
        case FieldType::Boolean: return Reader::Bool;
        case FieldType::Float: return Reader::Float;
        case FieldType::Currency: return Reader::Money;
        case FieldType::Date: return Reader::Date;
        default: return Reader::Other;
        }
    }

    // Not owned; used for stepping, for error messages and for returning the statement.
    SqliteBackend* m_b;
    QString m_sql;
    StmtSlot m_s;
    std::vector<ColumnMeta> m_cols;
    std::vector<Reader> m_readers;
    // How each column's cells are read: the column's type, except for an
    // expression column that started with a whole number (Unknown: by each
    // value's storage class).
    std::vector<FieldType> m_readTypes;
    // Result of the last step. start leaves it for the first stepRow, which evaluates it without
    // stepping again.
    int m_rc = SQLITE_OK;
    bool m_pending = false;
};

// Defined after the cursor class because it needs the complete type. Until the cursor exists, a
// failure here must return the slot; afterwards the cursor owns it and the local copy is not
// touched again.
std::unique_ptr<Cursor> SqliteBackend::query(const QString& sql, const QVariantList& params)
{
    StmtSlot s = acquire(sql);
    try {
        bindAll(s.stmt, s.params, params);
    } catch (...) {
        release(sql, s);
        throw;
    }
    auto c = std::make_unique<SqliteCursor>(this, sql, s);
    // Errors that appear only at execution surface here and not at the first fetch. If it throws,
    // the cursor has already returned its statement and its destructor finds nothing left to do.
    c->start();
    return c;
}

} // namespace

// The backend comes back closed; open has to succeed before statements can run.
std::unique_ptr<Backend> makeSqliteBackend() { return std::make_unique<SqliteBackend>(); }

} // namespace kh::db::detail
