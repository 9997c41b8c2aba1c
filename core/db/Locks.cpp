/*
 * Counts the holds of one session on tables and records and turns them into engine locks only when
 * a count leaves or reaches zero. Every record hold carries a shared hold on its table, so nobody
 * else can open that table exclusively meanwhile. The base class keeps the counts; FileLocks sets
 * the locks as byte ranges in a file, AdvisoryLocks through PostgreSQL functions. Attempts do not
 * wait but answer false on a conflict, with the counts as before. Locks that must last to the end
 * of a transaction are listed in m_heldToEnd until takeHeldToEnd() hands them out for unlocking.
 */
#include "core/db/Locks.h"

#include "core/db/Backend.h"
#include "core/db/DbError.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace kh::db::detail {

// The mask clears the top two bits, so a key is never negative and stays below 2^62. Because of
// the upper-casing, row keys that differ only in case share one lock.
qint64 LockManager::hash64(const QString& text)
{
    // FNV-1a over the UTF-16 code units of the upper-case text
    quint64 h = 1469598103934665603ULL;
    for (QChar c : text.toUpper()) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return qint64(h & 0x3fffffffffffffffULL);
}

// Takes the table hold first and then the record. A record this session already holds only gets a
// higher count, and each successful call needs its own unlockRecord().
bool LockManager::lockRecord(const QString& table, const QString& rowKey)
{
    const QString t = table.toUpper();
    if (!openTable(t, false))
        return false;
    const qint64 key = hash64(t + QLatin1Char('#') + rowKey);
    int& n = m_records[key];
    if (n == 0 && !setRecordLock(key, true)) {
        // The lookup above created an entry with count 0. It must go, or a later unlockRecord()
        // would find it and count below zero.
        m_records.remove(key);
        closeTable(t, false);
        return false;
    }
    ++n;
    return true;
}

// Like lockRecord(), but runs andThen together with taking the lock. If andThen throws, the table
// hold is given back, the record count stays as it was and the error goes on.
bool LockManager::lockRecordThen(const QString& table, const QString& rowKey, const std::function<void()>& andThen)
{
    const QString t = table.toUpper();
    if (!openTable(t, false))
        return false;
    const qint64 key = hash64(t + QLatin1Char('#') + rowKey);
    const bool held = m_records.value(key) > 0;
    bool locked = false;
    try {
        if (held) {
            andThen();
            locked = true;
        } else {
            locked = setRecordLockThen(key, andThen);
        }
    } catch (...) {
        closeTable(t, false);
        throw;
    }
    if (!locked) {
        closeTable(t, false);
        return false;
    }
    // Looked up afresh rather than through a reference kept from before, which would dangle if
    // andThen had changed the hash.
    ++m_records[key];
    return true;
}

// The plain way: lock, run, and unlock again on an error. AdvisoryLocks overrides it to save a
// round trip.
bool LockManager::setRecordLockThen(qint64 key, const std::function<void()>& andThen)
{
    if (!setRecordLock(key, true))
        return false;
    try {
        andThen();
    } catch (...) {
        setRecordLock(key, false);
        throw;
    }
    return true;
}

void LockManager::unlockRecord(const QString& table, const QString& rowKey)
{
    const QString t = table.toUpper();
    const qint64 key = hash64(t + QLatin1Char('#') + rowKey);
    auto it = m_records.find(key);
    // An unlock without a hold ends here, so it does not take away a table hold that belongs to
    // another record.
    if (it == m_records.end()) return;
    if (--*it == 0) {
        m_records.erase(it);
        setRecordLock(key, false);
    }
    // The table goes last, so it does not become free for exclusive use while the record is still
    // locked.
    closeTable(t, false);
}

bool LockManager::lockRecords(const QList<RecordRef>& records)
{
    // The empty function tells lockRecordsThen() that there is nothing to run.
    return lockRecordsThen(records, {});
}

// Locks all records or none. Table holds and counts are taken per list entry, engine locks once
// per distinct key not yet held. For A1, A1, B2 with B2 already held, three table holds are taken
// but only A1 is asked for; afterwards A1 counts 2 and B2 one more than before.
bool LockManager::lockRecordsThen(const QList<RecordRef>& records, const std::function<void()>& andThen)
{
    QList<QString> opened;
    const auto closeOpened = [&] {
        for (const QString& t : opened)
            closeTable(t, false);
    };
    QList<qint64> keys;
    QList<qint64> fresh;
    for (const RecordRef& r : records) {
        const QString t = r.first.toUpper();
        if (!openTable(t, false)) {
            closeOpened();
            return false;
        }
        opened << t;
        const qint64 key = hash64(t + QLatin1Char('#') + r.second);
        keys << key;
        if (m_records.value(key) == 0 && !fresh.contains(key))
            fresh << key;
    }
    try {
        if (fresh.isEmpty()) {
            // The test is needed because calling an empty std::function throws.
            if (andThen)
                andThen();
        } else if (!(andThen ? setRecordLocksThen(fresh, andThen) : setRecordLocks(fresh))) {
            closeOpened();
            return false;
        }
    } catch (...) {
        closeOpened();
        throw;
    }
    // Counts rise only after everything has succeeded, so the failure paths above have just the
    // table holds to give back.
    for (qint64 key : keys)
        ++m_records[key];
    return true;
}

namespace {

// Takes one hold of each record away: gone gets the keys whose last hold
// went, tables the table of every record that was held.
void countHoldsDown(QHash<qint64, int>& held, const QList<LockManager::RecordRef>& records, QList<qint64>& gone,
                    QList<QString>& tables)
{
    for (const LockManager::RecordRef& r : records) {
        const QString t = r.first.toUpper();
        auto it = held.find(LockManager::hash64(t + QLatin1Char('#') + r.second));
        if (it == held.end())
            continue;
        if (--*it == 0) {
            // The key has to be read before erase() makes the iterator invalid.
            gone << it.key();
            held.erase(it);
        }
        tables << t;
    }
}

} // namespace

void LockManager::unlockRecords(const QList<RecordRef>& records)
{
    QList<qint64> gone;
    QList<QString> tables;
    countHoldsDown(m_records, records, gone, tables);
    if (!gone.isEmpty())
        releaseRecordLocks(gone);
    for (const QString& t : tables)
        closeTable(t, false);
}

// One key after the other. If the third is refused, the second and the first are released again;
// the refused one was never taken.
bool LockManager::setRecordLocks(const QList<qint64>& keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!setRecordLock(keys[i], true)) {
            while (i > 0)
                setRecordLock(keys[--i], false);
            return false;
        }
    }
    return true;
}

bool LockManager::setRecordLocksThen(const QList<qint64>& keys, const std::function<void()>& andThen)
{
    if (!setRecordLocks(keys))
        return false;
    try {
        andThen();
    } catch (...) {
        releaseRecordLocks(keys);
        throw;
    }
    return true;
}

void LockManager::releaseRecordLocks(const QList<qint64>& keys)
{
    for (qint64 key : keys)
        setRecordLock(key, false);
}

// Gives the statement only when this is the last hold, for a caller that sends it along with
// others. The counts do not change here: recordUnlocked() has to follow once the statement has
// run.
QString LockManager::recordUnlockStatement(const QString& table, const QString& rowKey) const
{
    const qint64 key = hash64(table.toUpper() + QLatin1Char('#') + rowKey);
    return m_records.value(key) == 1 ? recordUnlockSql(key) : QString();
}

void LockManager::recordUnlocked(const QString& table, const QString& rowKey)
{
    const QString t = table.toUpper();
    const qint64 key = hash64(t + QLatin1Char('#') + rowKey);
    // Drops the count without asking the engine, whose lock the statement from
    // recordUnlockStatement() has already released.
    if (m_records.remove(key) == 0) return;
    closeTable(t, false);
}

// Gives the holds up while send() carries the unlock statement along with the caller's own work.
// send() is called in any case, with an empty text if no lock is to be released or the engine has
// no statement for it.
void LockManager::unlockRecordsAlong(const QList<RecordRef>& records, const std::function<void(const QString&)>& send)
{
    QList<qint64> gone;
    QList<QString> tables;
    countHoldsDown(m_records, records, gone, tables);
    const auto closeTables = [&] {
        for (const QString& t : tables)
            closeTable(t, false);
    };
    const QString sql = gone.isEmpty() ? QString() : recordsUnlockSql(gone);
    try {
        send(sql);
    } catch (...) {
        // The statement did not run (or not to its end): give the locks up
        // by themselves; a lost connection has given them up already.
        if (!gone.isEmpty()) {
            try {
                releaseRecordLocks(gone);
            } catch (...) {
            }
        }
        // Errors while cleaning up are swallowed so that the one from send() is what the caller
        // sees.
        try {
            closeTables();
        } catch (...) {
        }
        throw;
    }
    // Without a statement to send along, the locks are still held and are released separately.
    if (sql.isEmpty() && !gone.isEmpty())
        releaseRecordLocks(gone);
    closeTables();
}

void LockManager::unlockRecordAtEnd(const QString& table, const QString& rowKey, int level)
{
    // The engine's lock table is finite (PostgreSQL shares it among all
    // sessions): a transaction writing very many rows gives the locks of the
    // rows beyond the first thousand up at once, as a post outside does.
    constexpr size_t MostHeldToEnd = 1000;
    // Level 0 means no transaction is open, so there is no end to wait for.
    if (level <= 0 || m_heldToEnd.size() >= MostHeldToEnd) {
        unlockRecord(table, rowKey);
        return;
    }
    m_heldToEnd.push_back({RecordRef(table, rowKey), level});
}

// Removes and returns the records noted at a level deeper than depth. With levels 1, 2, 2 and
// depth 1 the two of level 2 come out, and depth 0 empties the list. The locks are still held:
// unlocking them is up to the caller.
QList<LockManager::RecordRef> LockManager::takeHeldToEnd(int depth)
{
    QList<RecordRef> out;
    for (auto it = m_heldToEnd.begin(); it != m_heldToEnd.end();) {
        if (it->level > depth) {
            out << it->record;
            it = m_heldToEnd.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// Lifts deeper entries to depth and leaves the others: levels 1 and 3 with depth 2 become 1 and 2.
// A later takeHeldToEnd(2) then passes over them, and takeHeldToEnd(1) returns the second.
void LockManager::moveHeldToEnd(int depth)
{
    for (HeldToEnd& h : m_heldToEnd)
        h.level = std::min(h.level, depth);
}

QString LockManager::recordsUnlockSql(const QList<qint64>& keys) const
{
    QStringList parts;
    for (qint64 k : keys) {
        const QString s = recordUnlockSql(k);
        // One key without a statement makes the whole result empty, so the caller releases all of
        // them another way instead of only some.
        if (s.isEmpty())
            return {};
        parts << s;
    }
    return parts.join(QStringLiteral("; "));
}

// Works out the counts as they would be and asks the engine only if the mode changes; exclusive
// outranks shared. From one shared hold, an exclusive request goes from Shared to Exclusive, and a
// refusal leaves the stored count untouched.
bool LockManager::openTable(const QString& table, bool exclusive)
{
    const QString t = table.toUpper();
    TableCount c = m_tables.value(t);
    TableCount next = c;
    (exclusive ? next.exclusive : next.shared) += 1;
    const Mode before = c.exclusive ? Mode::Exclusive : c.shared ? Mode::Shared : Mode::None;
    const Mode after = next.exclusive ? Mode::Exclusive : Mode::Shared;
    if (before != after && !setTableMode(t, after))
        return false;
    m_tables[t] = next;
    return true;
}

void LockManager::closeTable(const QString& table, bool exclusive)
{
    const QString t = table.toUpper();
    auto it = m_tables.find(t);
    if (it == m_tables.end()) return;
    TableCount c = *it;
    int& n = exclusive ? c.exclusive : c.shared;
    // A surplus close is ignored, so counts never fall below zero.
    if (n == 0) return;
    --n;
    // The count is already lowered, so the mode before is rebuilt by adding the one back. Closing
    // the exclusive hold of a table that is also held shared goes from Exclusive to Shared, not to
    // None.
    const Mode before = (exclusive ? c.exclusive + 1 : c.exclusive) ? Mode::Exclusive : Mode::Shared;
    const Mode after = c.exclusive ? Mode::Exclusive : c.shared ? Mode::Shared : Mode::None;
    if (before != after)
        setTableMode(t, after);
    if (c.shared == 0 && c.exclusive == 0)
        m_tables.erase(it);
    else
        *it = c;
}

namespace {

// Key regions in the lock file: tables, records, sessions.
constexpr qint64 TableBase = 0;
constexpr qint64 RecordBase = qint64(1) << 60;
constexpr qint64 SessionBase = qint64(1) << 61;
// Keeps 60 bits of a key, so the regions cannot overlap: tables lie below 2^60, records from there
// to 2^61, sessions from 2^61 on. The bytes need not exist, as a file can be locked beyond its
// end.
constexpr qint64 RegionMask = (qint64(1) << 60) - 1;

// Uses open file description locks. They belong to this descriptor, not to the process, so two
// FileLocks in one process exclude each other like two programs do. The kernel drops them when the
// descriptor is closed, also after a crash.
class FileLocks : public LockManager
{
public:
    explicit FileLocks(const QString& path)
    {
        // Read and write access are both needed, for shared and for exclusive locks. O_CLOEXEC
        // keeps the descriptor out of started programs, which would otherwise keep the locks
        // alive.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw DbError(ErrorCode::ServerAccess, QStringLiteral("Sperrdatei kann nicht geöffnet werden: %1").arg(path));
    }
    ~FileLocks() override
    {
        if (m_fd >= 0) ::close(m_fd);
    }

    bool lockAt(qint64 offset, short type)
    {
        // Zeroing also sets l_pid, which has to be 0 for this kind of lock.
        struct flock fl = {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(offset);
        fl.l_len = 1;
        // Does not wait. A lock this descriptor already has on the byte is converted in place, so
        // going from shared to exclusive leaves no gap, and a refusal keeps the old lock.
        return ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
    }

    // Asks whether a write lock would be possible here. That conflicts with shared and exclusive
    // locks alike, while those of this descriptor do not count.
    bool heldByOthers(qint64 offset)
    {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(offset);
        fl.l_len = 1;
        if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0) return false;
        return fl.l_type != F_UNLCK;
    }

    static qint64 tableOffset(const QString& t) { return TableBase + (hash64(t) & RegionMask); }

    bool setTableMode(const QString& table, Mode mode) override
    {
        const short type = mode == Mode::Exclusive ? F_WRLCK : mode == Mode::Shared ? F_RDLCK : F_UNLCK;
        return lockAt(tableOffset(table), type);
    }
    bool setRecordLock(qint64 key, bool on) override
    {
        return lockAt(RecordBase + (key & RegionMask), on ? F_WRLCK : F_UNLCK);
    }
    bool tableOpenByOthers(const QString& table) override { return heldByOthers(tableOffset(table.toUpper())); }
    bool sessionAlive(qint64 sessionId, qint64) override { return heldByOthers(SessionBase + (sessionId & RegionMask)); }
    // The session keeps this byte locked as its sign of life; sessionAlive() of another session
    // finds it until the descriptor is closed.
    void registerSession(qint64 sessionId) override { lockAt(SessionBase + (sessionId & RegionMask), F_WRLCK); }
    void releaseAll() override
    {
        struct flock fl = {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        // Length 0 reaches to the end of the offset range, so one call frees all three regions.
        fl.l_len = 0;
        ::fcntl(m_fd, F_OFD_SETLK, &fl);
        m_tables.clear();
        m_records.clear();
        m_heldToEnd.clear();
    }

private:
    int m_fd = -1;
};

// Advisory locks: tables use the two-key form (class 'KH', table hash),
// records the one-key form.
class AdvisoryLocks : public LockManager
{
public:
    explicit AdvisoryLocks(Backend& b) : m_b(b) {}

    // 31 bits, so that the hash fits a positive int4.
    static qint64 tableKey(const QString& t) { return hash64(t) & 0x7fffffff; }
    static constexpr int TableClass = 0x4b48;

    // A missing row counts as false, like a refusal; an error from the query goes on to the
    // caller.
    bool ask(const QString& sql, const QVariantList& params)
    {
        auto c = m_b.query(sql, params);
        QVariant v;
        return c->fetch(&v) && v.toBool();
    }

    bool setTableMode(const QString& table, Mode mode) override
    {
        const QVariantList k{TableClass, tableKey(table)};
        const Mode cur = m_mode.value(table, Mode::None);
        // PostgreSQL stacks advisory locks, and one taken twice has to be released twice. This
        // return keeps it at one lock per table and mode.
        if (cur == mode) return true;
        // Take the new lock before giving up the old one, so there is no gap.
        if (mode == Mode::Exclusive) {
            if (!ask(QStringLiteral("SELECT pg_try_advisory_lock(?::int4, ?::int4)"), k)) return false;
        } else if (mode == Mode::Shared) {
            if (!ask(QStringLiteral("SELECT pg_try_advisory_lock_shared(?::int4, ?::int4)"), k)) return false;
        }
        if (cur == Mode::Exclusive)
            ask(QStringLiteral("SELECT pg_advisory_unlock(?::int4, ?::int4)"), k);
        else if (cur == Mode::Shared)
            ask(QStringLiteral("SELECT pg_advisory_unlock_shared(?::int4, ?::int4)"), k);
        if (mode == Mode::None) m_mode.remove(table); else m_mode[table] = mode;
        return true;
    }

    bool setRecordLock(qint64 key, bool on) override
    {
        // Only taking a lock can fail; a release counts as done whatever the server answers.
        return ask(on ? QStringLiteral("SELECT pg_try_advisory_lock(?::int8)")
                      : QStringLiteral("SELECT pg_advisory_unlock(?::int8)"), {key}) || !on;
    }

    // The lock goes ahead of andThen's first statement in one round trip.
    bool setRecordLockThen(qint64 key, const std::function<void()>& andThen) override
    {
        return askAheadThen(QStringLiteral("SELECT pg_try_advisory_lock(?::int8)"), {key}, andThen,
                            [&] { setRecordLock(key, false); });
    }

    // Takes every key of the array or, undoing what it took, none; answers whether it took them.
    static QString takeAllSql()
    {
        // MATERIALIZED makes each step run once, and undone is named in the last FROM because
        // PostgreSQL skips a SELECT step nobody reads. As a count it gives exactly one row, so the
        // answer is not lost in the join. For keys 7, 8, 9 with 8 refused, all_granted is false, 7
        // and 9 are unlocked and the answer is false.
        return QStringLiteral(
            "WITH asked AS MATERIALIZED (SELECT k, pg_try_advisory_lock(k) AS granted FROM unnest(?::int8[]) AS k),"
            " outcome AS MATERIALIZED (SELECT bool_and(granted) AS all_granted FROM asked),"
            " undone AS MATERIALIZED (SELECT count(pg_advisory_unlock(a.k)) FROM asked a, outcome o"
            " WHERE a.granted AND NOT o.all_granted)"
            " SELECT o.all_granted FROM outcome o, undone");
    }

    // Writes an array literal such as {7,8} for the cast to int8[].
    static QString keyArray(const QList<qint64>& keys)
    {
        QStringList texts;
        for (qint64 k : keys)
            texts << QString::number(k);
        return u'{' + texts.join(u',') + u'}';
    }

    // All in one statement: when one is refused, those granted are given up
    // again before the answer comes back.
    bool setRecordLocks(const QList<qint64>& keys) override
    {
        if (keys.size() == 1)
            return setRecordLock(keys.first(), true);
        return ask(takeAllSql(), {keyArray(keys)});
    }

    // The locks go ahead of andThen's first statement in one round trip.
    bool setRecordLocksThen(const QList<qint64>& keys, const std::function<void()>& andThen) override
    {
        if (keys.size() == 1)
            return setRecordLockThen(keys.first(), andThen);
        return askAheadThen(takeAllSql(), {keyArray(keys)}, andThen, [&] { releaseRecordLocks(keys); });
    }

    // Sends the lock statement sql ahead, runs andThen (its first statement
    // goes in the same round trip) and answers whether the locks were granted;
    // when andThen throws, granted locks are given up by undo and the error goes on.
    bool askAheadThen(const QString& sql, const QVariantList& params, const std::function<void()>& andThen,
                      const std::function<void()>& undo)
    {
        // The answer is fetched only after andThen. Unlike in the base version, andThen has
        // therefore already run when a refusal comes to light.
        m_b.sendAhead(sql, params);
        std::exception_ptr failure;
        try {
            andThen();
        } catch (...) {
            // The error is held back because the lock answer must still be read, to learn whether
            // there is a lock to undo.
            failure = std::current_exception();
        }
        bool granted = false;
        try {
            if (auto c = m_b.takeAhead()) {
                QVariant v;
                granted = c->fetch(&v) && v.toBool();
            }
        } catch (...) {
            // If andThen has failed too, its error comes first and this one is dropped.
            if (!failure) throw;
        }
        if (failure) {
            if (granted) undo();
            std::rethrow_exception(failure);
        }
        return granted;
    }

    void releaseRecordLocks(const QList<qint64>& keys) override
    {
        if (keys.size() == 1) {
            setRecordLock(keys.first(), false);
            return;
        }
        // The count folds all keys into one row, and the comparison makes it the boolean ask()
        // expects.
        ask(QStringLiteral("SELECT count(pg_advisory_unlock(k)) >= 0 FROM unnest(?::int8[]) AS k"), {keyArray(keys)});
    }

    QString recordUnlockSql(qint64 key) const override
    {
        // The key stands in the text as a number because the statement is handed out as a plain
        // string without parameters.
        return QStringLiteral("SELECT pg_advisory_unlock(%1::int8)").arg(key);
    }
    QString recordsUnlockSql(const QList<qint64>& keys) const override
    {
        if (keys.size() == 1)
            return recordUnlockSql(keys.first());
        return QStringLiteral("SELECT count(pg_advisory_unlock(k)) FROM unnest('%1'::int8[]) AS k").arg(keyArray(keys));
    }

    bool tableOpenByOthers(const QString& table) override
    {
        // pg_locks shows the first key as classid and the second as objid; objsubid 2 marks the
        // two-key form and keeps record locks out. Own locks are excluded by the pid.
        return ask(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted"
                                  " AND classid = ?::int4::oid AND objid = ?::int8::oid AND objsubid = 2"
                                  " AND pid <> pg_backend_pid())"),
                   {TableClass, tableKey(table.toUpper())});
    }

    bool sessionAlive(qint64, qint64 processId) override
    {
        // Goes by the server process, which lives as long as its connection; that is why
        // registerSession() has nothing to do here.
        return ask(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE pid = ?::int4)"), {processId});
    }
    void registerSession(qint64) override {}
    void releaseAll() override
    {
        if (m_b.isOpen()) {
            // The function returns void, and IS NULL turns that into a boolean. An error is
            // ignored because the server frees these locks itself when the session ends.
            try { ask(QStringLiteral("SELECT pg_advisory_unlock_all() IS NULL"), {}); } catch (const DbError&) {}
        }
        m_mode.clear();
        m_tables.clear();
        m_records.clear();
        m_heldToEnd.clear();
        m_heldToEnd.clear();
    }

private:
    // Only a reference: the backend must outlive this object.
    Backend& m_b;
    // The mode the server currently holds for each table; setTableMode() needs it to know which
    // old lock to release.
    QHash<QString, Mode> m_mode;
};

} // namespace

std::unique_ptr<LockManager> makeFileLocks(const QString& lockFile) { return std::make_unique<FileLocks>(lockFile); }
std::unique_ptr<LockManager> makeAdvisoryLocks(Backend& backend) { return std::make_unique<AdvisoryLocks>(backend); }

} // namespace kh::db::detail
