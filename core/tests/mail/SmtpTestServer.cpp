/*
 * Runs a Python SMTP server as a child process and exchanges data with it through files in a
 * temporary directory. The constructor passes the directory on the command line and waits until
 * the script has written its port there. Afterwards the accessors read the command log, the mails
 * and the envelopes from the same directory on each call, so they show its state at that moment.
 * The TLS modes share one certificate, made on first use.
 */
#include "SmtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

#include <signal.h>

namespace kh::test {

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

QString script(const char* name)
{
    return QStringLiteral(KH_SOURCE_DIR "/core/tests/mail/") + QString::fromLatin1(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

const TestCertificate& testCertificate()
{
    // Both statics live until the process ends, so the paths in the certificate stay valid for
    // every server started later. The initialiser runs openssl on the first call only.
    static QTemporaryDir dir;
    static TestCertificate cert = [] {
        TestCertificate c{dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem"))};
        QProcess openssl;
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), c.key, QStringLiteral("-out"), c.cert, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        openssl.waitForFinished(30000);
        return c;
    }();
    return cert;
}

SmtpTestServer::SmtpTestServer(const Options& options)
{
    QStringList args{script("smtp_test_server.py"), m_dir.path(), options.mode};
    // Plain and silent servers get no certificate, so openssl is not run for them.
    if (options.mode == u"starttls" || options.mode == u"implicit")
        args << QStringLiteral("--cert") << testCertificate().cert << QStringLiteral("--key") << testCertificate().key;
    if (!options.auth.isEmpty())
        args << QStringLiteral("--auth") << options.auth;
    for (const QString& r : options.refuse)
        args << QStringLiteral("--refuse") << r;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(Python, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start ") + Python;
        return;
    }
    const QString portFile = QDir(m_dir.path()).filePath(QStringLiteral("port"));
    QElapsedTimer clock;
    clock.start();
    // The wait ends when the port file exists, after 20 seconds, or as soon as the script has
    // exited. In the last two cases the missing file reads as empty, toInt gives 0 and startError
    // is set.
    while (!QFile::exists(portFile) && clock.elapsed() < 20000 && m_process.state() == QProcess::Running)
        QThread::msleep(20);
    m_port = readAll(portFile).trimmed().toInt();
    if (m_port <= 0)
        m_error = QStringLiteral("the test server did not come up (is python3-aiosmtpd installed?)");
}

SmtpTestServer::~SmtpTestServer()
{
    // The child has to end before the members go, since it works in m_dir. SIGTERM gets five
    // seconds, then SIGKILL follows.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
}

QStringList SmtpTestServer::commands() const
{
    return QString::fromUtf8(readAll(QDir(m_dir.path()).filePath(QStringLiteral("commands")))).split(u'\n', Qt::SkipEmptyParts);
}

int SmtpTestServer::messageCount() const
{
    return int(QDir(m_dir.path()).entryList({QStringLiteral("mail-*.eml")}, QDir::Files).size());
}

QJsonObject SmtpTestServer::message(int n) const
{
    QProcess decode;
    decode.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    decode.start(Python, {script("decode_mail.py"), QDir(m_dir.path()).filePath(QStringLiteral("mail-%1.eml").arg(n))});
    decode.waitForFinished(30000);
    // Output that is not a JSON object, such as none at all, gives an empty object rather than an
    // error.
    return QJsonDocument::fromJson(decode.readAllStandardOutput()).object();
}

QJsonObject SmtpTestServer::envelope(int n) const
{
    return QJsonDocument::fromJson(readAll(QDir(m_dir.path()).filePath(QStringLiteral("mail-%1.env").arg(n)))).object();
}

int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 lets the system pick a free port. The number must be read before close, after which
    // serverPort returns 0.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace kh::test
