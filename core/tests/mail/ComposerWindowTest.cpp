// The composer "Mailversand" and the settings dialog "Mail SMTP" offscreen:
// the address pages over the tenant's customers and suppliers (both
// engines), the list rules at the controls, the contacts file, the desktop
// hand-over and the SMTP way; the check and the sends off the UI thread
// behind the progress window, which really stops them.
#include "RecordingXdgEmail.h"
#include "SmtpTestServer.h"

#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/ui/MailBackground.h"
#include "core/mail/ui/TFrm_Mailneu.h"
#include "core/mail/ui/Tfrm_MailSMTP.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/TFrm_Abbruch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kh;

namespace {

// Keeps the text of each box and answers OK if the box offers it, otherwise 0.
class Recorder : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        return buttons & PromptOk ? PromptOk : 0;
    }
    QStringList texts;
};

// Runs steps on the next modal dialog of type W once it shows.
template<class W>
void whenShown(std::function<void(W&)> steps)
{
    // A modal dialog holds up its caller until it is closed, so the steps have to be arranged
    // beforehand. The timer then runs them from within the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The steps are copied into the slot, because whenShown has returned long before it fires.
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        // If the active dialog is of another type or not visible yet, the timer simply tries again
        // 10 ms later.
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // Stopped before the steps run: they may open a nested event loop, in which a further tick
        // would start them a second time.
        timer->stop();
        // The timer is still sending its signal here, so it can't be deleted at once.
        timer->deleteLater();
        steps(*w);
    });
    timer->start();
}

// Ticks each entry with this text, so two entries of the same name are both ticked; the test of
// the contacts relies on that.
void check(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            list->item(i)->setCheckState(Qt::Checked);
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives the composer a database with customers and suppliers and an environment whose callbacks
// count, record or answer from a list, so the tests can see what the window asked for without real
// dialogs or programs.
class MailComposer : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base leaves only the base's SetUp; without this line
        // the tables would be created regardless.
        if (IsSkipped() || HasFatalFailure())
            return;
        setPrompts(&prompts);
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER")});
        int nr = 0;
        // One customer for each rule: an address in two spellings, an ordinary one, one with a
        // line break that would begin a mail header of its own, and an empty one. Beta is inserted
        // before Alpha, so the sorted list differs from the order of the rows.
        for (const auto& [name, mail] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Beta Obst", "A@KUNDE.DE"}, {"Alpha Obst", "a@kunde.de"}, {"Gamma Gemüse", "g@kunde.de"},
                 {"Injekt", "a@b.de\r\nBcc: c@d.de"}, {"Leer", ""}})
            kh::test::insertRow(db(), QStringLiteral("KUNDEN"),
                                {{"KD_NUMMER", ++nr}, {"KD_NAME1", QString::fromUtf8(name)}, {"KD_EMAIL", QString::fromUtf8(mail)}});
        kh::test::insertRow(db(), QStringLiteral("LIEFER"),
                            {{"LI_NUMMER", 1}, {"LI_NAME1", QStringLiteral("Hof Lindner")}, {"LI_EMAIL", QStringLiteral("l@hof.de")}});
        u.smtp = &smtp;
        u.rec = &rec;
        u.verbindung = [this] { return &db(); };
        u.mailzeileOeffnen = [this] { ++zeileGeoeffnet; };
        u.mailzeileSchliessen = [this] { ++zeileGeschlossen; };
        u.kontaktDatei = [] { return QStringLiteral(KH_SOURCE_DIR "/core/tests/mail/fixtures/KONTAKTE.VCF"); };
        // Hands out the prepared replies in order. When they are used up, a further question gets
        // an empty text.
        u.eingabe = [this](const QString&, const QString&, const QString&) { return antworten.isEmpty() ? QString() : antworten.takeFirst(); };
        u.dateiOeffnen = [this](const QString& f) { geoeffnet << f; };
    }
    void TearDown() override
    {
        // The prompts are global, and the recorder dies with the fixture, so it is taken out
        // first.
        setPrompts(nullptr);
        DbEngineTest::TearDown();
    }

    Recorder prompts;
    // Has to stand before smtp, whose constructor takes it: members are set up in the order of
    // their declaration.
    SmtpRec rec;
    TDMSMTP smtp{rec};
    MailneuUmgebung u;
    QStringList antworten, geoeffnet;
    int zeileGeoeffnet = 0, zeileGeschlossen = 0;
};

} // namespace

TEST_P(MailComposer, RecipientsComeOnceFromEveryPageAndOnlyValidOnes)
{
    TFrm_Mailneu w(u);
    // The customer window's preset: an address with a line break never gets in.
    w.vorbelegen(QStringLiteral("Mail an :"), tempDir(), QStringLiteral("a@b.de\r\nBcc: c@d.de"), QString(), QString(),
                 QStringLiteral("*.*"));
    EXPECT_TRUE(w.Empfaenger.isEmpty());
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("E-Mail nicht korrekt!")});
    EXPECT_EQ(w.Ed_Subject->text(), QStringLiteral("Mail an :"));
    w.FormActivate();
    w.FormActivate();
    EXPECT_EQ(zeileGeoeffnet, 2);
    // Each customer once however often the window comes to the front; the
    // one without an address not at all.
    EXPECT_EQ(items(w.LB_Kunden), (QStringList{"Alpha Obst/a@kunde.de", "Beta Obst/A@KUNDE.DE", "Gamma Gemüse/g@kunde.de",
                                               "Injekt/a@b.de\r\nBcc: c@d.de"}));
    EXPECT_EQ(items(w.Lb_Liefer), QStringList{QStringLiteral("Hof Lindner")});

    prompts.texts.clear();
    // The first reply is accepted and the second has no @, so two clicks give one entry and one
    // box.
    antworten = {QStringLiteral("A@kunde.de"), QStringLiteral("kein-at")};
    w.BB_Hinzufuegen->click();
    w.BB_Hinzufuegen->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("E-Mail nicht korrekt!")});
    // By hand and from the page: one entry; two customers of one address
    // checked: once; the broken address refused.
    w.KundeDoppelklick(0);
    check(w.LB_Kunden, QStringLiteral("Alpha Obst/a@kunde.de"));
    check(w.LB_Kunden, QStringLiteral("Beta Obst/A@KUNDE.DE"));
    check(w.LB_Kunden, QStringLiteral("Gamma Gemüse/g@kunde.de"));
    check(w.LB_Kunden, QStringLiteral("Injekt/a@b.de\r\nBcc: c@d.de"));
    w.BB_KundenHinzu->click();
    w.LieferDoppelklick(0);
    EXPECT_EQ(items(w.LB_Empf), (QStringList{"A@kunde.de", "g@kunde.de", "l@hof.de"}));
    EXPECT_EQ(prompts.texts.count(QStringLiteral("E-Mail nicht korrekt!")), 2);

    // The contacts: sorted names; a name twice adds the first card's address.
    w.BB_OutlookLaden->click();
    EXPECT_EQ(items(w.Lb_Outlook), (QStringList{"Bauer Kurz", "Gärtnerei Ähm", "Meyer, Obst", "Meyer, Obst"}));
    // Ticks both cards of this name. The address is looked up by name, so both lead to the same
    // one, which is then entered once.
    check(w.Lb_Outlook, QStringLiteral("Meyer, Obst"));
    w.BB_OutlookHinzu->click();
    EXPECT_EQ(w.Empfaenger.last(), QStringLiteral("einkauf@meyer-obst.test"));
    EXPECT_EQ(w.Empfaenger.count(QStringLiteral("einkauf@meyer-obst.test")), 1);
    // No file: the no-connection text, the list as it was.
    u.kontaktDatei = [this] { return tempDir() + QStringLiteral("/KONTAKTE.VCF"); };
    prompts.texts.clear();
    // The callback in u was exchanged after the window had been built and must still take effect,
    // so the window has to work on u itself and not on a copy.
    w.BB_OutlookLaden->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Keine Verbindung zu Outlook ")});
    EXPECT_EQ(w.Lb_Outlook->count(), 4);

    // "Entfernen" (and Delete) selects the entry now at the same place.
    w.LB_Empf->setCurrentRow(1);
    w.BB_Entfernen->click();
    EXPECT_EQ(items(w.LB_Empf), (QStringList{"A@kunde.de", "l@hof.de", "einkauf@meyer-obst.test"}));
    EXPECT_EQ(w.LB_Empf->currentRow(), 1);
    // The list can take the keyboard focus only in a window that is shown.
    w.show();
    w.LB_Empf->setFocus();
    QTest::keyClick(w.LB_Empf, Qt::Key_Delete);
    EXPECT_EQ(items(w.LB_Empf), (QStringList{"A@kunde.de", "einkauf@meyer-obst.test"}));
    w.BB_ListeLoeschen->click();
    EXPECT_TRUE(w.Empfaenger.isEmpty());
    w.FormClose();
    EXPECT_EQ(zeileGeschlossen, 1);
}

TEST_P(MailComposer, FilesOfTheDirectoryAreAttachedOnceAndOpenedByTheirProgram)
{
    // The mask has to leave out bild.png. ANDERE.TXT shows that case does not matter, neither for
    // the match nor for the file's place in the list.
    for (const char* name : {"liste.txt", "ANDERE.TXT", "bild.png"}) {
        QFile f(tempDir() + u'/' + QString::fromLatin1(name));
        f.open(QIODevice::WriteOnly);
    }
    TFrm_Mailneu w(u);
    w.vorbelegen(QStringLiteral("x"), tempDir(), QString(), QStringLiteral("/archiv/beleg.pdf"), QStringLiteral("Text"), QString());
    // The default mask "*.Txt", without regard to case.
    EXPECT_EQ(items(w.FLB), (QStringList{"ANDERE.TXT", "liste.txt"}));
    EXPECT_EQ(w.MM_Text->toPlainText(), QStringLiteral("Text"));
    w.FLB->setCurrentRow(1);
    // Attaches the same file by the button and by a direct call of the handler; it is listed once,
    // behind the preset attachment.
    w.BB_DateiAnhaengen->click();
    w.DateiAnhaengenClick();
    EXPECT_EQ(w.Anhaenge, (QStringList{"/archiv/beleg.pdf", tempDir() + QStringLiteral("/liste.txt")}));
    w.BB_DateiOeffnen->click();
    EXPECT_EQ(geoeffnet, QStringList{tempDir() + QStringLiteral("/liste.txt")});
    // Row 0 is the preset attachment; the file added from the directory has to stay.
    w.Lb_Anhang->setCurrentRow(0);
    w.BB_Entf->click();
    EXPECT_EQ(items(w.Lb_Anhang), QStringList{tempDir() + QStringLiteral("/liste.txt")});
}

TEST_P(MailComposer, DesktopWayHandsEachRecipientOverWithEveryFileAndTheSmtpWayAsksTheSettingsFirst)
{
    kh::test::SmtpTestServer server({QStringLiteral("starttls"), QString(), {}});
    ASSERT_TRUE(server.started()) << server.startError().toStdString();
    kh::test::RecordingXdgEmail xdg;
    // The name contains a space and a comma and must still arrive as a single argument after
    // --attach.
    const QString pdf = tempDir() + QStringLiteral("/Liste 1,2.pdf");
    {
        QFile f(pdf);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4");
    }
    TFrm_Mailneu w(u);
    const QString subject = QStringLiteral("S").repeated(120);
    w.vorbelegen(subject, tempDir(), QStringLiteral("a@kunde.de"), pdf, QStringLiteral("Hallo"), QString());
    antworten = {QStringLiteral("b@kunde.de")};
    w.BB_Hinzufuegen->click();
    // One click starts the mail program once for each recipient, as the two recorded calls show.
    w.Sb_SendOutlook->click();
    const QList<QStringList> calls = xdg.recorded();
    ASSERT_EQ(calls.size(), 2);
    // Nothing is shortened on this way: the 120 characters of the subject arrive in full.
    EXPECT_EQ(calls[1], (QStringList{"--utf8", "--subject", subject, "--body", "Hallo", "--attach", pdf, "b@kunde.de"}));
    // No outbox notice: the user sends from the mail program.
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'|').toStdString();

    xdg.entfernen();
    w.Sb_SendOutlook->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Keine Verbindung zu Outlook ")});
    EXPECT_EQ(xdg.recorded().size(), 2);

    // "Mail -> SMTP", the settings dialog cancelled: nothing goes.
    IniFile ini(tempDir() + QStringLiteral("/KISTENHOF.INI"));
    // Enters the test certificate as the CA file, so that the encrypted connection to the local
    // server can be verified.
    ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFILE"), kh::test::testCertificate().cert);
    // Has to be on disk before the mails go out, because smtp is given the path and not this
    // object.
    ini.save();
    smtp.IniDatei = ini.path();
    rec.Absender = QStringLiteral("kasse@kistenhof.test");
    rec.Server = QStringLiteral("localhost");
    rec.Port = server.port();
    prompts.texts.clear();
    // Arranged before the click, which does not return until the settings dialog has been closed.
    whenShown<Tfrm_MailSMTP>([](Tfrm_MailSMTP& d) {
        // A changed field followed by Cancel: the record must still say localhost afterwards.
        d.Edit1->setText(QStringLiteral("geaendert.test"));
        d.BB_Cancel->click();
    });
    w.SB_SendSMTP->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Abbruch Senden über SMTP")});
    EXPECT_EQ(rec.Server, QStringLiteral("localhost"));
    EXPECT_EQ(server.messageCount(), 0);

    // Confirmed: one mail and one status message per recipient.
    prompts.texts.clear();
    whenShown<Tfrm_MailSMTP>([](Tfrm_MailSMTP& d) { d.BB_OK->click(); });
    w.SB_SendSMTP->click();
    EXPECT_EQ(prompts.texts, (QStringList{"Mail an : a@kunde.de versendet", "Mail an : b@kunde.de versendet"}));
    ASSERT_EQ(server.messageCount(), 2);
    // Unlike the desktop way, SMTP cuts the subject: 100 of the 120 characters arrive. Messages
    // are counted from 1, so this is the second recipient's.
    EXPECT_EQ(server.message(2).value("subject").toString(), subject.left(100));
    EXPECT_EQ(server.message(2).value("attachments").toArray().size(), 1);
}

KH_INSTANTIATE_DB_TEST(MailComposer);

namespace {

// Gives the settings dialog a filled record and a settings file in a temporary directory, without
// a database. The port is left to the tests, since it depends on the server they start.
class MailSettingsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setPrompts(&prompts);
        smtp.IniDatei = dir.filePath(QStringLiteral("KISTENHOF.INI"));
        IniFile ini(smtp.IniDatei);
        ini.writeString(QStringLiteral("MAIL"), QStringLiteral("CAFILE"), kh::test::testCertificate().cert);
        ini.save();
        rec.Absender = QStringLiteral("kasse@kistenhof.test");
        rec.Server = QStringLiteral("localhost");
        rec.Authentifizierung = true;
        rec.Benutzer = QStringLiteral("kasse@kistenhof.test");
        rec.Passwort = QStringLiteral("geheim");
    }
    void TearDown() override { setPrompts(nullptr); }
    Recorder prompts;
    QTemporaryDir dir;
    SmtpRec rec;
    TDMSMTP smtp{rec};
};

} // namespace

TEST_F(MailSettingsDialog, CancelKeepsTheRecordOkTakesTheFieldsWholeAndAPortMustBeAWholeNumber)
{
    rec.Port = 587;
    const SmtpRec before = rec;
    whenShown<Tfrm_MailSMTP>([](Tfrm_MailSMTP& d) {
        d.Edit1->setText(QStringLiteral("anders.test"));
        d.cb_aut->setChecked(false);
        d.BB_Cancel->click();
    });
    // The result is 2 for Cancel and 1 for OK, and only OK may change the record.
    EXPECT_EQ(MailAnSMTP(smtp, rec), 2);
    EXPECT_EQ(rec.Server, before.Server);
    EXPECT_TRUE(rec.Authentifizierung);

    // Long values show that the user name and the password are taken over without being cut.
    const QString longUser = QStringLiteral("buchhaltung.versand@obst-und-gemuese-grosshandel.test");
    whenShown<Tfrm_MailSMTP>([&](Tfrm_MailSMTP& d) {
        EXPECT_EQ(d.Edit2->text(), QStringLiteral("587"));
        EXPECT_EQ(d.Edit4->echoMode(), QLineEdit::Password);
        // 58x is not a whole number, so OK brings up one box and leaves the dialog open. The same
        // steps can then go on with 465 and press OK again.
        d.Edit2->setText(QStringLiteral("58x"));
        d.BB_OK->click();
        EXPECT_TRUE(d.isVisible());
        d.Edit2->setText(QStringLiteral("465"));
        d.Edit3->setText(longUser);
        d.Edit4->setText(QStringLiteral("ein sehr langes Passwort"));
        d.BB_OK->click();
    });
    EXPECT_EQ(MailAnSMTP(smtp, rec), 1);
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("ungültige Eingabe")});
    EXPECT_EQ(rec.Port, 465);
    EXPECT_EQ(rec.Benutzer, longUser);
    EXPECT_EQ(rec.Passwort, QStringLiteral("ein sehr langes Passwort"));
}

TEST_F(MailSettingsDialog, CheckTestsTheFieldsOnACopyAndShowsTheStatus)
{
    kh::test::SmtpTestServer server({QStringLiteral("starttls"), QStringLiteral("kasse@kistenhof.test:geheim"), {}});
    ASSERT_TRUE(server.started()) << server.startError().toStdString();
    // The server does not listen on port 1. The check can only succeed if it takes the port from
    // the field, and the record must still hold 1 after it.
    rec.Port = 1;
    // Filled and clicked without being run as a modal dialog, so whenShown is not needed here.
    Tfrm_MailSMTP d(smtp);
    d.fill(rec);
    d.Edit2->setText(QString::number(server.port()));
    d.BB_Check->click();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Connect OK")});
    EXPECT_EQ(rec.Port, 1);
    d.Edit4->setText(QStringLiteral("falsch"));
    d.BB_Check->click();
    ASSERT_EQ(prompts.texts.size(), 2);
    EXPECT_TRUE(prompts.texts[1].startsWith(QStringLiteral("Connect-Fehler\nParameter prüfen\nAnmeldung abgelehnt")));
    // Both checks end with the login at the latest; neither begins a mail.
    EXPECT_FALSE(server.commands().contains(QStringLiteral("MAIL")));
}

TEST_F(MailSettingsDialog, CheckAndSendRunBehindTheProgressWindowWhoseAbbruchStopsThem)
{
    // A server that takes the connection and never greets.
    kh::test::SmtpTestServer server({QStringLiteral("silent"), QString(), {}});
    ASSERT_TRUE(server.started()) << server.startError().toStdString();
    rec.Port = server.port();
    TFrm_Abbruch progress;
    installMailBackground(smtp);

    // Run 0 takes the check, which throws when it is stopped, and run 1 the sending, which returns
    // false. The second run also shows that a stop does not carry over to the next job.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        int ticks = 0;
        // Ticks only while the event loop of the UI thread is running, so the count tells whether
        // the mail job held it up.
        QTimer painter;
        QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
        painter.start(20);
        bool shown = false;
        // Fires while the call below is still waiting for the server. The visibility is noted
        // before the click, because the window is hidden again once the job has stopped.
        QTimer::singleShot(600, [&] {
            shown = progress.isVisible();
            progress.SB_Abbruch->click();
        });
        QElapsedTimer clock;
        clock.start();
        if (run == 0) {
            EXPECT_THROW(smtp.checkSMTP(), std::exception);
            EXPECT_EQ(smtp.Status, QStringLiteral("Connect-Fehler\nParameter prüfen\nAbbruch"));
        } else {
            EXPECT_FALSE(smtp.SendMail(QStringLiteral("a@kunde.test")));
            EXPECT_EQ(smtp.Status, QStringLiteral("Mail an : a@kunde.test nicht versendet\nAbbruch"));
        }
        // Stopped well before any time-out, while the UI went on.
        EXPECT_LT(clock.elapsed(), 5000);
        // 600 ms at one tick in 20 ms make about 30 ticks; the limit of 10 leaves room for a slow
        // machine, yet fails if the UI stood still.
        EXPECT_GT(ticks, 10);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(progress.isVisible());
    }
}
