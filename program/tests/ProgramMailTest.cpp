// Mail in the main program as its wiring builds it, on both engines: the
// SMTP module in its start-up place, the mail-server row feeding the mail
// settings when the composer comes up, the composer behind mailComposer()
// (both print dialogs call it), the customer and supplier windows' new mail,
// and the parameters window's connection test.
#include "program/tests/ProgramWindowsFixture.h"

#include "core/db/Connection.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/ui/TFrm_Mailneu.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/testsupport/DbTest.h"
#include "masterdata/MailPassword.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/ui/TFrm_Adressen.h"
#include "masterdata/ui/TFrm_Para.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>

using namespace kh;

namespace {

// Each test starts the program and logs in through the menu, then sets a hook for the next modal
// window before it triggers the action that opens that window. This order matters because a modal
// window keeps the triggering call from returning until it is closed, so only a hook set
// beforehand can work in it.
class ProgramMail : public test::ProgramWindowsTest
{
protected:
    ProgramMail() : ProgramWindowsTest({}) {}
    // The composer the next modal window is: its subject, recipients and
    // attachments, and the mail settings after its activation.
    struct Seen
    {
        QString caption, subject;
        QStringList recipients, attachments;
        SmtpRec rec;
    };
    // Call this before the action that opens the composer. The hook fills the caller's record by
    // reference while the window is open, so the record must live until that action returns. If
    // another window comes up, the record stays empty and the caption check fails.
    void whenComposerShows(Seen& seen)
    {
        test::whenModalWindowShows([&seen, this](QWidget& window) {
            if (auto* c = qobject_cast<TFrm_Mailneu*>(&window)) {
                // Activated by hand because an offscreen window does not reliably get its
                // activation. The settings are taken over in this step, so they are copied after
                // it.
                c->FormActivate();
                seen.caption = c->windowTitle();
                seen.subject = c->Ed_Subject->text();
                seen.recipients = c->Empfaenger;
                seen.attachments = c->Anhaenge;
                // A copy, so the test can compare the values after the composer has closed.
                seen.rec = dm->SMTP_REC;
            }
            // Outside the type check, so that an unexpected window is closed too and cannot block
            // the test.
            window.close();
        });
    }
};

// Port 0 lets the system choose an unused port. The probe is destroyed on return and stops
// listening, so a connection to the returned port finds no server.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST_P(ProgramMail, TheComposerOfThePrintDialogsTakesTheMailServerRowIntoTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    ASSERT_NE(DMSMTP, nullptr);
    // Addresses are compared, not values: the module must work on the central module's own record,
    // because the test later reads the composer's settings from there.
    EXPECT_EQ(&DMSMTP->Rec, &dm->SMTP_REC);
    EXPECT_TRUE(DMSMTP->Hintergrund);
    ASSERT_TRUE(mailComposer());

    // The stored row: the password protected, the user name longer than ten.
    DMBASIS->Qy_B_Mail.Open();
    // Closed before the row is changed, so the composer has to open the query anew and reads the
    // new values.
    DMBASIS->Qy_B_Mail.Close();
    // The columns come back in the record as KH_A1 to Absender, KH_A4 to Server, KH_I2 to Port,
    // KH_L1 to Authentifizierung, KH_A5 to Benutzer and KH_A6 to Passwort. The password goes in
    // protected and must come out as plain "geheim".
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A1 = ?, KH_A4 = ?, KH_I2 = 587, KH_L1 = ?, KH_A5 = ?, KH_A6 = ? "
                             "WHERE KH_IND2 = 'MAIL'"),
              {QStringLiteral("kasse@kistenhof.test"), QStringLiteral("smtp.kistenhof.test"), true,
               QStringLiteral("buchhaltung@kistenhof.test"), protectMailPassword(QStringLiteral("geheim"), DMBASIS->SchluesselDatei)});

    Seen seen;
    whenComposerShows(seen);
    // Returns after the hook has closed the composer. The date 2024-03-01 must appear in the
    // subject as 01.03.2024, and the path must be passed on unchanged as the attachment.
    mailComposer()(listMail(QStringLiteral("/export/LISTE_.pdf"), dm->ExportVerzeichnis, QDate(2024, 3, 1)));
    EXPECT_EQ(seen.caption, QStringLiteral("Mailversand"));
    EXPECT_EQ(seen.subject, QStringLiteral("Unsere Rechnung vom :01.03.2024"));
    EXPECT_EQ(seen.attachments, QStringList{QStringLiteral("/export/LISTE_.pdf")});
    EXPECT_EQ(seen.rec.Absender, QStringLiteral("kasse@kistenhof.test"));
    EXPECT_EQ(seen.rec.Server, QStringLiteral("smtp.kistenhof.test"));
    EXPECT_EQ(seen.rec.Port, 587);
    EXPECT_TRUE(seen.rec.Authentifizierung);
    EXPECT_EQ(seen.rec.Benutzer, QStringLiteral("buchhaltung@kistenhof.test"));
    EXPECT_EQ(seen.rec.Passwort, QStringLiteral("geheim"));
    // Closing the composer closed the row again.
    EXPECT_FALSE(DMBASIS->Qy_B_Mail.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Dropping the modules has to clear the global pointer and the composer function as well, so
    // that no print dialog can call into a destroyed module.
    modules.reset();
    EXPECT_EQ(DMSMTP, nullptr);
    EXPECT_FALSE(mailComposer());
}

TEST_P(ProgramMail, NewMailOfTheCustomerAndSupplierWindowsOpensTheComposerOnTheAddress)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    test::insertRow(db(), QStringLiteral("KUNDEN"),
                    {{"KD_NUMMER", 10001}, {"KD_NAME1", QStringLiteral("Obsthof Süd")}, {"KD_EMAIL", QStringLiteral("einkauf@obsthof.test")}});
    // The address holds a line break followed by a second header line. The composer must still
    // open, but without a recipient and after the prompt.
    test::insertRow(db(), QStringLiteral("LIEFER"),
                    {{"LI_NUMMER", 70001}, {"LI_NAME1", QStringLiteral("Hof Lindner")}, {"LI_EMAIL", QStringLiteral("a@b.de\r\nBcc: c@d.de")}});

    struct Case { const char* action; QStringList recipients; QStringList texts; };
    for (const Case& c : {Case{"Kunden", {QStringLiteral("einkauf@obsthof.test")}, {}},
                          Case{"Lieferanten", {}, {QStringLiteral("E-Mail nicht korrekt!")}}}) {
        SCOPED_TRACE(c.action);
        // The prompts add up over the whole test, so they are cleared to compare this case's texts
        // alone.
        prompts.texts.clear();
        Seen seen;
        bool clicked = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* a = qobject_cast<TFrm_Adressen*>(&window)) {
                a->FormActivate();
                // Set from inside the first hook: the button opens the composer over the address
                // window, and the click returns once the composer is closed.
                whenComposerShows(seen);
                clicked = true;
                a->SB_NeueEMail->click();
            }
            window.close();
        });
        menu.ActionList1.value(QString::fromLatin1(c.action))->trigger();
        ASSERT_TRUE(clicked);
        EXPECT_EQ(seen.caption, QStringLiteral("Mailversand"));
        EXPECT_EQ(seen.subject, QStringLiteral("Mail an :"));
        EXPECT_EQ(seen.recipients, c.recipients);
        EXPECT_EQ(prompts.texts, c.texts);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramMail, TheParameterWindowsTestChecksHostPortAndAuthentication)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    const int port = freePort();
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* para = qobject_cast<TFrm_Para*>(&window)) {
            para->FormActivate();
            para->MailFelder.value(QStringLiteral("KH_A4"))->setText(QStringLiteral("127.0.0.1"));
            // Not a number, so this click must end in the input prompt without trying to connect.
            // That leaves the second click as the source of the single error expected below.
            para->MailFelder.value(QStringLiteral("KH_I2"))->setText(QStringLiteral("25x"));
            para->SB_Test->click();
            para->MailFelder.value(QStringLiteral("KH_I2"))->setText(QString::number(port));
            para->CB_Authentifizierung->setChecked(true);
            para->SB_Test->click();
        }
        window.close();
    });
    menu.ActionList1.value(QStringLiteral("Parameter"))->trigger();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("ungültige Eingabe"))) << prompts.texts.join(u'|').toStdString();
    // Asserted because the next lines index the first entry. Exactly one error also shows that the
    // rejected port made no connection attempt.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("PAR-(6) Keine Verbindung zum Server"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::number(port))) << errors[0].toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramMail);
