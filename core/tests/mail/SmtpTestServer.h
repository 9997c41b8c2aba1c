#pragma once
// A real SMTP server for the mail tests: smtp_test_server.py (aiosmtpd) on
// loopback, started per test and stopped by its process id; the messages it
// took are decoded by Python's email package (decode_mail.py).

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kh::test {

// The self-signed certificate of the test servers (CN and alternative
// names localhost and 127.0.0.1), made once by openssl.
struct TestCertificate
{
    QString cert;
    QString key;
};
const TestCertificate& testCertificate();

class SmtpTestServer
{
public:
    struct Options
    {
        QString mode = QStringLiteral("starttls"); // plain, starttls, implicit, silent
        QString auth;                              // "user:password": AUTH offered
        QStringList refuse;                        // recipients refused with 550
    };
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString startError() const { return m_error; }
    // The verbs the clients sent, in order ("EHLO", "STARTTLS", "AUTH", ...).
    QStringList commands() const;
    int messageCount() const;
    // Message n (from 1) as decode_mail.py reads it.
    QJsonObject message(int n) const;
    // Its envelope: from, rcpt (list), tls.
    QJsonObject envelope(int n) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A loopback port nobody listens on.
int closedPort();

} // namespace kh::test
