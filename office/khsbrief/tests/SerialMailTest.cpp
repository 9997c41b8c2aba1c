// The bulk e-mail against the mail tests' real SMTP server on loopback and a
// recording xdg-email on the PATH.
#include "RecordingXdgEmail.h"
#include "SmtpTestServer.h"

#include "office/khsbrief/rules/SerialMail.h"

#include "core/base/IniFile.h"
#include "core/mail/TDMSMTP.h"
#include "core/testsupport/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace kh;
using namespace kh::khsbrief;
using kh::test::SmtpTestServer;

namespace {

// Sets up one mail job, its address list and the mail object directly, without window or database.
// Each test starts from the SMTP route and changes only what it needs.
class SerialMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The INI file lives in the temporary directory and names the test server's certificate as
        // CA file, so the mail object can accept the encrypted connection to that server.
        smtp.IniDatei = dir.filePath(QStringLiteral("KISTENHOF.INI"));
        IniFile ini(smtp.IniDatei);
        ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFILE"), kh::test::testCertificate().cert);
        ini.save();
        job.route = MailRoute::Smtp;
        job.sender = QStringLiteral("info@kistenhof.test");
        job.subject = QStringLiteral("Herbstangebot");
        // The line break and the non-ASCII characters are there on purpose: the tests check that
        // both survive the transport.
        job.body = QStringLiteral("Sehr geehrte Damen und Herren,\näöü €");
        job.attachments = {file(QStringLiteral("Preise 1.pdf"), "%PDF-1.4 Preise"), file(QStringLiteral("AGB.txt"), "AGB")};
        // Three marked with an address, one unmarked, one without address.
        list.columns = {QStringLiteral("OK"), QStringLiteral("KD_NAME1"), QStringLiteral("KD_EMAIL")};
        // The first column is the mark. Rows A, B and C have both a mark and an address and give
        // three mails; U lacks the mark and N the address.
        list.rows = {{true, QStringLiteral("A"), QStringLiteral("a@kunde.test")},
                     {false, QStringLiteral("U"), QStringLiteral("u@kunde.test")},
                     {true, QStringLiteral("B"), QStringLiteral("b@kunde.test")},
                     {true, QStringLiteral("N"), QString()},
                     {true, QStringLiteral("C"), QStringLiteral("c@kunde.test")}};
        // The list is filled by hand, so the flag that a real preparation would leave behind is
        // set here too.
        list.prepared = true;
    }
    // Writes an attachment into the temporary directory and returns its full path. The file is
    // closed when f goes out of scope, before a mail reads it.
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Needs a started server, because the port is taken from it. The port is passed as text, just
    // as the window reads it from its input field.
    void aim(const SmtpTestServer& server)
    {
        job.smtp = {QStringLiteral("localhost"), QStringLiteral("info@kistenhof.test"), QStringLiteral("ein langes Passwort"),
                    QString::number(server.port()), true};
    }
    // Failure boxes are collected as "caption|text" so that one comparison covers both parts.
    MailRunResult run()
    {
        return runMailing(job, list, QStringLiteral("KD_EMAIL"), smtp,
                          [&](const QString& caption, const QString& text) { boxes << caption + u'|' + text; });
    }

    QTemporaryDir dir;
    // Declared before smtp, which is constructed from it; members are initialised in the order of
    // their declaration.
    SmtpRec rec;
    TDMSMTP smtp{rec};
    MailJob job;
    AddressList list;
    QStringList boxes;
};

// The server offers STARTTLS and one login, which has to match the user and password set by aim().
// Recipients in refuse are turned down.
SmtpTestServer::Options server(QStringList refuse = {})
{
    return {QStringLiteral("starttls"), QStringLiteral("info@kistenhof.test:ein langes Passwort"), refuse};
}

// A macro and not a function, because ASSERT_TRUE has to leave the test itself when the server did
// not start.
#define ASSERT_SERVER(s) ASSERT_TRUE((s).started()) << (s).startError().toStdString()

} // namespace

TEST_F(SerialMail, SmtpSendsOneMailPerMarkedAddressWithPlainBodyAndEveryAttachment)
{
    SmtpTestServer s(server());
    ASSERT_SERVER(s);
    aim(s);
    const MailRunResult r = run();
    EXPECT_EQ(r.sent, 3);
    EXPECT_FALSE(r.failed);
    ASSERT_EQ(s.messageCount(), 3);
    const QStringList to = {QStringLiteral("a@kunde.test"), QStringLiteral("b@kunde.test"), QStringLiteral("c@kunde.test")};
    // The server counts its messages from 1, the list of expected recipients from 0. Each envelope
    // holds exactly one recipient, so no customer sees another's address.
    for (int n = 1; n <= 3; ++n) {
        const QJsonObject m = s.message(n);
        EXPECT_EQ(s.envelope(n).value("rcpt").toArray(), QJsonArray{to[n - 1]});
        EXPECT_TRUE(s.envelope(n).value("tls").toBool());
        EXPECT_EQ(m.value("subject").toString(), job.subject);
        EXPECT_EQ(m.value("x_mailer").toString(), QStringLiteral("Kistenhof E-Mail"));
        // The line break set as \n arrives as \r\n, the line end used in mail.
        EXPECT_EQ(m.value("text").toString(), QStringLiteral("Sehr geehrte Damen und Herren,\r\näöü €"));
        const QJsonArray parts = m.value("attachments").toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].toObject().value("filename").toString(), QStringLiteral("Preise 1.pdf"));
        EXPECT_EQ(parts[1].toObject().value("filename").toString(), QStringLiteral("AGB.txt"));
    }
    // One connection per address: three log-ins.
    EXPECT_EQ(s.commands().count(QStringLiteral("AUTH")), 3);
    EXPECT_EQ(r.log.mid(r.log.size() - 2), (QStringList{QStringLiteral("-----"), QStringLiteral("3 E-Mails versendet.")}));
    EXPECT_TRUE(r.log.contains(QStringLiteral("E-Mail wurde an c@kunde.test versendet!")));
    // A box appears only on failure; a clean run reports through its log alone.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SerialMail, ARefusedRecipientIsReportedAndTheOthersStillGoOut)
{
    SmtpTestServer s(server({QStringLiteral("b@kunde.test")}));
    ASSERT_SERVER(s);
    aim(s);
    const MailRunResult r = run();
    EXPECT_EQ(s.messageCount(), 2);
    EXPECT_EQ(r.sent, 2);
    // The whole log is compared to fix its order: one line per address, with the refusal in its
    // place, and after the dashes the general error line before the count of mails that did go
    // out.
    const QStringList expected = {QStringLiteral("E-Mailversand wird gestartet"),
                                  QString(),
                                  QStringLiteral("E-Mail wurde an a@kunde.test versendet!"),
                                  QStringLiteral("E-Mail konnte nicht an b@kunde.test versendet werden!"),
                                  QStringLiteral("E-Mail wurde an c@kunde.test versendet!"),
                                  QStringLiteral("-----"),
                                  QStringLiteral("Fehler beim Senden der E-Mail"),
                                  QStringLiteral("2 E-Mails versendet.")};
    EXPECT_EQ(r.log, expected);
    // The refusal also raises exactly one box, with the error tag directly in front of its text.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Übertragungsfehler|SB-(11) "))) << boxes[0].toStdString();
}

TEST_F(SerialMail, NothingMarkedSendsNothingAndAPortThatIsNoNumberIsRefused)
{
    SmtpTestServer s(server());
    ASSERT_SERVER(s);
    aim(s);
    // Unmarking everything is not an error: the run still ends with its count, here 0.
    list.markAll(false);
    MailRunResult r = run();
    EXPECT_EQ(r.log.mid(r.log.size() - 2), (QStringList{QStringLiteral("-----"), QStringLiteral("0 E-Mails versendet.")}));

    list.markAll(true);
    // "25x" and "2.5" are not whole numbers, and 70000 is above 65535, the highest port. Each is
    // refused with a single log line before any connection is made.
    for (const char* port : {"25x", "2.5", "70000"}) {
        job.smtp.port = QString::fromLatin1(port);
        r = run();
        EXPECT_EQ(r.log, QStringList{UngueltigeEingabe}) << port;
    }
    EXPECT_EQ(s.messageCount(), 0);

    // The connection check applies the same rule to the port as the mailing does.
    job.smtp.port = QStringLiteral("80x");
    EXPECT_EQ(checkSmtp(smtp, job.smtp), QStringList{UngueltigeEingabe});
}

TEST_F(SerialMail, SmtpCheckLogsItsLines)
{
    SmtpTestServer s(server());
    ASSERT_SERVER(s);
    aim(s);
    EXPECT_EQ(checkSmtp(smtp, job.smtp),
              (QStringList{QStringLiteral("Start SMTP-Check...  Bitte warten !"), QStringLiteral("SMTP-Check erfolgreich !"),
                           QStringLiteral("SMTP-Disconnect !")}));
    // User and password reach the record whole.
    EXPECT_EQ(rec.Passwort, QStringLiteral("ein langes Passwort"));
    EXPECT_EQ(rec.Benutzer, QStringLiteral("info@kistenhof.test"));

    // Nothing listens on this port, so the connection fails. The log still has three lines and
    // ends with the disconnect.
    job.smtp.port = QString::number(kh::test::closedPort());
    const QStringList failed = checkSmtp(smtp, job.smtp);
    ASSERT_EQ(failed.size(), 3);
    EXPECT_TRUE(failed[1].startsWith(
        QStringLiteral("Fehler beim Herstellen einer Verbindung.\nBitte überprüfen sie ihre Einstellungen.\n\n")));
    // The fixed beginning is 83 characters long, so more than 90 shows that the actual reason
    // follows it.
    EXPECT_GT(failed[1].size(), 90);
    EXPECT_EQ(failed[2], QStringLiteral("SMTP-Disconnect !"));
}

TEST_F(SerialMail, DesktopRoutesHandOverOncePerAddressOrOnceForAllAsBlindCopies)
{
    kh::test::RecordingPrompts prompts;
    kh::test::RecordingXdgEmail xdg;
    // The collective route makes one call for all three addresses and still counts three mails.
    job.route = MailRoute::Sammel;
    MailRunResult r = run();
    ASSERT_EQ(xdg.recorded().size(), 1);
    const QStringList args = xdg.recorded().first();
    EXPECT_EQ(args.count(QStringLiteral("--bcc")), 3);
    for (const char* a : {"a@kunde.test", "b@kunde.test", "c@kunde.test"})
        EXPECT_TRUE(args.contains(QString::fromLatin1(a)));
    EXPECT_FALSE(args.contains(QStringLiteral("u@kunde.test")));
    EXPECT_EQ(args.count(QStringLiteral("--attach")), 2);
    EXPECT_EQ(r.sent, 3);
    EXPECT_EQ(r.log.last(), QStringLiteral("3 E-Mails versendet."));

    // A second recorder, so that the calls of the single route are counted from zero.
    kh::test::RecordingXdgEmail single;
    job.route = MailRoute::Einzeln;
    r = run();
    const auto calls = single.recorded();
    ASSERT_EQ(calls.size(), 3);
    // One call per address, each with both attachments and without blind copies.
    for (const QStringList& call : calls) {
        EXPECT_EQ(call.count(QStringLiteral("--attach")), 2);
        EXPECT_EQ(call.count(QStringLiteral("--bcc")), 0);
    }
    EXPECT_EQ(r.sent, 3);
}
