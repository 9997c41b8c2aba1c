// The exchange mail dialog offscreen: its presets, the desktop way's check
// and one hand-over per recipient, and the SMTP way against a real server.
#include "RecordingXdgEmail.h"
#include "SmtpTestServer.h"

#include "exchange/common/ui/Tfrm_mail.h"

#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/ui/Tfrm_MailSMTP.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kh;
using namespace kh::exchange;

namespace {

// Collects the texts of the list in row order, so a test can compare them with a plain string
// list.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives each test a fresh directory, a mail module and an environment whose prompts are answered
// from a queue, so the dialog runs without a user.
class MailDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two names match the mask *.adt and one does not, so a listing that ignores the mask
        // shows up as a third entry.
        for (const char* f : {"Beleg.adt", "BelegPos.adt", "liste.txt"}) {
            QFile file(dir.filePath(QLatin1String(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        u.smtp = &smtp;
        u.rec = &rec;
        // Each question takes the next queued answer; an empty queue gives an empty string. The
        // lambda holds this, so the environment must not be used after the fixture is gone.
        u.eingabe = [this](const QString&, const QString&, const QString&) { return antworten.isEmpty() ? QString() : antworten.takeFirst(); };
        u.kontaktDatei = [] { return QString(); };
    }
    // The dialog with three recipients and both exchange files.
    void fill(Tfrm_mail& w, const QString& subject)
    {
        // The presets bring the first recipient and the first attachment.
        w.vorbelegen(subject, dir.path(), QStringLiteral("a@kunde.de"), dir.filePath(QStringLiteral("Beleg.adt")),
                     QStringLiteral("Belegtransfer"), QStringLiteral("*.adt"));
        antworten = {QStringLiteral("b@kunde.de"), QStringLiteral("c@kunde.de")};
        w.BB_Hinzufuegen->click();
        w.BB_Hinzufuegen->click();
        // The second file is appended to the attachment list directly, without going through the
        // file list of the dialog.
        w.Anhaenge << dir.filePath(QStringLiteral("BelegPos.adt"));
    }

    QTemporaryDir dir;
    SmtpRec rec;
    // Built from rec, which therefore has to be declared before it.
    TDMSMTP smtp{rec};
    MailneuUmgebung u;
    QStringList antworten;
};

TEST_F(MailDialog, TheOpenerPresetsOnlyWhatIsGivenAndListsTheMaskedFiles)
{
    test::RecordingPrompts prompts;
    // ZeigeMailDialog takes no environment but uses the global one, so the fixture's replaces it
    // for this call and the saved copy is put back afterwards.
    MailneuUmgebung& global = mailneuUmgebung();
    const MailneuUmgebung saved = global;
    global = u;
    QStringList files, empf, anh;
    QString subject, body, caption;
    // Has to be registered before the opener, whose exec blocks until the dialog is closed. The
    // values are copied out here because the dialog no longer exists once the opener returns.
    test::whenModal<Tfrm_mail>([&](Tfrm_mail& w) {
        files = items(w.FLB);
        empf = w.Empfaenger;
        anh = w.Anhaenge;
        subject = w.Ed_Subject->text();
        body = w.MM_Text->toPlainText();
        caption = w.windowTitle();
        w.reject();
    });
    ZeigeMailDialog(QStringLiteral("Lieferscheintransfer"), dir.path(), QString(), QString(), QStringLiteral("Belegtransfer"),
                    QStringLiteral("*.adt"));
    global = saved;
    EXPECT_EQ(caption, QStringLiteral("Mailversand"));
    EXPECT_EQ(files, QStringList({QStringLiteral("Beleg.adt"), QStringLiteral("BelegPos.adt")}));
    // Recipient and attachment were passed empty and must not turn into empty list entries.
    EXPECT_TRUE(empf.isEmpty());
    EXPECT_TRUE(anh.isEmpty());
    EXPECT_EQ(subject, QStringLiteral("Lieferscheintransfer"));
    EXPECT_EQ(body, QStringLiteral("Belegtransfer"));
}

TEST_F(MailDialog, TheDesktopWayNeedsRecipientSubjectAndAttachmentAndHandsOverOneMailPerRecipient)
{
    test::RecordingPrompts prompts;
    test::RecordingXdgEmail xdg;
    Tfrm_mail w(u);
    // Recipients and attachments are present, so the empty subject alone must cause the refusal.
    fill(w, QString());
    w.Sb_SendOutlook->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Mail nicht korrekt !")});
    // The refusal has to come before the hand-over: no call may have reached the recorder.
    EXPECT_TRUE(xdg.recorded().isEmpty());

    // Drops the first notice, so that the check at the end sees only what the second click shows.
    prompts.texts.clear();
    w.Ed_Subject->setText(QStringLiteral("Lieferscheintransfer"));
    w.Sb_SendOutlook->click();
    const QList<QStringList> calls = xdg.recorded();
    // Stops the test here on a wrong count, since the loop indexes three calls.
    ASSERT_EQ(calls.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each call carries both files and ends with its own recipient, in the order of the
        // recipient list.
        EXPECT_EQ(calls[i].count(QStringLiteral("--attach")), 2);
        EXPECT_EQ(calls[i].last(), w.Empfaenger[i]);
    }
    EXPECT_TRUE(prompts.texts.isEmpty()) << "no outbox notice";
}

TEST_F(MailDialog, TheSmtpWaySendsEachRecipientAMailWithBothFilesAlsoWithoutASubject)
{
    test::SmtpTestServer server({QStringLiteral("starttls"), QString(), {}});
    ASSERT_TRUE(server.started()) << server.startError().toStdString();
    // Names the test certificate as CA file for the STARTTLS connection. The file must be saved
    // before the mail module gets its path.
    IniFile ini(dir.filePath(QStringLiteral("KISTENHOF.INI")));
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFILE"), test::testCertificate().cert);
    ini.save();
    smtp.IniDatei = ini.path();
    rec.Absender = QStringLiteral("btrans@kistenhof.test");
    rec.Server = QStringLiteral("localhost");
    rec.Port = server.port();
    test::RecordingPrompts prompts;
    Tfrm_mail w(u);
    // The empty subject is deliberate: the check of the desktop way does not apply to SMTP.
    fill(w, QString());
    // The click on send opens a second modal dialog, so its confirmation has to be arranged before
    // the click.
    test::whenModal<Tfrm_MailSMTP>([](Tfrm_MailSMTP& d) { d.BB_OK->click(); });
    w.SB_SendSMTP->click();
    EXPECT_EQ(prompts.texts, (QStringList{"Mail an : a@kunde.de versendet", "Mail an : b@kunde.de versendet",
                                          "Mail an : c@kunde.de versendet"}));
    ASSERT_EQ(server.messageCount(), 3);
    // The server's messages are read from 1 to 3 here, unlike the recorder's calls, which start at
    // 0.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(server.message(i).value("attachments").toArray().size(), 2);
}

} // namespace
