#pragma once
// Inside the layer: record and table locks that all programs on all
// computers respect. PostgreSQL: session advisory locks. SQLite: open-file-
// description locks on a companion file next to the database, released by
// the system when a program ends.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kh::db::detail {

class Backend;

class LockManager
{
public:
    virtual ~LockManager() = default;
    // Fails fast (false) when another connection holds a conflicting lock.
    bool lockRecord(const QString& table, const QString& rowKey);
    // As lockRecord, and runs andThen once the lock is asked for: engines
    // that can send a statement of andThen in the same round trip as the
    // lock do so, the statement then runs after the lock was taken or
    // refused. False: refused (what andThen read is not to be used). When
    // andThen throws, the lock is not held.
    bool lockRecordThen(const QString& table, const QString& rowKey, const std::function<void()>& andThen);
    void unlockRecord(const QString& table, const QString& rowKey);
    // Several records (table, row key) at once, all or none: false, with none
    // of them taken, when another connection holds one. Engines that can take
    // them in one round trip do so, and give them up together the same way.
    using RecordRef = QPair<QString, QString>;
    bool lockRecords(const QList<RecordRef>& records);
    // As lockRecords, and runs andThen once the locks are asked for, as
    // lockRecordThen does for one record: false, none taken, when refused
    // (what andThen read is not to be used); when andThen throws, none is held.
    bool lockRecordsThen(const QList<RecordRef>& records, const std::function<void()>& andThen);
    void unlockRecords(const QList<RecordRef>& records);
    // The statement that gives up a record lock when it is sent along with
    // another (PostgreSQL: with the COMMIT of a post); empty when the lock is
    // not given up by a statement or is held more than once here. The lock
    // counts as held until recordUnlocked says the statement ran.
    QString recordUnlockStatement(const QString& table, const QString& rowKey) const;
    void recordUnlocked(const QString& table, const QString& rowKey);
    // Gives up one hold of each record (a record may be named more than
    // once). The locks this ends go along with the caller's statement where
    // the engine gives them up by a statement: send gets that statement (or
    // an empty text) and runs it behind its own in one round trip. When send
    // throws, the locks are given up on their own and the error goes on.
    void unlockRecordsAlong(const QList<RecordRef>& records, const std::function<void(const QString&)>& send);
    // One hold of a record lock that a write inside a transaction needs until
    // the write is committed: handed over at transaction depth level (0:
    // none open, given up at once), it ends with the outermost commit or with
    // the rollback of that level. Until then nobody else can lock the row and
    // read it as it was before the write.
    void unlockRecordAtEnd(const QString& table, const QString& rowKey, int level);
    // The holds handed over deeper than depth, taken out of the list (their
    // levels end); moveHeldToEnd: those deeper than depth now end with it.
    QList<RecordRef> takeHeldToEnd(int depth);
    void moveHeldToEnd(int depth);
    bool hasHeldToEnd() const { return !m_heldToEnd.empty(); }
    // A table open for work (shared) or exclusively.
    bool openTable(const QString& table, bool exclusive);
    void closeTable(const QString& table, bool exclusive);
    virtual bool tableOpenByOthers(const QString& table) = 0;
    virtual bool sessionAlive(qint64 sessionId, qint64 processId) = 0;
    virtual void registerSession(qint64 sessionId) = 0;
    virtual void releaseAll() = 0;

    static qint64 hash64(const QString& text);

protected:
    enum class Mode { None, Shared, Exclusive };
    // Moves the lock of a key to mode; false when another holder conflicts.
    virtual bool setTableMode(const QString& table, Mode mode) = 0;
    virtual bool setRecordLock(qint64 key, bool on) = 0;
    virtual bool setRecordLockThen(qint64 key, const std::function<void()>& andThen);
    // Takes every one of keys (distinct, none held here), all or none; gives
    // them up. By default one by one.
    virtual bool setRecordLocks(const QList<qint64>& keys);
    // setRecordLocks, then andThen (by default after the locks were taken).
    virtual bool setRecordLocksThen(const QList<qint64>& keys, const std::function<void()>& andThen);
    virtual void releaseRecordLocks(const QList<qint64>& keys);
    virtual QString recordUnlockSql(qint64) const { return {}; }
    // One statement giving up all of keys; by default the single statements in turn.
    virtual QString recordsUnlockSql(const QList<qint64>& keys) const;

    struct TableCount { int shared = 0; int exclusive = 0; };
    QHash<QString, TableCount> m_tables;
    QHash<qint64, int> m_records;
    struct HeldToEnd
    {
        RecordRef record;
        int level = 0;
    };
    std::vector<HeldToEnd> m_heldToEnd;
};

std::unique_ptr<LockManager> makeFileLocks(const QString& lockFile);
std::unique_ptr<LockManager> makeAdvisoryLocks(Backend& backend);

} // namespace kh::db::detail
