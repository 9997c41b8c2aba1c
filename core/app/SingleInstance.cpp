/*
 * Lets the first start of a program per user hold a lock file and listen on a local socket, while
 * a later start sends its arguments there and gets false. The constructor derives both names from
 * one key, so every start with the same program and user meets at the same place. The lock decides
 * who is first, and the socket only carries the message. A message is a 32-bit length followed by
 * a serialized string list, written in claim and taken apart in readConnection, so both ends must
 * change together.
 */
#include "core/app/SingleInstance.h"

#include "core/app/SystemIdentity.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace kh {

namespace {
QString keyOf(const QString& program, const QString& user)
{
    // A file and socket name whatever the user name holds.
    const QByteArray hash =
        QCryptographicHash::hash((program.toUpper() + QLatin1Char('|') + user).toUtf8(), QCryptographicHash::Sha1).toHex();
    // Program name case does not matter: "Lager" and "LAGER" give the same key. The case of the
    // user name does, as it enters the hash unchanged.
    return QStringLiteral("kh-%1-%2").arg(program.toLower(), QString::fromLatin1(hash.left(16)));
}
} // namespace

SingleInstance::SingleInstance(const QString& program, const QString& user, QObject* parent) : QObject(parent)
{
    m_serverName = keyOf(program, user.isEmpty() ? osUserName() : user);
    m_lockPath = QDir(QDir::tempPath()).filePath(m_serverName + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    // The socket closes before the lock is freed. The other way round, a new first instance could
    // already be listening under this name while the old one still takes it down.
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::claim(const QStringList& arguments)
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // only a dead holder makes a lock stale
    if (m_lock->tryLock(0)) {
        // A crashed holder can leave its socket file behind, and listen would then fail. Holding
        // the lock means no live instance owns it.
        QLocalServer::removeServer(m_serverName);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        m_server->listen(m_serverName);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
        m_first = true;
        return true;
    }
    m_lock.reset();
    // The first instance may be between taking the lock and listening.
    QByteArray message;
    {
        // Serialized into a byte array first, because the length must be sent ahead of the
        // content.
        QDataStream out(&message, QIODevice::WriteOnly);
        out << arguments;
    }
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            QDataStream out(&socket);
            out << quint32(message.size());
            socket.write(message);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            // Waiting is only valid while the socket is still closing, since the disconnect may
            // already be complete.
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            break;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        // Data may arrive in pieces, so the buffer is shared by all calls for this socket. With a
        // length of 20, nothing is decoded until 24 bytes are there.
        auto handle = [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() < 4)
                return;
            quint32 size = 0;
            {
                QDataStream in(*buffer);
                in >> size;
            }
            if (quint32(buffer->size() - 4) < size)
                return;
            QStringList arguments;
            const QByteArray body = buffer->mid(4, size);
            QDataStream in(body);
            in >> arguments;
            buffer->clear();
            emit argumentsReceived(arguments);
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        // Bytes that came in before the connect above raise no further readyRead, so they are
        // handled here.
        if (socket->bytesAvailable() > 0)
            handle();
    }
}

} // namespace kh
