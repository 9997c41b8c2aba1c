// Creating new tenants from the structure file and the procedure script, and
// from the reference database, on both engines.
#include "core/tests/app/AnsweringPrompts.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/ReadingLogin.h"
#include "core/dbmaint/NeuerMandant.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/testsupport/DbTest.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <csignal>

using namespace kh;
namespace db = kh::db;

namespace {
using test::AnsweringPrompts;

// Parent folders are made first, so callers can name files deep in a tree that does not exist yet.
// Truncate lets a test replace a file that SetUp already wrote. A failed ASSERT_TRUE leaves only
// this helper: the calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Three blocks with three fates: V_NUMMERN is valid, V_FALSCH has a broken SELECT, and V_LETZTER
// has no closing separator line. FromStructureFileAndScript expects the first and the last as
// views, so neither a bad block nor a missing final separator may stop the rest of the script.
const QByteArray kScript = "CREATE VIEW \nV_NUMMERN\nAS\nSELECT TYP, ART FROM NUMMERNNEU\n/*--*/\n"
                           "CREATE VIEW \nV_FALSCH\nAS\nSELECT FROM WHERE\n/*--*/\n"
                           "CREATE VIEW \nV_LETZTER\nAS\nSELECT US_BEDNAME FROM USERTABLE\n";

QString withDbname(const QString& connectionString, const QString& name)
{
    return test::withServerDatabase(connectionString, name);
}

// Each test gets a program folder of its own and an entry describing a tenant that does not exist
// yet. On PostgreSQL the database names handed out are collected in serverDatabases, and TearDown
// drops them. A test that needs a further database must therefore take its name from
// newServerDatabase.
class NewTenant : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base class may have skipped or failed the test. googletest still calls TearDown
        // after that, so TearDown has to cope with dm being null and nothing being set up here.
        if (IsSkipped() || HasFatalFailure())
            return;
        setPrompts(&prompts);
        // The trailing slash is needed because file names are appended with a plain +.
        program = QDir(tempDir()).filePath("PROGRAMM/");
        // The shipped structure file is copied into the temporary program folder, so tests can
        // overwrite it without changing the source tree.
        QFile shipped(QStringLiteral(KH_SOURCE_DIR) + "/data/KISTENHOF.DBS");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        writeFile(program + "KISTENHOF.DBS", shipped.readAll());
        writeFile(program + "KHProcedure.sql", kScript);
        writeFile(program + "FACTUR/REPORTS/Rechnung.rtm", "<report/>");
        writeFile(program + "FACTUR/SQL/Liste.SQL", "SELECT 1");
        dm = std::make_unique<TDM_DB>(program);
        reorg.ProgrammVerzeichnis = program;
        entry = newTenantRecord(7);
        entry.verz = QDir(tempDir()).filePath("MANDANT7/");
        if (isPostgres()) {
            entry.serverTyp = ServerRemote;
            entry.uncPfad = newServerDatabase();
        }
    }
    void TearDown() override
    {
        reorg.DisconnectAC1();
        dm.reset();
        setPrompts(nullptr);
        if (isPostgres() && !IsSkipped()) {
            db::Connection admin;
            // PostgreSQL cannot drop the database a session is connected to, so the administration
            // connection goes to "postgres" instead. It also refuses while other sessions are in
            // the database, so connections a test opens must be gone before TearDown.
            admin.open(db::ConnectionParams::forTenant(2, withDbname(test::testServerConnectionString(), "postgres")));
            // IF EXISTS is needed because a name is recorded before any database exists, and some
            // tests end without creating one.
            for (const QString& name : serverDatabases)
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
        }
        DbEngineTest::TearDown();
    }
    // Only invents and records a name; the creation under test has to make the database. The id is
    // cut to 16 hex digits, so the name has 7 + 16 = 23 characters, well below PostgreSQL's limit
    // of 63 bytes, and holds nothing that needs escaping inside the quotes of DROP DATABASE.
    QString newServerDatabase()
    {
        const QString name = "khtest_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
        serverDatabases << name;
        return withDbname(test::testServerConnectionString(), name);
    }
    // Works out the path from entry at the time of the call, so a changed uncPfad takes effect.
    // With no tenant there, open throws a DbError, which the tests of broken creations rely on.
    std::unique_ptr<db::Connection> openTenant()
    {
        auto conn = std::make_unique<db::Connection>();
        conn->open(db::ConnectionParams::forTenant(entry.serverTyp, NeuerMandant::dataPathOf(entry)));
        return conn;
    }

    AnsweringPrompts prompts;
    QString program;
    std::unique_ptr<TDM_DB> dm;
    TDMREORG reorg;
    TenantRecord entry;
    QStringList serverDatabases;
};
} // namespace

TEST_P(NewTenant, FromStructureFileAndScript)
{
    NeuerMandant creation(reorg, *dm);
    ASSERT_TRUE(creation.NeuAnlegen(entry)) << creation.Protokoll.join('\n').toStdString();
    const QStringList& p = creation.Protokoll;
    EXPECT_EQ(p.first(), "Verzeichnisse werden angelegt !");
    EXPECT_TRUE(p.contains("USERTABLE wird erzeugt"));
    EXPECT_TRUE(p.contains("USERTABLE INDEX wird erzeugt"));
    EXPECT_TRUE(p.contains("Trigger erfolgreich angelegt"));
    EXPECT_TRUE(p.contains("Neuer Mandant erzeugt"));
    // Only the start of the line is compared, so the reason that follows may differ between the
    // engines.
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](const QString& l) {
        return l.startsWith("ERROR-Trigger nicht angelegt: VIEW V_FALSCH");
    }));
    // The templates lie under FACTUR in the program folder, but REPORTS and SQL sit directly in
    // the tenant's folder: the FACTUR level is dropped.
    EXPECT_TRUE(QFile::exists(entry.verz + "REPORTS/Rechnung.rtm"));
    EXPECT_TRUE(QFile::exists(entry.verz + "SQL/Liste.SQL"));
    EXPECT_TRUE(QFileInfo(entry.verz + "DOKUMENTE").isDir());

    auto tenant = openTenant();
    db::Catalogue cat = tenant->catalogue();
    const StructureFile dbs = StructureFile::load(program + "KISTENHOF.DBS");
    for (const QString& table : dbs.tableNames())
        EXPECT_TRUE(cat.tableExists(table)) << table.toStdString();
    EXPECT_EQ(cat.column("NUMMERNNEU", "LFD")->typeName, "INTEGER");
    // PostgreSQL folds unquoted names to lower case, and the order of the list is not fixed here.
    // Upper case and sorting make one expected list fit both engines; V_FALSCH must be missing
    // from it.
    QStringList views = cat.views();
    for (QString& v : views)
        v = v.toUpper();
    views.sort();
    EXPECT_EQ(views, (QStringList{"V_LETZTER", "V_NUMMERN"}));
    EXPECT_EQ(tenant->versionMajor(), 0);
    EXPECT_EQ(tenant->versionMinor(), 0);
    // This row is the marker for the second creation below: if that rebuilt the tables instead of
    // taking them over, LFD 3 would be gone.
    tenant->exec("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('K', 'X', 1, 9, 3)");
    if (isPostgres()) {
        // the reading login of the own evaluations reads every table and writes none
        const QString login = db::readingLoginName(tenant->selectValue("SELECT current_database()").toString());
        EXPECT_TRUE(tenant->selectValue("SELECT has_table_privilege(?, 'nummernneu', 'SELECT')", {login}).toBool());
        EXPECT_FALSE(tenant->selectValue("SELECT has_table_privilege(?, 'nummernneu', 'INSERT')", {login}).toBool());
    }
    // Closed so that the second creation does not meet a connection held by the test itself.
    tenant->close();

    // A second creation in the same place takes the tenant over unchanged.
    NeuerMandant again(reorg, *dm);
    EXPECT_TRUE(again.NeuAnlegen(entry));
    EXPECT_TRUE(prompts.texts.contains("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?"));
    // An empty protocol shows that the takeover went through none of the logged creation steps.
    EXPECT_TRUE(again.Protokoll.isEmpty());
    tenant = openTenant();
    EXPECT_EQ(tenant->selectValue("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'").toInt(), 3);
}

TEST_P(NewTenant, TableThatCannotBePreparedIsSkippedAndReported)
{
    writeFile(program + "KISTENHOF.DBS", "[DATENBANK]\nMAV=1\nMIV=0\n[TABELLEN]\nEINS=\nFALSCHER NAME=\nZWEI=\nDREI=\n"
                                         "[EINS.FELDER]\nE_NR=INTEGER\n[ZWEI.FELDER]\nZ_NR=INTEGER\nZ_TXT=STRING,20\n"
                                         "[DREI.FELDER]\nD_NR=INTEGER\nD_TXT=CHARR,20\n");
    // The script from SetUp selects from NUMMERNNEU and USERTABLE, which this small structure file
    // does not have, so it is emptied.
    writeFile(program + "KHProcedure.sql", "");
    NeuerMandant creation(reorg, *dm);
    ASSERT_TRUE(creation.NeuAnlegen(entry));
    EXPECT_TRUE(creation.Protokoll.contains("FALSCHER NAME Fehler beim Anlegen"));
    // A table with an unusable field line is skipped too, and the protocol
    // names the field so the structure file can be put right.
    const int drei = creation.Protokoll.indexOf("DREI Fehler beim Anlegen");
    ASSERT_GE(drei, 0);
    ASSERT_LT(drei + 1, creation.Protokoll.size());
    EXPECT_TRUE(creation.Protokoll[drei + 1].contains("DREI.D_TXT")) << creation.Protokoll[drei + 1].toStdString();
    auto tenant = openTenant();
    // The whole list is compared, so a skipped table may not leave even a partly built one behind.
    // ZWEI comes after the bad name and must still be created.
    EXPECT_EQ(tenant->catalogue().tables(), (QStringList{"EINS", "ZWEI"}));
    // A STRING field has no length: it holds long texts.
    tenant->exec("INSERT INTO ZWEI (Z_NR, Z_TXT) VALUES (1, ?)", {QString(300, u'x')});
    EXPECT_EQ(tenant->selectValue("SELECT Z_TXT FROM ZWEI").toString().size(), 300);
}

TEST_P(NewTenant, FailingStatementEndsCreationAfterTheTemplatesAreCopied)
{
    // The index of ZWEI names a field the table does not have: its statement fails.
    writeFile(program + "KISTENHOF.DBS", "[DATENBANK]\nMAV=1\nMIV=0\n[TABELLEN]\nEINS=\nZWEI=\nDREI=\n"
                                         "[EINS.FELDER]\nE_NR=INTEGER\n[ZWEI.FELDER]\nZ_NR=INTEGER\n"
                                         "[ZWEI.INDEX]\nZ_FEHLT=Z_FEHLT\n[DREI.FELDER]\nD_NR=INTEGER\n");
    NeuerMandant creation(reorg, *dm);
    EXPECT_FALSE(creation.NeuAnlegen(entry));
    const QStringList& p = creation.Protokoll;
    ASSERT_GE(p.size(), 3);
    // Takes the two lines before the last. With 10 lines, mid(7, 2) gives positions 7 and 8, and
    // position 9 is the error checked next. The size check above keeps the start from going
    // negative.
    EXPECT_EQ(p.mid(p.size() - 3, 2), (QStringList{"Reporte kopiert", "SQL-Scripte kopiert"}));
    EXPECT_TRUE(p.last().startsWith("MV-(10) ")) << p.last().toStdString();
    EXPECT_FALSE(p.contains("Neuer Mandant erzeugt"));
    EXPECT_TRUE(QFile::exists(entry.verz + "REPORTS/Rechnung.rtm"));
    EXPECT_TRUE(QFile::exists(entry.verz + "SQL/Liste.SQL"));
    // Half a database is no tenant: nothing is left to take over, and the
    // next creation builds it afresh.
    EXPECT_FALSE(reorg.DictionaryExists(NeuerMandant::dataPathOf(entry)));
    EXPECT_THROW(openTenant(), db::DbError);
    // The same file with an index on a field that exists. The next creation has to read it again
    // and build all three tables.
    writeFile(program + "KISTENHOF.DBS", "[DATENBANK]\nMAV=1\nMIV=0\n[TABELLEN]\nEINS=\nZWEI=\nDREI=\n"
                                         "[EINS.FELDER]\nE_NR=INTEGER\n[ZWEI.FELDER]\nZ_NR=INTEGER\n"
                                         "[ZWEI.INDEX]\nZ_NR=Z_NR\n[DREI.FELDER]\nD_NR=INTEGER\n");
    NeuerMandant again(reorg, *dm);
    ASSERT_TRUE(again.NeuAnlegen(entry)) << again.Protokoll.join('\n').toStdString();
    // The takeover question would show that the failed attempt had left something that passes for
    // a tenant.
    EXPECT_FALSE(prompts.texts.contains("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?"));
    auto tenant = openTenant();
    for (const char* table : {"EINS", "ZWEI", "DREI"})
        EXPECT_TRUE(tenant->catalogue().tableExists(table)) << table;
}

// Started as a child process: builds the tenant and is killed with SIGKILL
// after eleven tables.
TEST(NewTenantChild, DISABLED_KilledWhileCreatingTables)
{
    // The DISABLED_ prefix keeps this out of normal runs, and this check also covers a run that
    // includes disabled tests. Without it the SIGKILL below would end the whole test program.
    if (!test::isChildProcess())
        GTEST_SKIP();
    AnsweringPrompts prompts;
    setPrompts(&prompts);
    // The child has no fixture, so the parent hands over its paths and server data as settings.
    // Both processes must mean the same tenant, or the parent would inspect a place the child
    // never touched.
    const QString program = test::childSetting("PROGRAM");
    TDM_DB dm(program);
    TDMREORG reorg;
    reorg.ProgrammVerzeichnis = program;
    TenantRecord entry = newTenantRecord(7);
    entry.verz = test::childSetting("VERZ");
    entry.serverTyp = test::childSetting("SERVERTYP").toInt();
    entry.uncPfad = test::childSetting("UNCPFAD");
    NeuerMandant creation(reorg, dm);
    // SIGKILL cannot be caught, so no destructor, rollback or clean-up code runs in the child.
    // Whatever the creation has written by position 12 stays exactly as it is.
    creation.Fortschritt = [](int position, int) {
        if (position == 12)
            ::raise(SIGKILL);
    };
    creation.NeuAnlegen(entry);
    // Reached only if position 12 was never reported. The child then ends in the ordinary way, and
    // the parent's check for exit code -1 fails.
    ADD_FAILURE() << "the creation was not killed";
}

TEST_P(NewTenant, CreationKilledHalfWayIsStartedAfreshNotTakenOver)
{
    const std::vector<test::ChildResult> child =
        test::runChildTests("NewTenantChild.DISABLED_KilledWhileCreatingTables", 1,
                            {{"PROGRAM", program}, {"VERZ", entry.verz},
                             {"SERVERTYP", QString::number(entry.serverTyp)}, {"UNCPFAD", entry.uncPfad}});
    // The child has to have died from the signal; otherwise the checks below would say nothing
    // about an interrupted creation.
    ASSERT_EQ(child[0].exitCode, -1) << child[0].output.toStdString();
    const QString dataPath = NeuerMandant::dataPathOf(entry);
    // Tables had already been created when the child died, yet the tenant's final place must not
    // show a database.
    EXPECT_FALSE(reorg.DictionaryExists(dataPath));
    EXPECT_THROW(openTenant(), db::DbError);

    NeuerMandant again(reorg, *dm);
    ASSERT_TRUE(again.NeuAnlegen(entry)) << again.Protokoll.join('\n').toStdString();
    EXPECT_FALSE(prompts.texts.contains("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?"));
    EXPECT_TRUE(again.Protokoll.contains("Neuer Mandant erzeugt"));
    auto tenant = openTenant();
    const StructureFile dbs = StructureFile::load(program + "KISTENHOF.DBS");
    for (const QString& table : dbs.tableNames())
        EXPECT_TRUE(tenant->catalogue().tableExists(table)) << table.toStdString();
    // Closed before the folder is listed, since SQLite can keep journal files beside an open
    // database.
    tenant->close();
    // Nothing of the killed run is left beside the tenant.
    if (isPostgres()) {
        const QString name = db::ConnectionString::parse(entry.uncPfad).value("dbname");
        // The % also finds databases whose name is the tenant's name plus a suffix. A count of 1
        // leaves room for the tenant itself only.
        EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM pg_database WHERE datname LIKE ?", {name + "%"}).toInt(), 1);
    } else {
        QStringList files = QDir(dataPath).entryList(QDir::Files | QDir::Hidden);
        // The lock file may be there or not: removeAll accepts both, and the comparison then
        // allows nothing but the database.
        files.removeAll("KISTENHOF.ADD-locks");
        EXPECT_EQ(files, QStringList{"KISTENHOF.ADD"});
    }
}

TEST_P(NewTenant, ServerStringThatCannotBeReadSafelyTouchesNoDatabase)
{
    if (!isPostgres())
        GTEST_SKIP() << "a local tenant has no connection string";
    // Another tenant's database, at version 3.4.
    TDMREORG::SetVersionMajor(db(), 3);
    TDMREORG::SetVersionMinor(db(), 4);
    const QString other = db::ConnectionString::parse(dbParams().database).value("dbname");
    const QString fresh = entry.uncPfad;
    const QString freshName = db::ConnectionString::parse(fresh).value("dbname");
    // The first text names dbname twice, and a reader that let the later one win would land in the
    // other tenant's database. The second has a password with an unquoted blank, which leaves
    // Wort9 standing as a word of its own.
    for (const QString& text : {fresh + " dbname=" + other, fresh + " password=Geh3im Wort9"}) {
        entry.uncPfad = text;
        NeuerMandant creation(reorg, *dm);
        EXPECT_FALSE(creation.NeuAnlegen(entry));
        ASSERT_FALSE(creation.Protokoll.isEmpty());
        EXPECT_TRUE(creation.Protokoll.last().startsWith("MV-(10) ")) << creation.Protokoll.last().toStdString();
        // Both halves are searched for, because splitting at the blank could let one of them
        // through alone.
        const QString all = creation.Protokoll.join('\n');
        EXPECT_FALSE(all.contains("Geh3im") || all.contains("Wort9")) << all.toStdString();
    }
    EXPECT_TRUE(prompts.texts.filter("Geh3im").isEmpty());
    // Still 3.4: a creation in the other tenant's database would have shown in its version, as a
    // new tenant stands at 0.0.
    EXPECT_EQ(db().versionMajor(), 3);
    EXPECT_EQ(db().versionMinor(), 4);
    // An invalid value means that no row was found, so the fresh database was not created either.
    EXPECT_FALSE(db().selectValue("SELECT 1 FROM pg_database WHERE datname = ?", {freshName}).isValid());

    // A password written properly works, and the protocol masks it.
    entry.uncPfad = fresh + " password='Geh3im Wort9'";
    NeuerMandant creation(reorg, *dm);
    ASSERT_TRUE(creation.NeuAnlegen(entry)) << creation.Protokoll.join('\n').toStdString();
    const QString all = creation.Protokoll.join('\n');
    EXPECT_FALSE(all.contains("Geh3im") || all.contains("Wort9")) << all.toStdString();
    EXPECT_TRUE(all.contains("password=***"));
}

TEST_P(NewTenant, DeclinedQuestionsCreateNothing)
{
    prompts.answerYes = false;
    NeuerMandant creation(reorg, *dm);
    EXPECT_FALSE(creation.NeuAnlegen(entry));
    EXPECT_FALSE(QFileInfo::exists(entry.verz));
    EXPECT_FALSE(reorg.DictionaryExists(NeuerMandant::dataPathOf(entry)));
}

TEST_P(NewTenant, FromReferenceDatabase)
{
    // The reference database: a complete tenant with one row.
    TenantRecord reference = entry;
    // The copy shares the tenant number and server type with entry; only the folder and, on a
    // server, the database are its own.
    reference.verz = QDir(tempDir()).filePath("REFERENZ/");
    if (isPostgres()) {
        reference.uncPfad = newServerDatabase();
        // The bare database name is wanted here, not the connection string. It is the last one in
        // the list only because newServerDatabase has just appended it.
        reorg.ReferenzDatenbank = serverDatabases.last();
    }
    {
        NeuerMandant build(reorg, *dm);
        ASSERT_TRUE(build.NeuAnlegen(reference));
        db::Connection conn;
        conn.open(db::ConnectionParams::forTenant(reference.serverTyp, NeuerMandant::dataPathOf(reference)));
        // LFD 42 can turn up in the new tenant only if the rows are copied along with the
        // structure.
        conn.exec("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('P', '', 1, 99, 42)");
        // Closed before the file is copied below: only KISTENHOF.ADD is taken, so anything SQLite
        // still held in a side file would be missing from the reference.
        conn.close();
    }
    if (!isPostgres()) {
        // The local reference lies directly in the program folder, while a tenant keeps its
        // database under DATEN.
        ASSERT_TRUE(QFile::copy(reference.verz + "DATEN/KISTENHOF.ADD", program + "KISTENHOF.ADD"));
    }

    NeuerMandant creation(reorg, *dm);
    ASSERT_TRUE(creation.NeuAnlegenWithDictionary(entry)) << creation.Protokoll.join('\n').toStdString();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(entry.verz)));
    EXPECT_TRUE(creation.Protokoll.contains("Kopieren Referenzdatenbank"));
    EXPECT_TRUE(creation.Protokoll.contains("PARAMETER wird erzeugt"));
    EXPECT_TRUE(QFile::exists(entry.verz + "REPORTS/Rechnung.rtm"));
    auto tenant = openTenant();
    EXPECT_EQ(tenant->selectValue("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'P'").toInt(), 42);

    // A tenant that is there is taken over or not, never touched.
    prompts.answerYes = false;
    // Each flag starts at the opposite of what is expected, so a call that leaves one unset fails
    // the test.
    bool create = true, takeOver = true, exists = false;
    if (!isPostgres()) {
        reorg.CheckNewMandant(entry.verz, create, takeOver, exists);
        EXPECT_TRUE(exists);
        EXPECT_FALSE(takeOver);
        EXPECT_FALSE(create);
    }
}

TEST_P(NewTenant, ReferenceWayRefusesInternetAndMissingReference)
{
    TenantRecord internet = entry;
    internet.serverTyp = ServerInternet;
    NeuerMandant creation(reorg, *dm);
    EXPECT_FALSE(creation.NeuAnlegenWithDictionary(internet));
    // The whole list is compared: the refusal is the only prompt, and no question comes before it.
    EXPECT_EQ(prompts.texts, QStringList{"keine Anlage über diese Verbindung möglich"});

    if (isPostgres())
        return; // on a server the reference is a database, checked by the server
    // No KISTENHOF.ADD has been put into the program folder, so the local reference is missing.
    EXPECT_FALSE(creation.NeuAnlegenWithDictionary(entry));
    EXPECT_TRUE(prompts.texts.contains("Die Referenzdatenbank ist nicht vollständig\nWenden Sie sich an ihren Systembetreuer!"));
}

// An empty or foreign file where the tenant's database belongs is neither
// opened as a database nor taken over; the user may have it rebuilt, and the
// file is kept aside, never deleted.
TEST_P(NewTenant, AnEmptyOrForeignDatabaseFileIsNotTakenOverButRebuiltOnRequest)
{
    if (isPostgres())
        GTEST_SKIP() << "a file of the local engine";
    // AnsweringPrompts is used with one answer for everything; here the rebuild question must be
    // refused while other questions still get a yes.
    struct RebuildPrompts : Prompts
    {
        int show(PromptKind, const QString&, const QString& text, int buttons) override
        {
            texts << text;
            if (!(buttons & PromptYes)) return PromptOk;
            // The condition groups as (not the rebuild question, or rebuild) ? yes : no. With
            // rebuild false, a text holding "kein vollständiger Mandant" gets PromptNo and any
            // other question PromptYes.
            return !text.contains("kein vollständiger Mandant") || rebuild ? PromptYes : PromptNo;
        }
        QStringList texts;
        bool rebuild = false;
    } answers;
    setPrompts(&answers);
    const QString dataDir = entry.verz + "DATEN/";
    const QString file = dataDir + "KISTENHOF.ADD";
    for (const QByteArray& content : {QByteArray(), QByteArray("Kein Datenbankinhalt, sondern eine Textdatei\n")}) {
        SCOPED_TRACE(content.isEmpty() ? "empty file" : "foreign file");
        // The first round leaves a rebuilt tenant and a set-aside file behind. Without the removal
        // the second round would count two such files instead of one.
        QDir(dataDir).removeRecursively();
        writeFile(file, content);

        db::Connection conn;
        try {
            conn.open(db::ConnectionParams::forTenant(1, dataDir));
            ADD_FAILURE() << "opened";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::NotADictionary);
            EXPECT_TRUE(QString(e.what()).contains("kein vollständiger Mandant")) << e.what();
        }
        // SQLite takes an empty file for a new database and would fill it on the first write. The
        // unchanged size shows that the failed open wrote nothing.
        EXPECT_EQ(QFileInfo(file).size(), content.size());

        answers.rebuild = false;
        answers.texts.clear();
        NeuerMandant declined(reorg, *dm);
        EXPECT_FALSE(declined.NeuAnlegen(entry));
        EXPECT_FALSE(answers.texts.contains("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?"));
        EXPECT_EQ(QFileInfo(file).size(), content.size());
        bool create = true, takeOver = true, exists = false;
        reorg.CheckNewMandant(entry.verz, create, takeOver, exists);
        EXPECT_FALSE(takeOver);
        EXPECT_FALSE(create);

        answers.rebuild = true;
        NeuerMandant rebuilt(reorg, *dm);
        ASSERT_TRUE(rebuilt.NeuAnlegen(entry)) << rebuilt.Protokoll.join('\n').toStdString();
        EXPECT_TRUE(rebuilt.Protokoll.contains("Neuer Mandant erzeugt"));
        auto tenant = openTenant();
        EXPECT_TRUE(tenant->catalogue().tableExists("NUMMERNNEU"));
        tenant->close();
        const QStringList aside = QDir(dataDir).entryList({"KISTENHOF.ADD.defekt-*"}, QDir::Files);
        // One file set aside, with the original bytes, proves that the rebuild moved the old
        // content instead of writing over it.
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dataDir + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);
    }
    // answers dies with this test body, while TearDown still works with reorg and dm before it
    // clears the prompts. The fixture's own object has to be back in place by then.
    setPrompts(&prompts);
}

KH_INSTANTIATE_DB_TEST(NewTenant);
