// The real login of the main program on a fixture tenant, on both engines:
// the tenant dialog proves user and password, the main window opens with
// the tenant and the user in its caption; a wrong password is refused and
// leaves no connection open; the starting password must be replaced.
#include "core/app/TenantRegister.h"
#include "core/app/Users.h"
#include "program/DemoTenant.h"
#include "core/report/TDMGLOBAL.h"
#include "program/tests/ProgramTenantFixture.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QTemporaryDir>

using namespace kh;
using kh::test::RecordingPrompts;

namespace {

// Adds nothing to the tenant fixture; the separate type gives these tests their own suite name,
// which the instantiation for the engines below needs.
class ProgramLogin : public test::ProgramTenantTest
{
};

} // namespace

TEST_P(ProgramLogin, RightPasswordOpensTheMainWindowWithTenantAndUser)
{
    TDMGLOBAL reports;
    TFRM_MENUE menu(*session);
    // Registered before FormActivate(), because the dialog opens and closes inside that call and
    // nothing after it could still answer.
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.FormActivate();

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(menu.terminateRequested());
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("KISTENHOF2000 [Mandant: Obsthof Süd][User: admin]"));
    EXPECT_EQ(menu.Statusbar->PanelText(4), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(dm->Connected());
    EXPECT_EQ(dm->MandantNr, 1);
    EXPECT_EQ(userStatus(), 1);
    // The reports find the company data of the tenant.
    const QList<QVariantMap> firma = reports.BDEPFirma.records();
    ASSERT_EQ(firma.size(), 1);
    EXPECT_TRUE(firma.first().contains(QStringLiteral("PA_FIRMENNAME1")));

    // Ending the program logs the user off and closes the database.
    session->UserAbmelden();
    session->CloseDatenbank();
    EXPECT_EQ(userStatus(), 0);
    EXPECT_EQ(loadLastTenant(dm->LastTenantIni), 1);
}

TEST_P(ProgramLogin, WrongPasswordIsRefusedAndCancelEndsTheProgram)
{
    TFRM_MENUE menu(*session);
    bool stillOpen = false;
    test::whenLoginDialogShows([&](Tfrm_Mandanten& d) {
        test::login(d, SuperuserName, QStringLiteral("falsch"));
        // Taken before the cancel click, so it shows that the refusal itself left the dialog open
        // for another try.
        stillOpen = d.isVisible();
        d.BT_Abbruch->click();
    });
    menu.FormActivate();

    EXPECT_TRUE(stillOpen);
    // The whole list is compared, so both the order and the absence of further messages count: one
    // refusal, then one notice that the program ends.
    EXPECT_EQ(prompts.texts, (QStringList{QStringLiteral("Benutzer/Passwort fehlerhaft !"),
                                          QStringLiteral("Programm wird beendet !")}));
    EXPECT_TRUE(menu.terminateRequested());
    EXPECT_FALSE(dm->Connected());
    EXPECT_EQ(dm->MandantNr, 0);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("KISTENHOF2000"));
    EXPECT_EQ(userStatus(), 0);
}

TEST_P(ProgramLogin, StartingPasswordMustBeReplacedBeforeTheLoginHolds)
{
    setUserPassword(db(), SuperuserName, QStringLiteral("pelit"));
    int asked = 0;
    // Stands in for the question for a new password. An empty optional means the user declined;
    // the first call declines and the second gives a password, which covers both outcomes with one
    // hook.
    session->newPassword = [&](const QString& starting) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(starting, QStringLiteral("pelit"));
        if (asked == 1)
            return std::nullopt; // declined: no login
        return QStringLiteral("Eigenes-2");
    };
    dm->MandantUebernehmen(TenantRegisterFile(program).readAll().first());
    // Skips the dialog and checks the starting password directly, so only the forced change is
    // tested. The tenant has to be taken over before this, as the check is given no tenant.
    session->loginDialog = [this] { return dm->CheckDataBase(SuperuserName, QStringLiteral("pelit")); };

    // Declining undoes the login completely: the user's status is back at 0 and the connection is
    // closed, although the starting password itself was right.
    EXPECT_FALSE(session->ShowAnmeldung());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(userStatus(), 0);
    EXPECT_FALSE(dm->Connected());

    EXPECT_TRUE(session->ShowAnmeldung());
    // Even a successful login leaves the database closed here, which is why it is opened
    // explicitly before the passwords are checked.
    EXPECT_FALSE(dm->Connected());
    EXPECT_FALSE(dm->PasswortAendern);
    // The new password holds from now on, the starting password no longer does.
    ASSERT_TRUE(dm->OpenDatenbank());
    EXPECT_EQ(dm->CheckUser(SuperuserName, QStringLiteral("Eigenes-2")), UserOk);
    EXPECT_EQ(dm->CheckUser(SuperuserName, QStringLiteral("pelit")), UserWrongPassword);
    dm->CloseDatenbank();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramLogin, CancelledTenantChangeEndsTheProgram)
{
    TFRM_MENUE menu(*session);
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    // Shown explicitly, so that the later check for a hidden window proves that ending the program
    // closed it.
    menu.show();
    menu.FormActivate();
    ASSERT_TRUE(dm->Connected());

    // The clerk confirms the log-off, cancels the tenant dialog and would
    // keep the window if asked whether to end the program.
    struct Answers : Prompts
    {
        // Answers Yes where it is offered and OK otherwise, except for the question whether to end
        // the program, which gets No. If that question came up, the window would stay and the test
        // would fail, so the expected end must happen without asking.
        int show(PromptKind, const QString&, const QString& text, int buttons) override
        {
            texts << text;
            if (text == QLatin1String("Programm beenden ?"))
                return PromptNo;
            return buttons & PromptYes ? PromptYes : PromptOk;
        }
        QStringList texts;
    } answers;
    setPrompts(&answers);
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { d.BT_Abbruch->click(); });
    // Queued so that the tenant change runs inside exec() below; a request to quit has an effect
    // only on a running event loop.
    QTimer::singleShot(0, &menu, [&menu] { menu.ActionList1.value(QStringLiteral("Mandanten"))->trigger(); });
    bool ended = true;
    // Turns a program that does not end into a failure: after 10 seconds the flag is cleared and
    // exec() returns 1 instead of hanging.
    QTimer::singleShot(10000, qApp, [&ended] {
        ended = false;
        QCoreApplication::exit(1);
    });
    const int status = QApplication::exec();
    // Gives the prompts back to the fixture before the local answers object is destroyed.
    setPrompts(&prompts);

    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answers.texts.join(QStringLiteral(" | ")).toStdString(),
              "Wollen Sie sich wirklich abmelden ? | Programm wird beendet !");
    EXPECT_TRUE(menu.terminateRequested());
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(dm->Connected());
    EXPECT_EQ(userStatus(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramLogin);

TEST(DemoTenant, FirstStartCreatesTheDemoTenantOnceAndItsSuperuserCanLogIn)
{
    QTemporaryDir dir;
    // The trailing slash matters, as the file names below are appended to this path directly.
    const QString program = dir.filePath(QStringLiteral("PROG/"));
    QDir().mkpath(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), program + QStringLiteral("KISTENHOF.DBS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/KHProcedure.sql"), program + QStringLiteral("KHProcedure.sql")));
    TDM_DB dm(program);
    // Keeps the remembered tenant number in the temporary directory along with everything else
    // this test writes.
    dm.LastTenantIni = dir.filePath(QStringLiteral("KHLMD.INI"));
    TDMREORG reorg;
    QStringList protocol;
    ASSERT_EQ(createDemoTenant(dm, reorg, dir.filePath(QStringLiteral("demo")), &protocol), DemoTenantResult::Created)
        << protocol.join('\n').toStdString();
    // The second call names a different directory, so the check after it can tell that an existing
    // tenant stops the creation before anything is written there.
    EXPECT_EQ(createDemoTenant(dm, reorg, dir.filePath(QStringLiteral("other")), nullptr), DemoTenantResult::AlreadyThere);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other"))));

    const QList<TenantRecord> records = TenantRegisterFile(program).readAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().name, QStringLiteral("Demo"));
    EXPECT_EQ(records.first().serverTyp, ServerLocal);
    EXPECT_EQ(records.first().uncPfad, dir.filePath(QStringLiteral("demo/DATEN/")));

    RecordingPrompts prompts;
    setPrompts(&prompts);
    dm.MandantUebernehmen(records.first());
    // The starting password is accepted, but the flag checked next is set with it: the user is
    // known and still has to choose a password of their own.
    EXPECT_TRUE(dm.CheckDataBase(SuperuserName, QStringLiteral("pelit"))) << prompts.texts.join('\n').toStdString();
    EXPECT_TRUE(dm.PasswortAendern);
    // The recorder is a local object, so it is unregistered before it goes out of scope.
    setPrompts(nullptr);
}
