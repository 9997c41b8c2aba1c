/*
 * Collects what the monitor shows about a database: type and settings, activity figures, connected
 * users and open tables. A path is set first, then setIsConnected(true) builds a Session, which
 * holds either a local SQLite connection or a PostgreSQL reading connection; later calls branch on
 * which of the two is there. Users and tables are brought together by the connection's id, which
 * peers() lists and heldTables() uses as its key. Results are kept in members, and the two list
 * methods return references to lists that their next call refills. Engine errors raised inside
 * checked leave as AdsMgmtError.
 */
#include "maintenance/khadsmgmt/rules/AdsMgmt.h"

#include "core/db/Connection.h"
#include "core/db/Locks.h"
#include "core/db/ReadingConnection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <vector>

namespace kh::adsmgmt {

namespace {

// The layer marks an open table with a two-key advisory lock: this class
// and the table's key.
constexpr int kTableMarkClass = 0x4b48;

// Has to give the same key as the code that sets the mark, or the table is not recognised. Upper
// case makes the spelling irrelevant. The mask keeps the low 31 bits, so the key fits a
// non-negative int4, as the two-key lock needs, and reads the same when it comes back from
// pg_locks as an unsigned oid: low bits 0xffffffff become 2147483647, not -1.
qint64 tableMarkKey(const QString& table)
{
    return db::detail::LockManager::hash64(table.toUpper()) & 0x7fffffff;
}

// Every failing call ends in one error with the engine's own text.
template <class F>
auto checked(F&& f)
{
    try {
        return f();
    } catch (const AdsMgmtError&) {
        // Lets an error that already has its final text through unchanged, such as the one for a
        // directory without a database.
        throw;
    } catch (const std::exception& e) {
        throw AdsMgmtError(e.what());
    }
}

// Goes through text because settings arrive as text and counts as numbers. Null, non-numeric text
// and values beyond the range of int all give 0.
int toInt(const QVariant& v)
{
    return v.toString().trimmed().toInt();
}

// A connection of another program.
struct Peer
{
    qint64 id = 0;     // server process, or the layer's session
    QString user;      // the program user, else the role
    QString role;
    QString address;
};

// Process ids are used again over time, so dd_sessions can hold several rows for one pid; the
// lateral join takes the newest. It is tied to the current database because dd_sessions describes
// that one alone: connections to other databases keep their role name. A blank user name also
// falls back to the role, and a connection without a network address gives an empty string. The
// monitor's own connection is left out.
const char* const kPeersWithSessions =
    "SELECT a.pid, COALESCE(a.usename, ''), COALESCE(host(a.client_addr), ''),"
    " COALESCE(NULLIF(btrim(s.username), ''), a.usename, '')"
    " FROM pg_stat_activity a"
    " LEFT JOIN LATERAL (SELECT d.username FROM dd_sessions d WHERE d.processid = a.pid"
    "   ORDER BY d.started DESC LIMIT 1) s ON a.datname = current_database()"
    " WHERE a.backend_type = 'client backend' AND a.pid <> pg_backend_pid()"
    " ORDER BY a.backend_start, a.pid";

// Used when dd_sessions is missing, since a statement that names a missing table fails as a whole.
// It must return the same four columns in the same order, with the role in place of the user.
const char* const kPeersWithoutSessions =
    "SELECT a.pid, COALESCE(a.usename, ''), COALESCE(host(a.client_addr), ''), COALESCE(a.usename, '')"
    " FROM pg_stat_activity a"
    " WHERE a.backend_type = 'client backend' AND a.pid <> pg_backend_pid()"
    " ORDER BY a.backend_start, a.pid";

// Per server process: the table marks it holds (key) and the tables of this
// database it holds locks on (name).
const char* const kHeldTables =
    "SELECT l.pid, l.objid::bigint, NULL::text FROM pg_locks l"
    " WHERE l.locktype = 'advisory' AND l.granted AND l.classid = ?::int4::oid AND l.objsubid = 2"
    "   AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
    " UNION ALL"
    " SELECT l.pid, 0, upper(c.relname::text) FROM pg_locks l"
    " JOIN pg_class c ON c.oid = l.relation JOIN pg_namespace n ON n.oid = c.relnamespace"
    " WHERE l.locktype = 'relation' AND l.granted AND c.relkind IN ('r', 'p')"
    "   AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
    "   AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND l.pid <> pg_backend_pid()";

// In use and waiting, without the monitor's own locks.
const char* const kActivity =
    "WITH l AS (SELECT l.pid, l.locktype, l.granted, l.classid, l.objsubid, l.relation, c.relkind"
    "   FROM pg_locks l LEFT JOIN pg_class c ON l.locktype = 'relation' AND c.oid = l.relation"
    "   WHERE l.pid IS DISTINCT FROM pg_backend_pid() AND (l.locktype NOT IN ('relation', 'advisory')"
    "     OR l.database = (SELECT oid FROM pg_database WHERE datname = current_database())))"
    " SELECT"
    " (SELECT count(*) FROM pg_stat_activity WHERE backend_type IS DISTINCT FROM 'client backend'),"
    " count(*) FILTER (WHERE locktype = 'advisory' AND objsubid = 2 AND classid = ?::int4::oid AND granted),"
    " count(*) FILTER (WHERE locktype = 'advisory' AND objsubid = 2 AND classid = ?::int4::oid AND NOT granted),"
    " count(DISTINCT ARRAY[pid::bigint, relation::bigint]) FILTER (WHERE relkind IN ('r', 'p') AND granted),"
    " count(*) FILTER (WHERE relkind IN ('r', 'p') AND NOT granted),"
    " count(DISTINCT ARRAY[pid::bigint, relation::bigint]) FILTER (WHERE relkind = 'i' AND granted),"
    " count(*) FILTER (WHERE relkind = 'i' AND NOT granted),"
    " count(*) FILTER (WHERE locktype = 'advisory' AND objsubid = 1 AND granted),"
    " count(*) FILTER (WHERE NOT granted AND (locktype IN ('tuple', 'transactionid')"
    "   OR (locktype = 'advisory' AND objsubid = 1)))"
    " FROM l";

} // namespace

// RefreshServerInfo sets 3 for SQLite and 6 for PostgreSQL. Without a connection the type is 0,
// but the name is then cleared and this function is not asked.
QString serverTypeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("NetWare 3/4");
    case 2: return QStringLiteral("Win NT/2000/XP");
    case 3: return QStringLiteral("Local");
    case 4: return QStringLiteral("Win 95/98");
    case 5: return QStringLiteral("NetWare 5");
    case 6: return QStringLiteral("Linux");
    default: return QStringLiteral("unknown");
    }
}

// After construction exactly one of server and local is set, and the methods test local to choose
// their way. If opening fails the constructor throws, so a half-open Session never exists.
struct TAdsMgmt::Session
{
    db::Engine engine = db::Engine::PostgreSQL;
    std::unique_ptr<db::ReadingConnection> server;
    std::unique_ptr<db::Connection> local;
    bool hasSessions = false;

    explicit Session(const QString& path)
    {
        // A directory is an SQLite database; anything else names a server.
        if (QFileInfo(path).isDir()) {
            engine = db::Engine::SQLite;
            db::ConnectionParams p = db::ConnectionParams::forTenant(1, path);
            // SQLite by default creates a missing database file when it opens it. Testing first
            // makes a wrong directory end in an error instead.
            if (!QFileInfo(p.database).isFile())
                throw AdsMgmtError(QStringLiteral("Keine Datenbank in %1").arg(path).toStdString());
            p.applicationName = QStringLiteral("KHADSMGMT");
            local = std::make_unique<db::Connection>();
            local->open(p);
        } else {
            db::ConnectionParams p = db::ConnectionParams::forTenant(2, path);
            p.applicationName = QStringLiteral("KHADSMGMT");
            server = std::make_unique<db::ReadingConnection>();
            server->open(p);
            // to_regclass gives null for an unknown table instead of failing. The answer is kept
            // for the life of the session, so a table created later counts from the next connect.
            hasSessions = server->selectValue(QStringLiteral("SELECT to_regclass('dd_sessions') IS NOT NULL")).toBool();
        }
    }

    // Lists the other connections. The id is the layer's session number for SQLite and the server
    // process for PostgreSQL, so ids of the two kinds must not be mixed.
    std::vector<Peer> peers()
    {
        std::vector<Peer> out;
        if (local) {
            const qint64 own = local->sessionId();
            for (const db::ConnectedUser& u : local->connectedUsers()) {
                // SQLite's list contains the monitor too, so it is skipped here; for PostgreSQL
                // the statement itself does that.
                if (u.sessionId == own)
                    continue;
                out.push_back({u.sessionId, u.userName.trimmed().isEmpty() ? u.osUserName : u.userName.trimmed(),
                               u.osUserName, u.address});
            }
            return out;
        }
        // The columns come as id, role, address, user, while Peer wants id, user, role, address;
        // hence the order 0, 3, 1, 2 below.
        db::Rows r = server->select(QString::fromLatin1(hasSessions ? kPeersWithSessions : kPeersWithoutSessions));
        while (r.next())
            out.push_back({r.value(0).toLongLong(), r.value(3).toString(), r.value(1).toString(), r.value(2).toString()});
        return out;
    }

    // Table names per server process.
    QMultiHash<qint64, QString> heldTables()
    {
        QMultiHash<qint64, QString> out;
        // Locks are not listed for SQLite. The empty result means that OpenTables stays empty
        // there and that a search by table name finds no user.
        if (local)
            return out;
        // A mark holds just a number, and a hash cannot be turned back into a name. So the key of
        // each table in the current schema is computed and kept with its name for the lookup
        // below.
        QHash<qint64, QString> byKey;
        db::Rows names = server->select(QStringLiteral(
            "SELECT upper(c.relname::text) FROM pg_class c WHERE c.relkind IN ('r', 'p')"
            " AND c.relnamespace = current_schema()::regnamespace"));
        while (names.next()) {
            const QString name = names.value(0).toString();
            byKey.insert(tableMarkKey(name), name);
        }
        // Two kinds of rows come back: marks with a key and a null name, and relation locks with
        // key 0 and the name in upper case.
        db::Rows r = server->select(QString::fromLatin1(kHeldTables), {kTableMarkClass});
        while (r.next()) {
            const qint64 pid = r.value(0).toLongLong();
            QString name = r.value(2).toString();
            // A null name reads as empty text, which identifies a mark. If its key belongs to no
            // known table the name stays empty, and the row is dropped by the next test.
            if (name.isEmpty())
                name = byKey.value(r.value(1).toLongLong());
            // A table that is both marked and locked appears in both halves of the result. A
            // multi-hash would store it twice, so the pair is tested first.
            if (!name.isEmpty() && !out.contains(pid, name))
                out.insert(pid, name);
        }
        return out;
    }
};

TAdsMgmt::TAdsMgmt(QObject* parent) : QObject(parent) {}

// Defined here because Session is complete only in this source; destroying the pointer to it needs
// the full type.
TAdsMgmt::~TAdsMgmt() = default;

// The path can be changed only while disconnected, so it always names the server of the running
// session. It is kept as given; setIsConnected trims it.
void TAdsMgmt::setConnectPath(const QString& path)
{
    if (m_connected)
        throw AdsMgmtError("Diese Eigenschaft kann bei verbundenem Server nicht geändert werden");
    m_connectPath = path;
}

void TAdsMgmt::setIsConnected(bool connected)
{
    // Unchanged: the information is read afresh. A change does not read it
    // first, so a server that went away can still be disconnected from.
    if (connected == m_connected) {
        RefreshServerInfo();
        return;
    }
    if (connected) {
        if (m_connectPath.trimmed().isEmpty())
            throw AdsMgmtError("ConnectPath darf nicht leer sein");
        // If opening fails the exception leaves before anything is assigned, so the object stays
        // disconnected.
        m_session = checked([&] { return std::make_unique<Session>(m_connectPath.trimmed()); });
        // Must come before the refresh, which would otherwise take the branch for no connection
        // and clear everything.
        m_connected = true;
        // The peaks in maxUsed start anew with each connection.
        m_activity = {};
        try {
            RefreshServerInfo();
        } catch (...) {
            // The server answered the open but not the first queries, so the connection is taken
            // back. The refresh that follows runs in the disconnected state: it asks no server and
            // wipes what the failed one had already set, such as the type. Then the first error
            // goes on to the caller.
            m_session.reset();
            m_connected = false;
            RefreshServerInfo();
            throw;
        }
    } else {
        m_session.reset();
        m_connected = false;
        m_users.clear();
        m_tables.clear();
        RefreshServerInfo();
    }
}

// Install and configuration data are gathered in locals and assigned at the end, so an error on
// the way leaves the old ones in place. While connected, the activity figures and their peaks are
// not touched.
void TAdsMgmt::RefreshServerInfo()
{
    if (!m_connected) {
        m_serverType = 0;
        m_serverTypeName.clear();
        m_install = {};
        m_config = {};
        m_activity = {};
        return;
    }
    checked([&] {
        Session& s = *m_session;
        InstallInfo info;
        ConfigParams config;
        // SQLite has no such server limits, so config keeps its initial values in this branch.
        if (s.local) {
            m_serverType = 3;
            info.version = QStringLiteral("SQLite ") + s.local->selectValue(QStringLiteral("SELECT sqlite_version()")).toString();
            info.ansiCharset = s.local->selectValue(QStringLiteral("PRAGMA encoding")).toString();
        } else {
            m_serverType = 6;
            // "PostgreSQL 16.4 (...) on ..." gives "PostgreSQL 16.4".
            const QStringList words = s.server->selectValue(QStringLiteral("SELECT version()")).toString().split(u' ');
            info.version = words.mid(0, 2).join(u' ');
            QHash<QString, int> settings;
            db::Rows r = s.server->select(QStringLiteral(
                "SELECT name, setting FROM pg_settings WHERE name IN ('max_connections', 'max_locks_per_transaction',"
                " 'max_prepared_transactions', 'max_worker_processes')"));
            while (r.next())
                settings.insert(r.value(0).toString(), toInt(r.value(1)));
            info.userCount = settings.value(QStringLiteral("max_connections"));
            // PostgreSQL sizes its shared lock table as locks per transaction times the sum of
            // connections and prepared transactions: 64 * (100 + 0) = 6400. Work areas, tables,
            // indexes and locks all draw on this one table, so each is given the same limit. A
            // setting that was not returned counts as 0.
            const int lockTable = settings.value(QStringLiteral("max_locks_per_transaction"))
                * (settings.value(QStringLiteral("max_connections")) + settings.value(QStringLiteral("max_prepared_transactions")));
            config.connections = info.userCount;
            config.workAreas = lockTable;
            config.tables = lockTable;
            config.indexes = lockTable;
            config.locks = lockTable;
            config.workerThreads = settings.value(QStringLiteral("max_worker_processes"));
            db::Rows d = s.server->select(QStringLiteral(
                "SELECT pg_get_userbyid(datdba), pg_encoding_to_char(encoding), datcollate::text"
                " FROM pg_database WHERE datname = current_database()"));
            if (d.next()) {
                info.registeredOwner = d.value(0).toString();
                info.ansiCharset = d.value(1).toString();
                info.oemCharset = d.value(2).toString();
            }
            // The control data need the monitoring right; without it they stay empty.
            try {
                const QString id = s.server->selectValue(QStringLiteral("SELECT system_identifier::text FROM pg_control_system()")).toString();
                bool ok = false;
                const quint64 value = id.toULongLong(&ok);
                if (ok) {
                    info.serialNumber = id;
                    // The upper 32 bits of the system identifier hold the creation time of the
                    // database cluster in seconds since 1970, so the shift by 32 drops the rest:
                    // 7301444403200000000 gives 1700000000. The result is shown in local time.
                    info.installDate = QDateTime::fromSecsSinceEpoch(qint64(value >> 32)).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
                }
            } catch (const std::exception&) {
            }
        }
        m_serverTypeName = serverTypeText(m_serverType);
        m_install = info;
        m_config = config;
    });
}

// Takes a snapshot; without a connection it leaves the figures as they are. Peaks are the highest
// values seen at a refresh, so a rise and fall between two calls goes unnoticed.
void TAdsMgmt::RefreshActivity()
{
    if (!m_connected)
        return;
    checked([&] {
        Session& s = *m_session;
        const std::vector<Peer> peers = s.peers();
        // A set, because one user can hold several connections: three connections of two users
        // give 2 users and 3 connections.
        QSet<QString> names;
        for (const Peer& p : peers)
            names.insert(p.user);
        // inUse and rejected are replaced, maxUsed can only rise: readings of 5, 8 and 3 leave
        // inUse at 3 and maxUsed at 8. What goes into rejected is the number waiting at this
        // moment.
        auto set = [](ActivityItem& item, int inUse, int waiting) {
            item.inUse = inUse;
            item.maxUsed = std::max(item.maxUsed, inUse);
            item.rejected = waiting;
        };
        set(m_activity.users, int(names.size()), 0);
        set(m_activity.connections, int(peers.size()), 0);
        // The remaining figures come from PostgreSQL's lock view; for SQLite they stay as the
        // connect reset them.
        if (s.local)
            return;
        // The mark class is bound twice, once for granted and once for waiting marks. Column 0
        // counts the server's own processes; after it come pairs of in use and waiting for marks,
        // tables, indexes and record locks. Tables and indexes are counted once per process,
        // however many lock modes it holds on them.
        db::Rows r = s.server->select(QString::fromLatin1(kActivity), {kTableMarkClass, kTableMarkClass});
        if (!r.next())
            return;
        set(m_activity.workerThreads, toInt(r.value(0)), 0);
        set(m_activity.workAreas, toInt(r.value(1)), toInt(r.value(2)));
        set(m_activity.tables, toInt(r.value(3)), toInt(r.value(4)));
        set(m_activity.indexes, toInt(r.value(5)), toInt(r.value(6)));
        set(m_activity.locks, toInt(r.value(7)), toInt(r.value(8)));
    });
}

// An empty fileName lists all other connections; otherwise those that hold the table. The list is
// cleared first, so without a connection it comes back empty.
const QStringList& TAdsMgmt::UserNames(const QString& fileName)
{
    m_users.clear();
    if (!m_connected)
        return m_users;
    checked([&] {
        const std::vector<Peer> peers = m_session->peers();
        QMultiHash<qint64, QString> held;
        // The lock queries are made only when a table was asked for.
        if (!fileName.isEmpty())
            held = m_session->heldTables();
        for (const Peer& p : peers) {
            // heldTables gives names in upper case, so the name asked for is raised too.
            if (!fileName.isEmpty() && !held.contains(p.id, fileName.toUpper()))
                continue;
            // User, id, role and address are joined by tabs. OpenTables accepts such an entry as
            // it stands and reads the first field, so the user must remain in front.
            const QString entry = QStringList{p.user.left(50), QString::number(p.id), p.role.left(50), p.address.left(30)}
                                      .join(u'\t');
            if (!m_users.contains(entry))
                m_users << entry;
        }
    });
    return m_users;
}

// Collects the tables of all connections of one user, or of everybody when user is empty. The
// match is by name and not by id, so picking one of a user's entries shows the tables of that
// user's other connections as well.
const QStringList& TAdsMgmt::OpenTables(const QString& user)
{
    m_tables.clear();
    if (!m_connected)
        return m_tables;
    // Takes the text before the first tab. A plain name without a tab passes whole, so both forms
    // work.
    const QString name = user.section(u'\t', 0, 0);
    checked([&] {
        const std::vector<Peer> peers = m_session->peers();
        const QMultiHash<qint64, QString> held = m_session->heldTables();
        for (const Peer& p : peers) {
            if (!name.isEmpty() && p.user != name)
                continue;
            // Several connections can hold the same table; it is listed once.
            for (const QString& table : held.values(p.id))
                if (!m_tables.contains(table))
                    m_tables << table.left(260);
        }
    });
    // The hash gives its values in no useful order, so the list is sorted to look the same from
    // one refresh to the next.
    m_tables.sort();
    return m_tables;
}

} // namespace kh::adsmgmt
