#pragma once
// One connection to a tenant database, on SQLite (one file, embedded) or on a
// PostgreSQL server. Every dataset, plain statement and stored-procedure call
// of a program goes through its connection.

#include "core/db/DbTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kh::db {

class Catalogue;
class DataSet;
class Dialect;
class Rows;
namespace detail { class Backend; class Cursor; class LockManager; struct ConnectionPrivate; }

struct ConnectionParams
{
    Engine engine = Engine::SQLite;
    // SQLite: path of the database file; PostgreSQL: libpq connection string.
    QString database;
    // Shown in the connected-users list of other programs.
    QString applicationName;
    QString userName;
    // SQLite: how long a writer waits for another writer before giving up.
    int busyTimeoutMs = 30000;
    // SQLite: make the database file when it is missing. Only the creation of
    // a tenant does; every other open of a missing file fails.
    bool create = false;

    // The database of a tenant: server type 1 is the local file KISTENHOF.ADD in
    // the data directory; types 2 and 3 are a server, the stored data path being
    // its connection string.
    static ConnectionParams forTenant(int serverType, const QString& dataPath);
};

// Names of the dictionary properties the programs read and write.
namespace DictionaryProperty {
inline const QString VersionMajor = QStringLiteral("VERSION_MAJOR");
inline const QString VersionMinor = QStringLiteral("VERSION_MINOR");
inline const QString SystemAccount = QStringLiteral("SYSTEM_ACCOUNT");
} // namespace DictionaryProperty

struct ConnectedUser
{
    QString userName;       // program user
    QString address;        // computer name or network address
    QString osUserName;
    QString applicationId;  // program name
    qint64 sessionId = 0;
};

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects (closing a previous connection first) and runs AfterConnect.
    // Creates the layer's own small tables when the database has none yet.
    void open(const ConnectionParams& params);
    // Runs BeforeDisconnect, cancels pending edits and closes every dataset of
    // the connection, disconnects and runs AfterDisconnect. Does nothing when closed.
    void close();
    bool isOpen() const;
    Engine engine() const;
    const ConnectionParams& params() const;
    const Dialect& dialect() const;

    std::function<void(Connection&)> AfterConnect;
    std::function<void(Connection&)> BeforeDisconnect;
    std::function<void(Connection&)> AfterDisconnect;

    // Plain statements. Parameters are positional ("?") with a QVariantList or
    // named (":NAME") with a QVariantMap (names without the colon, any case).
    // Values are always bound, never pasted into the text.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    qint64 exec(const QString& sql, const QVariantMap& params);
    Rows select(const QString& sql, const QVariantList& params = {});
    Rows select(const QString& sql, const QVariantMap& params);
    // First column of the first row, null when there is no row.
    QVariant selectValue(const QString& sql, const QVariantList& params = {});
    // Several statements without parameters in one go (DDL scripts).
    void execScript(const QString& sql);

    // Transactions; nested calls use savepoints. Prefer the Transaction guard.
    // immediate: on SQLite take the write lock at once (BEGIN IMMEDIATE), so a
    // read-modify-write can never fail half way with "database is locked".
    void begin(bool immediate = true);
    void commit();
    // Commits the outermost transaction and runs a statement without
    // parameters right after it in the same round trip; the statement does
    // not run when the commit fails.
    void commitThen(const QString& sql);
    void rollback();
    int transactionDepth() const;
    // A mark that stays equal while nothing in the database changes: no
    // commit of another connection, no row written and nothing rolled back
    // by this one. Empty where the engine cannot tell (then assume change).
    struct ChangeStamp
    {
        qint64 version = 0;
        qint64 changes = 0;
        qint64 rollbacks = 0;
        bool operator==(const ChangeStamp&) const = default;
    };
    std::optional<ChangeStamp> changeStamp();
    // A mark that stays equal while no row of one table changes: no commit
    // of another connection, no row of the table written by this one
    // (triggers included), no rollback, no statement failed half way and no
    // table emptied at once or changed in its structure. Empty where the
    // engine cannot tell (then assume change).
    struct TableStamp
    {
        qint64 version = 0;
        qint64 tableRows = 0;
        qint64 unreported = 0;
        qint64 engineRollbacks = 0;
        qint64 rollbacks = 0;
        qint64 failures = 0;
        qint64 structure = 0;
        bool operator==(const TableStamp&) const = default;
        // The stamp after one more row of the table was written and nothing else changed.
        TableStamp afterOneRow() const
        {
            TableStamp s = *this;
            ++s.tableRows;
            return s;
        }
    };
    std::optional<TableStamp> tableStamp(const QString& table);
    bool inTransaction() const { return transactionDepth() > 0; }
    // Moves with every statement of this connection that may write (any but
    // a SELECT) and with every rollback; asks nothing of the server. Equal
    // twice: this connection changed nothing in between. (A SELECT calling
    // a function that writes is not told apart.)
    qint64 writeCount() const;
    // How many transactions and savepoints this connection rolled back so far
    // (by rollback or by a ROLLBACK statement it was given).
    qint64 rollbackCount() const;

    // Dictionary properties, kept in one small table of the layer.
    QString dictionaryProperty(const QString& name, const QString& defaultValue = {});
    void setDictionaryProperty(const QString& name, const QString& value);
    int versionMajor();   // 0 when not set
    int versionMinor();

    // Switches the database's triggers off or on for this connection only.
    // PostgreSQL: session_replication_role; SQLite: triggers are written with
    // "WHEN KH_TRIGGERS_ENABLED()", which this switch answers.
    void setTriggersEnabled(bool enabled);
    bool triggersEnabled() const;

    // Writes outstanding data through to disk so that other programs see it at
    // once (a no-op on PostgreSQL, a WAL checkpoint on SQLite).
    void flush();

    Catalogue catalogue();
    std::vector<ConnectedUser> connectedUsers();
    qint64 sessionId() const;

    // Statements of this connection stop after this long (milliseconds; 0:
    // no limit) with a Cancelled error; the engine sees to it.
    void setTimeLimit(int milliseconds);

    // Datasets attached to this connection (they register themselves).
    const std::vector<DataSet*>& dataSets() const;
    // Cancels pending edits and closes every open dataset.
    void closeAllDataSets();

    // Drops cached table layouts; run after DDL that another program made.
    // (DDL through exec/execScript invalidates the cache by itself.)
    void invalidateMetadata();

    // --- used by the layer itself -------------------------------------------
    detail::Backend& backend();
    detail::LockManager& locks();
    std::unique_ptr<detail::Cursor> openCursor(const QString& sql, const QVariantList& params);
    std::unique_ptr<detail::Cursor> openCursor(const QString& sql, const QVariantMap& params);
    // The same for the rows a dataset reads and keeps (see Backend::queryRows).
    std::unique_ptr<detail::Cursor> openRowsCursor(const QString& sql, const QVariantList& params,
                                                   Planning planning = Planning::Reused);
    std::unique_ptr<detail::Cursor> openRowsCursor(const QString& sql, const QVariantMap& params,
                                                   Planning planning = Planning::Reused);
    // SQLite: an unfinished statement keeps the connection on the snapshot it
    // started with, so it would not see what other programs commit. Before
    // another statement runs, the datasets read their open statements to the end.
    void finishOpenReads();
    void attach(DataSet* ds);
    void detach(DataSet* ds);
    // Column layout of a table, cached until invalidateMetadata().
    const std::vector<struct ColumnInfo>& tableColumns(const QString& table);
    // Triggers and unique keys of a table, cached the same way: every dataset
    // that opens the table again finds them here instead of in the catalogue.
    const struct TableKeyInfo& tableKeyInfo(const QString& table);
    // The indexes of a table (Catalogue::indexes), cached the same way: a
    // table ordered by an index name looks its columns up at every read.
    const std::vector<struct IndexInfo>& tableIndexes(const QString& table);

private:
    friend Rows selectAhead(Connection&, const QString&, const QVariantList&, const std::function<void()>&);
    std::unique_ptr<detail::ConnectionPrivate> d;
};

// Rolls back on destruction unless committed.
class Transaction
{
public:
    explicit Transaction(Connection& conn, bool immediate = true);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // See Connection::commitThen; a plain commit inside another transaction.
    void commitThen(const QString& sql);
    void rollback();

private:
    Connection& m_conn;
    bool m_done = false;
};

// Forward-only result of a plain SELECT.
class Rows
{
public:
    Rows();
    explicit Rows(std::unique_ptr<detail::Cursor> cursor);
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();

    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    FieldType columnType(int column) const;
    int indexOf(const QString& name) const;   // -1 when missing; case-insensitive
    QVariant value(int column) const;
    QVariant value(const QString& name) const; // throws DbError when the column is missing

private:
    friend class MemTable;   // reads the rows straight into its cells
    std::unique_ptr<detail::Cursor> m_cursor;
    std::vector<QVariant> m_row;
    QStringList m_names;
    std::vector<FieldType> m_types;
};

} // namespace kh::db
