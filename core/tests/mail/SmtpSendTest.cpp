// SendMail and checkSMTP against a real SMTP server on loopback (aiosmtpd:
// plain, STARTTLS, implicit TLS, AUTH, a refused recipient), the messages
// decoded by Python's email package. TLS, AUTH and the wire are curl's; what
// is ours is what goes in and what the status says.
#include "SmtpTestServer.h"

#include "core/base/IniFile.h"
#include "core/mail/CommaList.h"
#include "core/mail/MailComposerRules.h"
#include "core/mail/TDMSMTP.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace kh;
using kh::test::SmtpTestServer;

namespace {

// Sends real mails through TDMSMTP to a server that each test starts for itself, then compares the
// status text with the commands, envelopes and decoded messages the server noted. The fixture
// prepares an INI file with the test certificate and a minimal mail in rec. A test starts its
// server first and then calls aim(), because the port is known only from the server. smtp works on
// rec itself, so what a test changes there counts for the next send without a new object.
class SmtpSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before setCaFile(), which writes to the file named here. It lies in the
        // temporary directory and goes away with it.
        smtp.IniDatei = dir.filePath(QStringLiteral("KISTENHOF.INI"));
        // Without this entry the certificate check fails and no mail goes out over TLS; the
        // implicit TLS test takes it away to show that.
        setCaFile(kh::test::testCertificate().cert);
        rec.Absender = QStringLiteral("kasse@kistenhof.test");
        rec.Server = QStringLiteral("localhost");
        rec.Betreff = QStringLiteral("Test");
        rec.Text = QStringLiteral("Hallo");
    }
    // An empty path removes the key instead of storing an empty value. The file is saved at once,
    // so the change also counts for the existing smtp object at its next send.
    void setCaFile(const QString& path)
    {
        IniFile ini(smtp.IniDatei);
        if (path.isEmpty())
            ini.deleteKey(QStringLiteral("MAIL"), QStringLiteral("CAFILE"));
        else
            ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFILE"), path);
        ini.save();
    }
    // User and password are filled in even when auth is false, so a test can show that the flag
    // alone decides about the log-in. The default password is the one starttlsAuth() gives the
    // server.
    void aim(const SmtpTestServer& server, bool auth, const QString& password = QStringLiteral("geheim"))
    {
        rec.Port = server.port();
        rec.Authentifizierung = auth;
        rec.Benutzer = QStringLiteral("kasse@kistenhof.test");
        rec.Passwort = password;
    }
    // Writes the bytes unchanged, without text mode, and returns the full path for the attachment
    // list. The file is closed on return, so its content is complete before a send reads it.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The fields are the TLS mode, the log-in as user:password and the recipients to refuse; here
    // nobody is refused.
    static SmtpTestServer::Options starttlsAuth()
    {
        return {QStringLiteral("starttls"), QStringLiteral("kasse@kistenhof.test:geheim"), {}};
    }

    QTemporaryDir dir;
    SmtpRec rec;
    // Must stay below rec: members are built in the order of declaration, and smtp is built on
    // rec.
    TDMSMTP smtp{rec};
};

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in. Only
// when expanded in the test body does it end the test.
#define ASSERT_SERVER(s) ASSERT_TRUE((s).started()) << (s).startError().toStdString()

} // namespace

TEST_F(SmtpSend, EachRecipientGetsAMailOfHisOwnWithEveryFileOnceOverStartTlsAndAuth)
{
    SmtpTestServer server(starttlsAuth());
    ASSERT_SERVER(server);
    aim(server, true);
    // Bytes that break careless handling: a NUL, bytes that are not UTF-8, a bare line feed, and a
    // line with a single dot, which ends the message data in SMTP.
    static const char pdfBytes[] = "%PDF-1.4\n\x00\xff\xfe binary\r\n.\r\nrest";
    // The length is given because the array holds a NUL, where a plain C string would end; the -1
    // leaves out only the closing terminator.
    const QByteArray pdf(pdfBytes, sizeof(pdfBytes) - 1);
    const QByteArray txt = QStringLiteral("Zeile ä€\r\n.\r\nnoch eine\r\n").toUtf8();
    const QString f1 = file(QStringLiteral("Liste 1,2.pdf"), pdf);
    const QString f2 = file(QStringLiteral("Ü \"x\".txt"), txt);
    rec.Betreff = QStringLiteral("Preisliste ä€");
    rec.Text = QStringLiteral("Guten Tag,\nanbei die Preise ä€\n.\nGruß");
    // The names contain a comma and quotes, so the list has to be built with toCommaText() to come
    // apart again into two paths.
    rec.Anhaenge = toCommaText({f1, f2});

    ASSERT_TRUE(smtp.SendMail(QStringLiteral("a@kunde.test"))) << smtp.Status.toStdString();
    EXPECT_EQ(smtp.Status, QStringLiteral("Mail an : a@kunde.test versendet"));
    ASSERT_TRUE(smtp.SendMail(QStringLiteral("b@kunde.test"))) << smtp.Status.toStdString();
    EXPECT_EQ(smtp.Status, QStringLiteral("Mail an : b@kunde.test versendet"));

    // Ends the test on a wrong count, since the loop below fetches messages 1 and 2 by number.
    ASSERT_EQ(server.messageCount(), 2);
    const char* recipients[] = {"a@kunde.test", "b@kunde.test"};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QJsonObject env = server.envelope(n);
        // Exactly one recipient in the envelope, and further down only that one in the To header,
        // so neither customer sees the other.
        EXPECT_EQ(env.value("rcpt").toArray(), QJsonArray{QString::fromLatin1(recipients[n - 1])});
        EXPECT_EQ(env.value("from").toString(), QStringLiteral("kasse@kistenhof.test"));
        EXPECT_TRUE(env.value("tls").toBool());
        const QJsonObject m = server.message(n);
        // Counts what the parser found wrong with the message structure; zero means that it is
        // well formed.
        EXPECT_EQ(m.value("defects").toInt(), 0);
        EXPECT_EQ(m.value("to").toString(), QString::fromLatin1(recipients[n - 1]));
        EXPECT_EQ(m.value("subject").toString(), QStringLiteral("Preisliste ä€"));
        EXPECT_EQ(m.value("x_mailer").toString(), QStringLiteral("KISTENHOF E-Mail"));
        // Line feeds arrive as CRLF, and the line with the single dot neither ended the mail nor
        // got lost.
        EXPECT_EQ(m.value("text").toString(), QStringLiteral("Guten Tag,\r\nanbei die Preise ä€\r\n.\r\nGruß"));
        EXPECT_EQ(m.value("charset").toString(), QStringLiteral("utf-8"));
        const QJsonArray parts = m.value("attachments").toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].toObject().value("filename").toString(), QStringLiteral("Liste 1,2.pdf"));
        // This base64 is only how the server's JSON carries the bytes. The encoding of the part in
        // the mail itself is checked in the loop below.
        EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject().value("data").toString().toLatin1()), pdf);
        EXPECT_EQ(parts[1].toObject().value("filename").toString(), QStringLiteral("Ü \"x\".txt"));
        EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject().value("data").toString().toLatin1()), txt);
        for (const auto& p : parts)
            EXPECT_EQ(p.toObject().value("encoding").toString(), QStringLiteral("base64"));
    }
    // The password went over TLS only: every AUTH follows a STARTTLS.
    const QStringList cmds = server.commands();
    // Two of each for two mails: every SendMail has a connection of its own and logs in anew.
    EXPECT_EQ(cmds.count(QStringLiteral("AUTH")), 2);
    EXPECT_EQ(cmds.count(QStringLiteral("STARTTLS")), 2);
    EXPECT_LT(cmds.indexOf(QStringLiteral("STARTTLS")), cmds.indexOf(QStringLiteral("AUTH")));
}

TEST_F(SmtpSend, BlankAttachmentListAttachesNothingAndWithoutAuthenticationNoLogInIsTried)
{
    SmtpTestServer server(starttlsAuth());
    ASSERT_SERVER(server);
    aim(server, false);
    // Blanks alone must count as an empty list and not as the name of a file, which would make the
    // send fail.
    rec.Anhaenge = QStringLiteral("   ");
    ASSERT_TRUE(smtp.SendMail(QStringLiteral("a@kunde.test"))) << smtp.Status.toStdString();
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_TRUE(server.message(1).value("attachments").toArray().isEmpty());
    EXPECT_EQ(server.message(1).value("text").toString(), QStringLiteral("Hallo"));
    const QStringList cmds = server.commands();
    // The server offers the log-in and rec holds valid data, yet the false flag keeps them unused.
    EXPECT_FALSE(cmds.contains(QStringLiteral("AUTH")));
    // Offered, so taken.
    EXPECT_TRUE(cmds.contains(QStringLiteral("STARTTLS")));
    EXPECT_TRUE(server.envelope(1).value("tls").toBool());
}

TEST_F(SmtpSend, WithAuthenticationAServerWithoutStartTlsGetsNeitherPasswordNorMail)
{
    // The server would take AUTH on the plain line.
    SmtpTestServer server({QStringLiteral("plain"), QStringLiteral("kasse@kistenhof.test:geheim"), {}});
    ASSERT_SERVER(server);
    aim(server, true);
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("a@kunde.test")));
    EXPECT_TRUE(smtp.Status.startsWith(QStringLiteral("Mail an : a@kunde.test nicht versendet\n"))) << smtp.Status.toStdString();
    // The reason stands on the lines after the fixed first one, and it has to name what the server
    // lacks.
    EXPECT_TRUE(smtp.Status.contains(QStringLiteral("STARTTLS"))) << smtp.Status.toStdString();
    EXPECT_EQ(server.messageCount(), 0);
    const QStringList cmds = server.commands();
    EXPECT_FALSE(cmds.contains(QStringLiteral("AUTH")));
    // Without a MAIL command no envelope was begun, so sender, recipient and text stayed here as
    // well.
    EXPECT_FALSE(cmds.contains(QStringLiteral("MAIL")));
}

TEST_F(SmtpSend, ImplicitTlsPortSendsAndAServerCertificateNobodyTrustsStopsIt)
{
    SmtpTestServer server({QStringLiteral("implicit"), QStringLiteral("kasse@kistenhof.test:geheim"), {}});
    ASSERT_SERVER(server);
    aim(server, true);
    // Makes the server's port the one where TLS begins with the connection, without a STARTTLS
    // command. It must equal rec.Port, so it is set from the same server.
    smtp.ImplizitTlsPort = server.port();
    ASSERT_TRUE(smtp.SendMail(QStringLiteral("a@kunde.test"))) << smtp.Status.toStdString();
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_TRUE(server.envelope(1).value("tls").toBool());
    EXPECT_FALSE(server.commands().contains(QStringLiteral("STARTTLS")));

    // No CA file: the system's store does not know the test certificate.
    setCaFile(QString());
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("b@kunde.test")));
    EXPECT_TRUE(smtp.Status.startsWith(QStringLiteral("Mail an : b@kunde.test nicht versendet\nZertifikat")))
        << smtp.Status.toStdString();
    // Below the German heading the status also carries the English reason text.
    EXPECT_TRUE(smtp.Status.contains(QStringLiteral("certificate"))) << smtp.Status.toStdString();
    // Still the one mail from before; the second send was stopped at the certificate.
    EXPECT_EQ(server.messageCount(), 1);
}

TEST_F(SmtpSend, WrongPasswordAndClosedPortSendNothingAndSaySo)
{
    SmtpTestServer server(starttlsAuth());
    ASSERT_SERVER(server);
    // The server knows only "geheim", so the log-in itself fails while connection and TLS work.
    aim(server, true, QStringLiteral("falsch"));
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("a@kunde.test")));
    EXPECT_TRUE(smtp.Status.startsWith(QStringLiteral("Mail an : a@kunde.test nicht versendet\nAnmeldung abgelehnt")))
        << smtp.Status.toStdString();
    EXPECT_EQ(server.messageCount(), 0);
    EXPECT_FALSE(server.commands().contains(QStringLiteral("MAIL")));

    // Only the port changes. The same call now reports a missing connection instead of a refused
    // log-in, so the two causes can be told apart.
    rec.Port = kh::test::closedPort();
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("a@kunde.test")));
    EXPECT_TRUE(smtp.Status.startsWith(QStringLiteral("Mail an : a@kunde.test nicht versendet\nKeine Verbindung zum Server")))
        << smtp.Status.toStdString();
}

TEST_F(SmtpSend, OfThreeRecipientsTheRefusedSecondFailsAloneWithThreeStatusMessages)
{
    // The last field makes the server refuse this one recipient and take the others.
    SmtpTestServer server({QStringLiteral("starttls"), QStringLiteral("kasse@kistenhof.test:geheim"),
                           {QStringLiteral("weg@kunde.test")}});
    ASSERT_SERVER(server);
    aim(server, true);
    QStringList statuses;
    // 120 characters: the SMTP way sends the first 100.
    const QString subject = QStringLiteral("Ä").repeated(60) + QStringLiteral("x").repeated(60);
    // Sends one mail per recipient in list order and reports a status after each, whether it
    // worked or not. The refusal in the middle must not stop the third.
    sendeUeberSmtp(smtp, rec,
                   {subject, QStringLiteral("Text"),
                    {QStringLiteral("a@kunde.test"), QStringLiteral("weg@kunde.test"), QStringLiteral("c@kunde.test")}, {}},
                   [&](const QString& s) { statuses << s; });
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[0], QStringLiteral("Mail an : a@kunde.test versendet"));
    EXPECT_TRUE(statuses[1].startsWith(QStringLiteral("Mail an : weg@kunde.test nicht versendet\n"))) << statuses[1].toStdString();
    EXPECT_EQ(statuses[2], QStringLiteral("Mail an : c@kunde.test versendet"));
    ASSERT_EQ(server.messageCount(), 2);
    EXPECT_EQ(server.envelope(1).value("rcpt").toArray(), QJsonArray{QStringLiteral("a@kunde.test")});
    EXPECT_EQ(server.envelope(2).value("rcpt").toArray(), QJsonArray{QStringLiteral("c@kunde.test")});
    // Characters are counted, not bytes: 60 Ä and 40 x remain of 60 and 60. A cut at 100 bytes of
    // UTF-8 would leave only 50 Ä.
    EXPECT_EQ(server.message(2).value("subject").toString(), subject.left(100));
    // The shortened subject is also written into the record, where it replaces the "Test" from
    // SetUp.
    EXPECT_EQ(rec.Betreff, subject.left(100));
}

TEST_F(SmtpSend, AnAddressWithALineBreakOrAMissingFileFailsBeforeTheServerIsAsked)
{
    SmtpTestServer server(starttlsAuth());
    ASSERT_SERVER(server);
    aim(server, true);
    const QString injected = QStringLiteral("a@b.de\r\nBcc: c@d.de");
    EXPECT_FALSE(smtp.SendMail(injected));
    // The refused address appears in the status exactly as given, line break included.
    EXPECT_EQ(smtp.Status, QStringLiteral("Mail an : ") + injected + QStringLiteral(" nicht versendet\nE-Mail nicht korrekt!"));

    // The first file exists and the second does not. One unreadable file holds back the whole
    // mail, and the status names its path.
    rec.Anhaenge = toCommaText({file(QStringLiteral("da.txt"), "x"), dir.filePath(QStringLiteral("fehlt.pdf"))});
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("a@kunde.test")));
    EXPECT_EQ(smtp.Status, QStringLiteral("Mail an : a@kunde.test nicht versendet\nAnhang nicht lesbar: ")
                               + dir.filePath(QStringLiteral("fehlt.pdf")));
    EXPECT_EQ(server.messageCount(), 0);
    // The server noted no command for either send: both checks come before the SMTP dialogue.
    EXPECT_TRUE(server.commands().isEmpty()) << server.commands().join(u' ').toStdString();
}

TEST_F(SmtpSend, CheckConnectsStartsTlsAndLogsInButSendsNothing)
{
    SmtpTestServer server(starttlsAuth());
    ASSERT_SERVER(server);
    aim(server, true);
    // Without an argument the check uses rec. It goes as far as the log-in and stops before MAIL.
    smtp.checkSMTP();
    EXPECT_EQ(smtp.Status, QStringLiteral("Connect OK"));
    QStringList cmds = server.commands();
    EXPECT_TRUE(cmds.contains(QStringLiteral("STARTTLS")));
    EXPECT_TRUE(cmds.contains(QStringLiteral("AUTH")));
    EXPECT_FALSE(cmds.contains(QStringLiteral("MAIL")));

    // A copy with a wrong password: the record stays as it is.
    SmtpRec probe = rec;
    probe.Passwort = QStringLiteral("falsch");
    // Unlike SendMail, which returns false, the check throws. The status is already set when the
    // exception arrives.
    EXPECT_THROW(smtp.checkSMTP(probe), std::exception);
    EXPECT_TRUE(smtp.Status.startsWith(QStringLiteral("Connect-Fehler\nParameter prüfen\nAnmeldung abgelehnt")))
        << smtp.Status.toStdString();
    // The wrong password was only in the copy, and the check does not write the copy back into
    // rec.
    EXPECT_EQ(rec.Passwort, QStringLiteral("geheim"));
    EXPECT_FALSE(server.commands().contains(QStringLiteral("MAIL")));
    EXPECT_EQ(server.messageCount(), 0);

    probe.Port = kh::test::closedPort();
    // Written out instead of EXPECT_THROW because the text of the exception is needed for the
    // comparison.
    try {
        smtp.checkSMTP(probe);
        // Reached only if nothing was thrown; it marks the test as failed without throwing itself.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The status is two fixed lines followed by exactly the text of the exception, so both
        // tell the same reason.
        EXPECT_EQ(smtp.Status, QStringLiteral("Connect-Fehler\nParameter prüfen\n") + QString::fromUtf8(e.what()));
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Keine Verbindung zum Server")));
    }
}
