#pragma once
// The database-server monitor's component: what the server is, how it is
// configured, how much of it is in use, who is connected and which tables
// each user has open.
//
// ConnectPath is a server connection string (the password comes from the
// server's password file, never from the text) or a data directory with an
// SQLite database. On a server the figures come from its catalogue and
// statistics views; the programs' users are the program users the layer
// records for each server connection (else the connection's role), and a
// user's open tables are the table marks the layer sets when a program opens
// a table, and the tables that user's connections hold locks on. An SQLite
// database has no server: it shows "Local", its version, its encoding and
// the programs connected to it.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace kh::adsmgmt {

class AdsMgmtError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Server type texts by number (6 a server on Linux, 3 a local database).
QString serverTypeText(int type);

struct InstallInfo
{
    QString registeredOwner; // owner of the database
    QString serialNumber;    // the server's system identifier
    int userCount = 0;       // connections the server takes
    QString version;
    QString installDate;     // when the server's data were created, "dd.MM.yyyy hh:mm"
    QString evalExpiry;      // none
    QString ansiCharset;     // the database's encoding
    QString oemCharset;      // the database's collation
};

// Configured limits.
struct ConfigParams
{
    int connections = 0;
    int workAreas = 0;
    int tables = 0;
    int indexes = 0;
    int locks = 0;
    int workerThreads = 0;
};

struct ActivityItem
{
    int inUse = 0;
    int maxUsed = 0;  // the most seen in use since connecting
    int rejected = 0; // lock requests waiting
};

struct ActivityInfo
{
    ActivityItem users, connections, workAreas, tables, indexes, locks, workerThreads;
};

class TAdsMgmt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ConnectPath READ ConnectPath WRITE setConnectPath)
    Q_PROPERTY(bool IsConnected READ IsConnected WRITE setIsConnected)

public:
    explicit TAdsMgmt(QObject* parent = nullptr);
    ~TAdsMgmt() override;

    QString ConnectPath() const { return m_connectPath; }
    // Throws while connected.
    void setConnectPath(const QString& path);
    bool IsConnected() const { return m_connected; }
    // Connects or disconnects; an empty ConnectPath throws, and so does a
    // connection that fails (with the engine's message).
    void setIsConnected(bool connected);

    // Server type, configuration and installation information; all empty
    // while not connected.
    void RefreshServerInfo();
    // The figures in use; nothing while not connected.
    void RefreshActivity();
    // "<user>\t<connection>\t<role>\t<address>" per connection of another
    // program, each entry once; fileName: only those with that table open.
    const QStringList& UserNames(const QString& fileName = {});
    // The tables the user (the text before its first TAB) has open, each once.
    const QStringList& OpenTables(const QString& user);

    int serverType() const { return m_serverType; }
    QString serverTypeName() const { return m_serverTypeName; }
    const InstallInfo& installInfo() const { return m_install; }
    const ConfigParams& configParams() const { return m_config; }
    const ActivityInfo& activityInfo() const { return m_activity; }

private:
    struct Session;

    QString m_connectPath;
    bool m_connected = false;
    std::unique_ptr<Session> m_session;
    int m_serverType = 0;
    QString m_serverTypeName;
    InstallInfo m_install;
    ConfigParams m_config;
    ActivityInfo m_activity;
    QStringList m_users;
    QStringList m_tables;
};

} // namespace kh::adsmgmt
