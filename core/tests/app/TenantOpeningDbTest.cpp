/*
 * Opens a tenant's database through TDM_DB and checks what that leaves behind: directories,
 * parameter row, number ranges, notices and log entries. The fixture writes a program version
 * file, fills a tenant record that points at the test database and hands it over with
 * MandantUebernehmen(); the tests then call OpenDatenbank() or CheckDataBase(). Two connections
 * meet in the same database: db() prepares and inspects the rows, while dm uses its own. A refused
 * user gives false, a failed connection throws a TaggedError, and messages to the user end up in
 * prompts.
 */
#include "core/app/TDM_DB.h"
#include "ScriptedPrompts.h"
#include "TenantTables.h"

#include "core/app/ErrorTags.h"
#include "core/app/PasswordHash.h"
#include "core/db/Connection.h"
#include "core/db/MemTable.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace kh;

namespace {

class TenantOpeningDbTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTenantTables(db());
        const QDir root(tempDir());
        root.mkpath("prog");
        // The version the program expects, 3.5. The notice test compares it with the version
        // stored in the database.
        QFile dbs(root.filePath("prog/KISTENHOF.DBS"));
        ASSERT_TRUE(dbs.open(QIODevice::WriteOnly));
        dbs.write("[DATENBANK]\r\nMAV=3\r\nMIV=5\r\n");
        dbs.close();
        dm = std::make_unique<TDM_DB>(root.filePath("prog"));
        // Puts the file that remembers the last tenant into the temporary directory, so runs do
        // not influence each other.
        dm->LastTenantIni = root.filePath("cfg/KHLMD.INI");

        TenantRecord tenant = newTenantRecord(4);
        tenant.name = QStringLiteral("Obsthof Müller");
        tenant.verz = root.filePath("mandant4");
        // The same field carries two things: a connection string for PostgreSQL, a directory for
        // SQLite.
        if (isPostgres()) {
            tenant.serverTyp = ServerInternet;
            tenant.uncPfad = dbParams().database;
        } else {
            tenant.uncPfad = tempDir(); // where the test database lies
        }
        dm->MandantUebernehmen(tenant);
    }
    void TearDown() override
    {
        // dm has to let go of its connection before the base class clears the test database away.
        dm.reset();
        DbEngineTest::TearDown();
    }

    std::unique_ptr<TDM_DB> dm;
    test::ScriptedPrompts prompts;
};

} // namespace

TEST_P(TenantOpeningDbTest, FreshTenantGetsItsDirectoriesAParameterRowAndRanges)
{
    ASSERT_TRUE(dm->OpenDatenbank());
    EXPECT_TRUE(dm->Connected());
    // The set-up named mandant4 but did not create it, so the opening makes the tenant's directory
    // as well as those below it.
    for (const char* sub : {"DATEN", "BACKUP", "EXPORT", "GRIDS", "IMPORT", "REPORTS", "SQL", "LOG", "TEMP", "USER",
                            "ARCHIV", "DOKUMENTE"})
        EXPECT_TRUE(QDir(QDir(tempDir()).filePath("mandant4")).exists(sub)) << sub;
    // The path ends in a slash; the tests further down append the file name to it directly.
    EXPECT_EQ(dm->LogVerzeichnis, QDir(tempDir()).filePath("mandant4/LOG/"));

    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM PARAMETER").toInt(), 1);
    EXPECT_EQ(db().selectValue("SELECT PA_FIRMENNAME1 FROM PARAMETER").toString(), "<< Musterfirma >>");
    EXPECT_EQ(dm->Parameter.geldkonto, "1000");
    EXPECT_EQ(dm->Parameter.gjahr, QDate::currentDate().year());
    EXPECT_EQ(dm->Parameter.vkModus, 0); // sales option 46 of the new row
    // The new row holds a hash that matches the initial password, and the count below shows that
    // the plain text is not in the table.
    EXPECT_TRUE(kh::isPasswordHash(dm->Parameter.sysPass));
    EXPECT_EQ(kh::checkPassword(dm->Parameter.sysPass, "pelit"), kh::PasswordCheck::Match);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM PARAMETER WHERE PA_SYSPASS = 'pelit'").toInt(), 0);
    EXPECT_EQ(dm->SQLDatumsformat, "dd.MM.yyyy");
    // The empty number ranges were filled and are held at once.
    ASSERT_NE(dm->Nummernkreise.find("V", "R"), nullptr);
    EXPECT_EQ(dm->Nummernkreise.find("V", "R")->von, 300000);
    EXPECT_TRUE(dm->MD_SYS().Active());
    EXPECT_EQ(prompts.shown.size(), 0); // the database reports 0.0: no version notice

    qint64 nummer = 0;
    EXPECT_TRUE(dm->NeueBelegNUMMER("V", "R", nummer));
    // The first number handed out is the start of the range itself, not the one after it.
    EXPECT_EQ(nummer, 300000);

    // A second opening reads the row that is there.
    dm->CloseDatenbank();
    EXPECT_FALSE(dm->Connected());
    ASSERT_TRUE(dm->OpenDatenbank());
    // The empty table got its row at the first opening; a second one must not add another.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM PARAMETER").toInt(), 1);
}

TEST_P(TenantOpeningDbTest, CompanyTextsListsAndVersionNotice)
{
    // KH_M1 ends without a line break and KH_M3 with one. Both must give two entries, so the final
    // break makes no empty third.
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1, KH_A7, KH_M1, KH_M3) "
              "VALUES ('FI', '1', 'INFO', 'Zeile 1', 'Zeile 7', 'Vorlage A\r\nVorlage B', 'x\r\ny\r\n')");
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_M2, KH_M6) VALUES ('TM', 'Bayern\r\nHessen', 'Faul')");
    // 3.4 in the database against 3.5 in the program's file leads to exactly one notice, and the
    // opening still succeeds.
    db().setDictionaryProperty(kh::db::DictionaryProperty::VersionMajor, "3");
    db().setDictionaryProperty(kh::db::DictionaryProperty::VersionMinor, "4");
    ASSERT_TRUE(dm->OpenDatenbank());
    EXPECT_EQ(dm->MSH_SYSTEM.value("TEXTVORLAGEN"), (QStringList{"Vorlage A", "Vorlage B"}));
    EXPECT_EQ(dm->MSH_SYSTEM.value("FI_M2"), (QStringList{"x", "y"}));
    EXPECT_EQ(dm->MSH_SYSTEM.value("BUNDESLAENDER"), (QStringList{"Bayern", "Hessen"}));
    EXPECT_EQ(dm->MSH_SYSTEM.value("REKLAMATIONEN"), QStringList{"Faul"});
    EXPECT_EQ(dm->MD_SYS().FieldByName("ZusatzText7").asString(), "Zeile 7");
    // The same memo is held twice: split into lines in MSH_SYSTEM, and here as one text with its
    // line breaks kept.
    EXPECT_EQ(dm->MD_SYS().FieldByName("FI_MEMO1").asString(), "Vorlage A\r\nVorlage B");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Datenbankversion 3.5 größer 3.4\n Bitte Datenbank updaten !"));
}

TEST_P(TenantOpeningDbTest, FailuresOfOpening)
{
    // Not the system account: no connection, and the answer says so.
    dm->AktMandant.user = "GAST";
    EXPECT_FALSE(dm->OpenDatenbank());
    EXPECT_FALSE(dm->Connected());

    // An unreachable database carries both tags.
    TenantRecord broken = dm->AktMandant;
    // The copy still carries the refused user. Without this line the opening would return false
    // and never reach the unreachable database.
    broken.user = "adssys";
    // Port 1 and the timeout of two seconds make the connection fail quickly. For SQLite a
    // directory that does not exist does the same.
    broken.uncPfad = isPostgres() ? QStringLiteral("host=127.0.0.1 port=1 dbname=nix connect_timeout=2")
                                  : QDir(tempDir()).filePath("gibt/es/nicht");
    dm->MandantUebernehmen(broken);
    try {
        dm->OpenDatenbank();
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("DDB-(00)DDB-(000)")) << e.message().toStdString();
    }

    // A database without the parameter table: connected, the failure is shown.
    db().exec("DROP TABLE PARAMETER");
    // Back to the reachable database, so the missing table is the only trouble left.
    broken.uncPfad = isPostgres() ? dbParams().database : tempDir();
    dm->MandantUebernehmen(broken);
    // Missing parameters do not make the opening fail: it returns true and reports the trouble in
    // a message.
    EXPECT_TRUE(dm->OpenDatenbank());
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().text.startsWith(
        "Es konnten nicht alle Parameter gelesen werden \nMöglicherweise muss ein Datenbankupdate durchgeführt "
        "werden !\n\n"));
}

TEST_P(TenantOpeningDbTest, MissingDatabaseIsNeverMadeAndNoPasswordIsShown)
{
    struct Case
    {
        QString uncPfad;
        QString passwort;
        QString expected;
    };
    std::vector<Case> cases;
    // The process number makes the name unlikely to exist on a shared server. For SQLite the
    // directory will exist and just the database file in it is missing.
    const QString missing = isPostgres() ? QStringLiteral("kh_fehlt_%1").arg(QCoreApplication::applicationPid())
                                         : QDir(tempDir()).filePath("mandant9/DATEN/");
    if (isPostgres()) {
        const QString server = test::testServerConnectionString();
        const QString target = test::withServerDatabase(server, missing);
        // In the second case libpq stops at the blank in the unquoted password and quotes a piece
        // of the text in its complaint, so the message must show a masked password. In the others
        // the string is readable, and the message names the missing database.
        cases = {{target, QString(), missing},
                 // typed into the data path without quotes: libpq cannot read it
                 {target + " password=Geh3im Wort9", QString(), "password=***"},
                 {target + " password='Geh3im Wort9'", QString(), missing},
                 // the register's password goes in quoted
                 {target, "Geh3im Wort9", missing}};
    } else {
        // With the directory in place, the missing file alone can be the reason for the failure.
        ASSERT_TRUE(QDir().mkpath(missing));
        cases = {{missing, QString(), "Datenbank nicht gefunden: " + missing + "KISTENHOF.ADD"}};
    }
    TenantRecord tenant = dm->AktMandant;
    for (const Case& c : cases) {
        tenant.uncPfad = c.uncPfad;
        tenant.passwort = c.passwort;
        dm->MandantUebernehmen(tenant);
        // Twice: the first attempt leaves nothing the second could open.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                dm->OpenDatenbank();
                ADD_FAILURE() << "opened " << c.uncPfad.toStdString();
            } catch (const TaggedError& e) {
                const QString m = e.message();
                EXPECT_TRUE(m.startsWith("DDB-(00)DDB-(000)")) << m.toStdString();
                EXPECT_TRUE(m.contains(c.expected)) << m.toStdString();
                // Both words are looked for, because masking that ends at the blank would let the
                // second one through.
                EXPECT_FALSE(m.contains("Geh3im") || m.contains("Wort9")) << m.toStdString();
                // Passes the same error to the log, so that the check of ERROR.LOG below covers
                // what each case wrote.
                dm->SetErrorFile(nullptr, e);
            }
            EXPECT_FALSE(dm->Connected());
        }
    }
    QFile log(dm->LogVerzeichnis + "ERROR.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_FALSE(logged.contains("Geh3im") || logged.contains("Wort9")) << logged.toStdString();
    // The failed attempts must not have created anything: no entry in the server's list of
    // databases, or no file, hidden ones included, in the directory.
    if (isPostgres())
        EXPECT_FALSE(db().selectValue("SELECT 1 FROM pg_database WHERE datname = ?", {missing}).isValid());
    else
        EXPECT_EQ(QDir(missing).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_P(TenantOpeningDbTest, LoginCheckOpensMarksAndCloses)
{
    // CheckDataBase() opens the database for the check and closes it again, whether the login
    // succeeds or not.
    EXPECT_FALSE(dm->CheckDataBase("admin", "falsch"));
    EXPECT_FALSE(dm->Connected());
    EXPECT_EQ(prompts.texts().last(), "Benutzer/Passwort fehlerhaft !");

    ASSERT_TRUE(dm->CheckDataBase("admin", "pelit"));
    EXPECT_FALSE(dm->Connected());
    EXPECT_TRUE(dm->PasswortAendern);
    EXPECT_EQ(dm->Benutzer.name, "admin");
    EXPECT_TRUE(dm->CheckUserRecht(20));
    // The mark outlives the connection: it is still 1 although dm has disconnected.
    EXPECT_EQ(db().selectValue("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = 'admin'").toInt(), 1);
    // The last tenant is remembered at every disconnect.
    int last = 0;
    // last starts at 0, so the 4 can only come from the remembered tenant, the number given in the
    // set-up.
    dm->LoadLastMD(last);
    EXPECT_EQ(last, 4);

    // CheckDataBase() left no connection, and UserAbmelden() has to reset the mark in the
    // database, so it is opened again first.
    ASSERT_TRUE(dm->OpenDatenbank());
    dm->UserAbmelden();
    EXPECT_EQ(db().selectValue("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = 'admin'").toInt(), 0);
}

TEST_P(TenantOpeningDbTest, ServicesAndTheErrorLog)
{
    ASSERT_TRUE(dm->OpenDatenbank());
    dm->GetFelder("NUMMERNNEU");
    EXPECT_EQ(dm->SH_FELDER, (QStringList{"TYP", "ART", "VON", "BIS", "LFD"}));

    kh::db::Table ranges(dm->DB(), "NUMMERNNEU");
    // A closed table counts as 0 and is not opened for the purpose.
    EXPECT_EQ(dm->Get_TableRecordcount(ranges), 0); // closed
    ranges.Open();
    ranges.OnFilterRecord = [](kh::db::DataSet& ds) { return ds.FieldByName("TYP").asString() == "V"; };
    ranges.setFiltered(true);
    // The count respects the filter: six ranges have the type V.
    EXPECT_EQ(dm->Get_TableRecordcount(ranges), 6);

    // The target lacks ART, VON and BIS and has a field of its own, so the copy must go by field
    // name and skip what has no partner.
    kh::db::MemTable copy;
    copy.addField("TYP", kh::db::FieldType::String, 1);
    copy.addField("LFD", kh::db::FieldType::Integer);
    copy.addField("NUR_HIER", kh::db::FieldType::String, 5);
    copy.Open();
    // CopyDataset() fills the current record, so the target needs a new one first. Posting it is
    // left to the caller, as the state checked below shows.
    copy.Append();
    ranges.First();
    dm->CopyDataset(ranges, copy);
    EXPECT_EQ(copy.FieldByName("TYP").asString(), "V");
    EXPECT_TRUE(copy.FieldByName("NUR_HIER").isNull());
    EXPECT_EQ(copy.State(), kh::db::DataSetState::Insert); // nothing posted

    dm->DBSystembericht();
    EXPECT_EQ(dm->SH_SYSTEMBERICHT.value(1), "Systembericht");

    // The log line ends with the user's name. No login took place in this test, so the name is set
    // by hand.
    dm->Benutzer.name = "maria";
    dm->SetErrorFile(nullptr, TaggedError("DDB-(42)kaputt"));
    QFile log(dm->LogVerzeichnis + "ERROR.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().trimmed().endsWith("/maria"));
}

// Runs the opening tests on the database engines; the set-up picks the matching form of the
// tenant's path.
KH_INSTANTIATE_DB_TEST(TenantOpeningDbTest);
