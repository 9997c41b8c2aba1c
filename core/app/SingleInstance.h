#pragma once
// One running instance of a program per desktop user: the first start holds
// a lock file and listens on a local socket; a later start hands its
// arguments to the first one over that socket and ends. The first instance
// hears of it through argumentsReceived (its cue to come to the front).
// A lock left by a program that died is taken over.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace kh {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // program: the program's name; the user is the desktop user unless given.
    explicit SingleInstance(const QString& program, const QString& user = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first instance (and now listens). False: another
    // one runs and was handed arguments; this one is to end.
    bool claim(const QStringList& arguments);
    bool isFirst() const { return m_first; }
    const QString& serverName() const { return m_serverName; }

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    void readConnection();

    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_first = false;
};

} // namespace kh
