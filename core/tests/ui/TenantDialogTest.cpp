// The tenant and login dialog without a database: list actions, entry
// rules, the connection test's first steps and the restore of the list.
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/ConnectionTest.h"
#include "core/ui/TenantDialogRules.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLockFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Answers the program's prompts without showing them and keeps their texts in order. It registers
// itself on construction and leaves no prompts registered on destruction, rather than restoring
// earlier ones, so two of them must not overlap.
class RecordingPrompts : public Prompts
{
public:
    RecordingPrompts() { setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // The buttons are a bit mask, and the preset answer counts only if the prompt offers it.
        // With the answer PromptNo, a message that has just an OK button still gets PromptOk; a
        // prompt offering neither gets 0.
        if (buttons & answer)
            return answer;
        return buttons & PromptOk ? PromptOk : 0;
    }
    QStringList texts;
    int answer = PromptOk;
};

// Builds a record whose data path is derived from its directory, so the two always agree. Tests
// that need a mismatch or a server change the fields afterwards.
TenantRecord tenant(int nr, const QString& name, const QString& verz)
{
    TenantRecord r = newTenantRecord(nr);
    r.name = name;
    r.verz = verz;
    r.uncPfad = localDataPath(verz);
    return r;
}

// Gives each test its own program directory, register and data module. Members are destroyed in
// reverse order: the data module goes before the prompts and services, and the temporary directory
// goes last. The dialogs are locals of the test bodies and take dm and reorg by reference, so they
// are gone before either.
class TenantDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash is needed, because file names are appended to this string directly.
        program = dir.filePath(QStringLiteral("PROG/"));
        QDir().mkpath(program);
        dm = std::make_unique<TDM_DB>(program);
        // Keeps the file for the last tenant inside the temporary directory, so a test run leaves
        // nothing in a real installation.
        dm->LastTenantIni = dir.filePath(QStringLiteral("KHLMD.INI"));
    }
    // Call this before building the dialog, which reads the list when it opens. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void writeRegister(const QList<TenantRecord>& records)
    {
        ASSERT_TRUE(TenantRegisterFile(program).writeAll(records));
    }
    // Reads the file anew, so it shows what is on disk and not the list held by the data module.
    QList<TenantRecord> storedRegister() const { return TenantRegisterFile(program).readAll(); }

    QTemporaryDir dir;
    QString program;
    test::RecordingServices services;
    RecordingPrompts prompts;
    std::unique_ptr<TDM_DB> dm;
    TDMREORG reorg;
};

} // namespace

// Each row gives the linked file, the expected tenant directory and the expected data path. The
// data path is always the file's own directory. The tenant directory is what remains once a final
// DATEN, in either case, is cut off; with DB there is nothing to cut and it is empty. In the last
// row DATEN is the tail of a longer name, so ALT remains without a slash.
TEST(TenantDialogRules, AddLinkPathsFollowTheDatenDirectory)
{
    const struct
    {
        const char* file;
        const char* verz;
        const char* unc;
    } cases[] = {
        {"/srv/kh/M7/DATEN/KISTENHOF.ADD", "/srv/kh/M7/", "/srv/kh/M7/DATEN/"},
        {"/srv/kh/M7/daten/KISTENHOF.ADD", "/srv/kh/M7/", "/srv/kh/M7/daten/"},
        {"/srv/kh/M7/DB/KISTENHOF.ADD", "", "/srv/kh/M7/DB/"},
        {"/srv/kh/ALTDATEN/KISTENHOF.ADD", "/srv/kh/ALT", "/srv/kh/ALTDATEN/"},
    };
    for (const auto& c : cases) {
        const LinkedTenantPaths p = linkedTenantPaths(QString::fromUtf8(c.file));
        EXPECT_EQ(p.verz, QString::fromUtf8(c.verz)) << c.file;
        EXPECT_EQ(p.uncPfad, QString::fromUtf8(c.unc)) << c.file;
    }
}

TEST(TenantDialogRules, EntryNeedsNumberNameAndDirectoryAndHintHidesPassword)
{
    TenantRecord r = tenant(3, QStringLiteral("Obsthof"), QStringLiteral("/srv/m3/"));
    EXPECT_TRUE(tenantEntryComplete(r));
    // Walks over the three required fields by member pointer and blanks one at a time in a copy.
    // Two spaces stand for an empty entry, so the check has to trim.
    for (QString TenantRecord::*field : {&TenantRecord::nr, &TenantRecord::name, &TenantRecord::verz}) {
        TenantRecord broken = r;
        broken.*field = QStringLiteral("  ");
        EXPECT_FALSE(tenantEntryComplete(broken));
    }
    r.passwort = QStringLiteral("abc");
    const QString hint = tenantRowHint(r);
    EXPECT_TRUE(hint.contains(QStringLiteral("DB-Passwort:***\n")));
    EXPECT_FALSE(hint.contains(QStringLiteral("abc")));
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Nr   :3\nName :Obsthof\nMandantenverzeichnis :/srv/m3/")));

    // A server's connection string shows without its password, however it was typed.
    r.serverTyp = ServerRemote;
    // The second string has a blank in an unquoted password. Masking must not stop at that blank,
    // or the rest of the password would be shown.
    for (const char* path : {"host=db dbname=m3 password='Geh3im Wort9'", "host=db dbname=m3 password=Geh3im Wort9"}) {
        r.uncPfad = QString::fromUtf8(path);
        for (const QString& shown : {tenantRowHint(r), shownDataPath(r)}) {
            EXPECT_TRUE(shown.contains("password=***")) << shown.toStdString();
            EXPECT_FALSE(shown.contains("Geh3im") || shown.contains("Wort9")) << shown.toStdString();
        }
    }
}

TEST_F(TenantDialog, ChoosingFromAnEmptyListDoesNothingAndCancelGivesTenantZero)
{
    // A number other than 0, so that the reset done by cancelling can be seen.
    dm->MandantNr = 5;
    Tfrm_Mandanten dialog(*dm, reorg);
    // No register was written, so there is no row to choose. The click must end without a prompt
    // and without a login.
    dialog.AuswaehlenClick();
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_FALSE(dialog.loginResult());
    dialog.AbbruchExecute();
    EXPECT_FALSE(dialog.loginResult());
    EXPECT_EQ(dm->MandantNr, 0);
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_F(TenantDialog, TenantWithoutDirectoryCannotBeChosen)
{
    writeRegister({tenant(1, QStringLiteral("Weg"), dir.filePath(QStringLiteral("FEHLT/")))});
    Tfrm_Mandanten dialog(*dm, reorg);
    dialog.E_User->setText(QStringLiteral("admin"));
    dialog.AuswaehlenClick();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Mandantenverzeichnis ungültig!")});
    EXPECT_FALSE(dialog.loginResult());
    // The tenant's name is already taken over when its directory is refused, but no database
    // connection has been opened.
    EXPECT_EQ(dm->MandantName, QStringLiteral("Weg"));
    EXPECT_FALSE(dm->Connected());
}

TEST_F(TenantDialog, EnterInThePasswordFieldLeadsToTheLogin)
{
    writeRegister({tenant(1, QStringLiteral("Weg"), dir.filePath(QStringLiteral("FEHLT/")))});
    Tfrm_Mandanten dialog(*dm, reorg);
    dialog.show();
    // Focus is only reported for the active window, so the dialog has to be shown and activated
    // before the key presses.
    QApplication::setActiveWindow(&dialog);
    dialog.E_User->setText(QStringLiteral("admin"));
    dialog.E_Passwort->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), dialog.E_Passwort);

    // Enter moves on to "Auswählen", and Enter there logs in.
    QTest::keyClick(dialog.E_Passwort, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), dialog.BT_Auswaehlen);
    QTest::keyClick(dialog.BT_Auswaehlen, Qt::Key_Return);
    QApplication::processEvents();
    // The refusal serves as proof that the login was tried. Exactly one message means that the
    // first Enter only moved the focus.
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Mandantenverzeichnis ungültig!")});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TenantDialog, EditedEntryIsWrittenBackOnClosing)
{
    const QString verz = dir.filePath(QStringLiteral("M1/"));
    writeRegister({tenant(1, QStringLiteral("Alt"), verz)});
    {
        Tfrm_Mandanten dialog(*dm, reorg);
        // Opens the entry page for the current row. Creation mode must be off, since saving is
        // then a change and not a new tenant.
        dialog.AendernExecute();
        EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_Neuanlage);
        EXPECT_FALSE(dialog.creationMode());
        // A connection test while editing asks for saving first.
        dialog.DBCheckClick();
        EXPECT_EQ(prompts.texts.last(), QStringLiteral("Mandant bitte erst speichern"));
        dialog.E_Bezeichnung->setText(QStringLiteral("Neu"));
        dialog.SpeichernClick();
        // The file is read only after this call and after the dialog is destroyed, so the check
        // covers the whole sequence and not which step does the writing.
        dialog.FormClose();
    }
    ASSERT_EQ(storedRegister().size(), 1);
    EXPECT_EQ(storedRegister().first().name, QStringLiteral("Neu"));
}

TEST_F(TenantDialog, IncompleteEntryIsRefusedAndInternetEntryIsOnlyStored)
{
    writeRegister({});
    Tfrm_Mandanten dialog(*dm, reorg);
    // The linked file is not in a DATEN directory, so no tenant directory can be derived and the
    // field stays empty. With the name filled in below, that is the one thing the entry still
    // lacks.
    dialog.addLink(dir.filePath(QStringLiteral("IRGENDWO/KISTENHOF.ADD")));
    EXPECT_TRUE(dialog.creationMode());
    EXPECT_TRUE(dialog.E_Verzeichnis->text().isEmpty());
    dialog.E_Bezeichnung->setText(QStringLiteral("Fern"));
    dialog.SpeichernClick();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Mandanteneintrag nicht korrekt!"));
    // The refused entry must not stay behind in the list.
    EXPECT_EQ(dm->MD_MAND().count(), 0);

    // Internet: the entry is stored, nothing is created and nothing asked.
    prompts.texts.clear();
    // Index 2 is the Internet type, as the stored record confirms below. The same unfinished entry
    // is completed here, without starting a new one.
    dialog.CB_Servertyp->setCurrentIndex(2);
    dialog.E_Verzeichnis->setText(QStringLiteral("/srv/fern/"));
    dialog.SpeichernClick();
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('\n').toStdString();
    ASSERT_EQ(dm->MD_MAND().count(), 1);
    EXPECT_EQ(dm->MD_MAND().rows().first().serverTyp, ServerInternet);
    // The path lies outside the temporary directory, so this check assumes that the machine has no
    // such directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/srv/fern/")));
}

TEST_F(TenantDialog, DeleteAsksRemovesOnlyTheEntryAndRestoreNamesAMissingCopy)
{
    const QString verz = dir.filePath(QStringLiteral("M1/"));
    QDir().mkpath(verz);
    writeRegister({tenant(1, QStringLiteral("Eins"), verz), tenant(2, QStringLiteral("Zwei"), verz)});
    Tfrm_Mandanten dialog(*dm, reorg);
    dm->MD_MAND().setCurrentRow(0);
    // The first attempt is cancelled, and both entries must remain.
    prompts.answer = PromptCancel;
    dialog.LoeschenExecute();
    EXPECT_EQ(dm->MD_MAND().count(), 2);
    prompts.answer = PromptOk;
    dialog.LoeschenExecute();
    // Skips the question from the cancelled attempt. The confirmed one asks again and then says
    // that the data stay, which the directory check below verifies.
    EXPECT_EQ(prompts.texts.mid(1), (QStringList{QStringLiteral("Mandanten Eins aus Liste wirklich löschen ?"),
                                                 QStringLiteral("Die Daten müssen manuell gelöscht werden !")}));
    ASSERT_EQ(dm->MD_MAND().count(), 1);
    EXPECT_TRUE(QFileInfo(verz).isDir());

    // The copy taken when the list was opened brings the deleted entry back.
    dialog.RestoreClick();
    EXPECT_EQ(dm->MD_MAND().count(), 2);
    TenantRegisterFile file(program);
    // Restoring may or may not have used up the copy, so it is removed only if it is still there.
    if (QFileInfo::exists(file.backupPath()))
        QFile::remove(file.backupPath());
    prompts.texts.clear();
    dialog.RestoreClick();
    // The missing copy is the only message, so nothing is asked before the copy is looked for, and
    // the list stays as it is.
    EXPECT_EQ(prompts.texts, QStringList{QDir(program).filePath(QStringLiteral("MANDANTEN.TMP")) + QStringLiteral(" not found")});
    EXPECT_EQ(dm->MD_MAND().count(), 2);
}

TEST_F(TenantDialog, RestoreLeavesTheRegisterAloneWhileAnotherWriterHoldsIt)
{
    const QString verz = dir.filePath(QStringLiteral("M1/"));
    QDir().mkpath(verz);
    writeRegister({tenant(1, QStringLiteral("Eins"), verz), tenant(2, QStringLiteral("Zwei"), verz)});
    Tfrm_Mandanten dialog(*dm, reorg); // opening the list takes the copy of both entries
    // Changes the file behind the open dialog. The copy now has two entries and the file one, so a
    // restore that wrote anyway would show up as two.
    writeRegister({tenant(1, QStringLiteral("Eins"), verz)});
    TenantRegisterFile file(program);
    // The name has to match the lock file the register itself uses, or the two would not exclude
    // each other. tryLock(0) does not wait.
    QLockFile other(file.path() + QStringLiteral(".lck"));
    ASSERT_TRUE(other.tryLock(0));
    prompts.texts.clear();
    dialog.RestoreClick();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Mandantentabelle kann nicht geschrieben werden!")));
    EXPECT_EQ(storedRegister().size(), 1);
    // The list agrees with the file, not with the copy.
    EXPECT_EQ(dm->MD_MAND().count(), 1);
}

TEST_F(TenantDialog, InternetConnectionTestUsesTheWorkerResult)
{
    TenantRecord fern = tenant(4, QStringLiteral("Fern"), dir.filePath(QStringLiteral("F/")));
    fern.serverTyp = ServerInternet;
    fern.host = QStringLiteral("kh.example");
    fern.port = 6262;
    writeRegister({fern});
    Tfrm_Mandanten dialog(*dm, reorg);
    QString askedHost;
    int askedPort = 0;
    // Replaces the real connection attempt, so the test needs no network. It records what the
    // dialog passes on and reports a failure.
    dialog.tcpTest = [&](QWidget*, const QString& host, int port) {
        askedHost = host;
        askedPort = port;
        return false;
    };
    dialog.DBCheckClick();
    EXPECT_EQ(askedHost, QStringLiteral("kh.example"));
    EXPECT_EQ(askedPort, 6262);
    EXPECT_FALSE(dialog.lastTestResult());
    // The announcement comes first and the failure last. The result of the callback decides both
    // this message and lastTestResult.
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Datenbankverbindungsfehler"));
    EXPECT_TRUE(prompts.texts.first().startsWith(
        QStringLiteral("KISTENHOF überprüft jetzt die Verbindung über das Internet")));
}

TEST(ConnectionTest, ConnectsToAListeningPortAndFailsOnAClosedOne)
{
    QTcpServer server;
    // Without a port argument the system picks a free one. It must be read before close(), as
    // serverPort() returns 0 afterwards.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    // Nothing accepts the connection here. The system completes it while the port is listening, so
    // no event loop is needed.
    EXPECT_TRUE(tcpConnectTest(QStringLiteral("127.0.0.1"), port, 5000));
    server.close();
    EXPECT_FALSE(tcpConnectTest(QStringLiteral("127.0.0.1"), port, 5000));
    // An empty host and port 0 are answered with false, not with an exception.
    EXPECT_FALSE(tcpConnectTest(QString(), 80, 100));
    EXPECT_FALSE(tcpConnectTest(QStringLiteral("127.0.0.1"), 0, 100));
}

TEST_F(TenantDialog, CreatedTenantIsStoredAndAFailedCreationDropsTheEntry)
{
    QFile dbs(program + QStringLiteral("KISTENHOF.DBS"));
    ASSERT_TRUE(dbs.open(QIODevice::WriteOnly));
    // A small table description with a single table and field, together with an empty procedure
    // script, is enough for creating a tenant here.
    dbs.write("[DATENBANK]\nMAV=1\nMIV=0\n[TABELLEN]\nEINS=\n[EINS.FELDER]\nE_NR=INTEGER\n");
    dbs.close();
    QFile script(program + QStringLiteral("KHProcedure.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    // The reorganiser has its own program directory, separate from the one given to the data
    // module.
    reorg.ProgrammVerzeichnis = program;
    writeRegister({});
    Tfrm_Mandanten dialog(*dm, reorg);

    struct Case { const char* name; const char* directory; int answer; const char* message; int entries; };
    // Both rows expect one entry: the first tenant is added, and the second is dropped again,
    // which leaves only the first. PromptNo is used only where a prompt offers it; plain messages
    // still get OK.
    const Case cases[] = {
        {"Obst", "M5/", PromptYes, "Mandant Obst \" wurde angelegt !", 1},
        {"Gemuese", "M6/", PromptNo, "Mandant Gemuese konnte nicht angelegt werden!", 1},
    };
    for (const Case& c : cases) {
        prompts.texts.clear();
        prompts.answer = c.answer;
        dialog.NeuExecute();
        dialog.E_Bezeichnung->setText(QLatin1String(c.name));
        dialog.E_Verzeichnis->setText(dir.filePath(QLatin1String(c.directory)));
        dialog.SpeichernClick();
        EXPECT_EQ(prompts.texts.last(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(dm->MD_MAND().count(), c.entries) << c.name;
        // The page with the entry stays shown.
        EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_Neuanlage) << c.name;
    }
    EXPECT_EQ(dm->MD_MAND().rows().first().name, QStringLiteral("Obst"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("M5/DATEN/KISTENHOF.ADD"))));
    // After the refusal not even the tenant's directory exists, so nothing has to be cleaned up by
    // hand.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("M6"))));
    EXPECT_TRUE(dialog.MM_Protokoll->toPlainText().contains(QStringLiteral("Neuer Mandant erzeugt")));
}
