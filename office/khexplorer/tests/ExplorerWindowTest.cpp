// KHEXPLORER as the program builds it, with only its dialogs' answers, the
// preview and the printer replaced; the demonstration dialog is the
// program's own.
#include "office/khexplorer/ui/TmyEndUserSolution.h"

#include "core/app/TDM_DB.h"
#include "office/common/testsupport/OfficeTenant.h"
#include "core/db/ReadingLogin.h"
#include "core/report/Report.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>

using namespace kh;
using namespace kh::khexplorer;

namespace {

// A database of its own on the test server, dropped at the end.
class ServerDatabase
{
public:
    // The process number and a counter make the name unique, for example kh_demo_4711_1 and then
    // kh_demo_4711_2, so that test programs running side by side on one server do not meet.
    ServerDatabase()
    {
        m_name = QStringLiteral("kh_demo_%1_%2").arg(QCoreApplication::applicationPid()).arg(++s_count);
        onServer(QStringLiteral("CREATE DATABASE ") + m_name);
    }
    ~ServerDatabase()
    {
        // An exception must not leave a destructor, so a failed drop is reported as a test failure
        // instead.
        try {
            // FORCE ends sessions that are still connected; without it PostgreSQL refuses to drop
            // a database in use.
            onServer(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name + QStringLiteral(" WITH (FORCE)"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot drop " << m_name.toStdString() << ": " << e.what();
        }
    }
    QString connectionString() const { return test::withServerDatabase(test::testServerConnectionString(), m_name); }

private:
    // Each call opens its own connection to the database named in the test server's string, not to
    // the one created here, because PostgreSQL cannot drop the database a session is connected to.
    static void onServer(const QString& sql)
    {
        db::ConnectionParams p;
        p.engine = db::Engine::PostgreSQL;
        p.database = test::testServerConnectionString();
        db::Connection c;
        c.open(p);
        c.execScript(sql);
    }
    QString m_name;
    static inline int s_count = 0;
};

// Finds a button by its exact text, searching nested children too, and returns nullptr when none
// has it.
QPushButton* button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Sets up an office tenant on the engine under test and feeds the window through hooks: names come
// from a prepared list, the explorer and designer dialogs are handed to functions the test
// supplies, and a preview becomes a PDF file whose text can be read.
class ExplorerProgram : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {"USERTABLE", "PARAMETER", "NUMMERNNEU", "KHBASIS", "PROTOKOLL", "KUNDEN", "RBFOLDER",
                                  "RBITEM", "RBTABLE", "RBFIELD"});
        dm = test::makeOfficeTenant(tempDir(), isPostgres() ? dbParams().database : QString()).dm;
        test::insertRow(db(), "PARAMETER", {{"PA_FIRMENNAME1", "Kistenhof Obst GmbH"}});
        test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 1}, {"KD_NAME1", "Ahrens Frucht"}});
        test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 2}, {"KD_NAME1", "Bauer Gemüse"}});
        // A server tenant's statements run under its reading login.
        if (isPostgres()) {
            ASSERT_TRUE(db::setUpReadingLogin(db(), db::readingLoginName(db().selectValue("SELECT current_database()").toString())));
        }
        // Answers are used up in order; once the list is empty the answer is an empty string.
        hooks.askName = [this](const QString&, const QString&) { return names.isEmpty() ? QString() : names.takeFirst(); };
        // onExplorer and onDesigner are looked up when the dialog is shown, not when the hook is
        // set. A test can therefore assign them after the window has been created.
        hooks.showExplorer = [this](QDialog& d) { onExplorer(static_cast<ExplorerWindow&>(d)); };
        hooks.showDesigner = [this](QDialog& d) { onDesigner(static_cast<ReportDesigner&>(d)); };
        // Prints into a file in the temporary directory instead of showing a window. pdf is filled
        // only after Print returns, so an empty pdf tells the test that no preview came about.
        hooks.preview = [this](report::Report& r) {
            r.DeviceType = report::DevicePdf;
            r.TextFileName = QDir(tempDir()).filePath("bericht.pdf");
            r.Print();
            pdf = r.TextFileName;
        };
    }
    void TearDown() override
    {
        // The window was built on *dm and has to go before it; the base class clears up the
        // database last.
        window.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }
    std::unique_ptr<TDM_DB> dm;
    std::unique_ptr<TmyEndUserSolution> window;
    ExplorerHooks hooks;
    QStringList names;
    // The defaults do nothing but are callable; an empty std::function would throw when a dialog
    // is shown in a test that sets none.
    std::function<void(ExplorerWindow&)> onExplorer = [](ExplorerWindow&) {};
    std::function<void(ReportDesigner&)> onDesigner = [](ReportDesigner&) {};
    test::RecordingPrompts prompts;
    QString pdf;
};

} // namespace

// Follows one report from an empty dictionary to the printed page: refill the dictionary, create
// folder and report, design, save, preview.
TEST_P(ExplorerProgram, DictionaryThenAReportDesignedAndPreviewedFromItsStatement)
{
    window = createExplorerWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(window->created());
    ASSERT_TRUE(window->FormActivate());
    // Emptying the dictionary first brings about the message that the explorer shows when there
    // are no tables to design with.
    window->Loeschen();
    window->ExplorerOeffnen();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Keine Tabellen in DataDictionary vorhanden !\r\nBitte neu hinzufügen."));

    window->Aktualisieren();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Alle Tabellen hinzugefügt !"));
    EXPECT_TRUE(window->SB_Panel->text().startsWith(QStringLiteral("Tabellen : ")));
    // Activating again does not open the database again (nor fail).
    EXPECT_TRUE(window->FormActivate());

    bool saved = false;
    onDesigner = [&](ReportDesigner& d) {
        EXPECT_GT(d.LB_Dictionary->count(), 2);
        // The unknown element stands on the fourth line of the text: report, section and detail
        // take the first three. The status must therefore contain a 4.
        d.ED_Template->setPlainText("<report>\n<section>\n<detail height=\"5\">\n<kringel/>\n</detail></section></report>");
        EXPECT_FALSE(d.save());
        EXPECT_TRUE(d.LB_Status->text().contains(QStringLiteral("4"))) << d.LB_Status->text().toStdString();
        // The header field names the pipeline Firma and reads the tenant's parameters; the detail
        // field names none and takes its value from the report's statement.
        d.ED_Template->setPlainText(
            "<report><pageHeader height=\"6\"><field width=\"80\" pipeline=\"Firma\" field=\"PA_FIRMENNAME1\"/></pageHeader>"
            "<section><detail height=\"5\"><field width=\"80\" field=\"KD_NAME1\"/></detail></section></report>");
        d.ED_SQL->setPlainText(QStringLiteral("SELECT KD_NAME1 FROM KUNDEN ORDER BY KD_NAME1"));
        // Kept outside the lambda so that the test also fails when the designer was never shown.
        saved = d.save();
    };
    // An ASSERT inside this function leaves only the function, not the test. That is why saved and
    // pdf are checked again after the explorer has returned.
    onExplorer = [&](ExplorerWindow& e) {
        // One answer for each question to come: the folder, the first report, and the second
        // report whose name differs only in case.
        names = {QStringLiteral("Listen"), QStringLiteral("Kunden"), QStringLiteral("KUNDEN")};
        e.newFolder();
        ASSERT_EQ(e.TV_Folders->topLevelItemCount(), 1);
        // New reports go into the current folder, so it has to be selected first.
        e.TV_Folders->setCurrentItem(e.TV_Folders->topLevelItem(0));
        e.newReport();
        e.newReport();  // the same name in another case: refused
        ASSERT_EQ(e.LB_Reports->count(), 1);
        e.deleteFolder();
        EXPECT_EQ(e.TV_Folders->topLevelItemCount(), 1) << "a folder with a report stays";
        e.LB_Reports->setCurrentRow(0);
        // The designer's function runs within this call, so the template and statement are stored
        // by the time the preview reads them.
        e.design();
        e.preview();
    };
    window->ExplorerOeffnen();
    EXPECT_TRUE(saved);
    // The collected prompts are printed on failure, since a refused preview explains itself there.
    ASSERT_FALSE(pdf.isEmpty()) << prompts.texts.join(" | ").toStdString();
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kistenhof Obst GmbH")));
    EXPECT_LT(text.indexOf(QStringLiteral("Ahrens Frucht")), text.indexOf(QStringLiteral("Bauer Gemüse")));
}

// Copies the same small tree from a file and, where a test server is set up, from a server
// database, each time through the real dialog, and then opens the copied report in the explorer.
TEST_P(ExplorerProgram, DemoReportsTakenOverThroughTheDialogFromAFileAndFromAServer)
{
    // The demonstration tenant: a child folder numbered before its parent,
    // a report with its statement in the child.
    const QByteArray report = "<report name=\"Umsatz\"><section><detail height=\"5\"><field width=\"80\" "
                              "field=\"KD_NAME1\"/></detail></section></report><!-- \xc3\xa4 -->";
    // A fixed time in whole seconds, so that the copied date can be compared for equality on both
    // engines.
    const QDateTime modified(QDate(2026, 3, 14), QTime(9, 26, 53));
    // Fills either kind of database with the same content, so that one set of checks serves both
    // copies.
    auto fill = [&](db::Connection& demo) {
        test::createTables(demo, {"RBFOLDER", "RBITEM"});
        demo.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (1, 'Kind', 5)");
        demo.exec("INSERT INTO RBFOLDER (FOLDERID, NAME, PARENTID) VALUES (5, 'Eltern', 0)");
        // SIZE is the number of bytes, not of characters: the ä in the closing comment counts as
        // two.
        demo.exec("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, TEMPLATE) VALUES (1, 'Umsatz', ?, 1, ?, ?)",
                  {int(report.size()), modified, report});
        demo.exec("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, TEMPLATE) VALUES (1, 'Umsatz', 0, 2, ?, ?)",
                  {modified, QByteArray("SELECT KD_NAME1 FROM KUNDEN ORDER BY KD_NAME1")});
    };
    // One source for the dialog: the choice between remote and local, a database that is there and
    // one that is not.
    struct Demo
    {
        bool remote;
        QString database, missing;
    };
    QList<Demo> demos;
    db::ConnectionParams file;
    file.engine = db::Engine::SQLite;
    file.database = QDir(tempDir()).filePath("DEMO/KISTENHOF.ADD");
    file.create = true;
    ASSERT_TRUE(QDir(tempDir()).mkpath("DEMO"));
    {
        // The block closes the writing connection before the dialog opens the same file.
        db::Connection demo;
        demo.open(file);
        fill(demo);
    }
    demos.append({false, file.database, QDir(tempDir()).filePath("FEHLT/KISTENHOF.ADD")});
    std::unique_ptr<ServerDatabase> server;
    // Without a test server only the file is copied; the later checks count with demos.size(),
    // which is then 1 instead of 2.
    if (!test::testServerConnectionString().isEmpty()) {
        // Held by a pointer outside the block because the database must still exist when the loop
        // below copies from it.
        server = std::make_unique<ServerDatabase>();
        db::ConnectionParams p;
        p.engine = db::Engine::PostgreSQL;
        p.database = server->connectionString();
        db::Connection demo;
        demo.open(p);
        fill(demo);
        demos.append({true, server->connectionString(),
                      test::withServerDatabase(test::testServerConnectionString(), "kh_demo_gibt_es_nicht")});
    }

    // The tenant's own tree stays and moves the new numbers on.
    db().exec("INSERT INTO RBFOLDER (NAME, PARENTID) VALUES ('Eigenes', 0)");
    hooks.demoDB = programHooks().demoDB;
    window = createExplorerWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(window->FormActivate());

    // "Abbruch": nothing copied.
    test::whenModal<Tfrm_DEMODB>([](Tfrm_DEMODB& d) { button(d, QStringLiteral("Abbruch"))->click(); });
    // The call returns only after the dialog has closed, so the click had to be arranged
    // beforehand.
    window->AusDemoUebernehmen();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Die Reportstruktur aus der DEMO-Mandanten\r\nwird an die bestehende Struktur angehangen.")});
    // Only the tenant's own folder "Eigenes" is there.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM RBFOLDER").toInt(), 1);

    for (const Demo& demo : demos) {
        SCOPED_TRACE(demo.remote ? "remote" : "lokal");
        prompts.texts.clear();
        window->LB_Progress->clear();
        bool stayedOpen = false;
        // Plays a user who first confirms a database that does not exist and then corrects the
        // entry in the same dialog. Visibility is recorded between the two clicks, as the second
        // one closes it.
        test::whenModal<Tfrm_DEMODB>([&](Tfrm_DEMODB& d) {
            (demo.remote ? d.RB_Remote : d.RB_Lokal)->setChecked(true);
            d.FE_Datenbank->setText(demo.missing);
            button(d, QStringLiteral("OK"))->click();
            stayedOpen = d.isVisible();
            d.FE_Datenbank->setText(demo.database);
            button(d, QStringLiteral("OK"))->click();
        });
        window->AusDemoUebernehmen();
        EXPECT_TRUE(stayedOpen);
        // The announcement before the dialog and the complaint about the missing database; a
        // successful copy adds no third prompt.
        ASSERT_EQ(prompts.texts.size(), 2) << prompts.texts.join(" | ").toStdString();
        EXPECT_EQ(prompts.texts[1], QStringLiteral("Datenbank nicht vorhanden"));
        EXPECT_EQ(window->LB_Progress->text(), QStringLiteral("fertig"));
    }

    // Each copy is a tree of its own: the parent on top, the child below it
    // with the report, its statement and its bytes and dates.
    auto rows = db().select("SELECT K.FOLDERID, E.FOLDERID FROM RBFOLDER K JOIN RBFOLDER E ON K.PARENTID = E.FOLDERID "
                            "WHERE K.NAME = 'Kind' AND E.NAME = 'Eltern' AND E.PARENTID = 0");
    int trees = 0;
    // A set counts different parents: if the second copy's child hung below the first copy's
    // parent, trees would be 2 but the set would hold only 1.
    QSet<qint64> parents;
    while (rows.next()) {
        ++trees;
        const qint64 kind = rows.value(0).toLongLong();
        parents.insert(rows.value(1).toLongLong());
        auto item = db().select("SELECT TEMPLATE, SIZE, MODIFIED FROM RBITEM WHERE FOLDERID = ? AND ITEMTYPE = 1", {kind});
        ASSERT_TRUE(item.next());
        EXPECT_EQ(item.value(0).toByteArray(), report);
        EXPECT_EQ(item.value(1).toInt(), report.size());
        EXPECT_EQ(item.value(2).toDateTime(), modified);
    }
    EXPECT_EQ(trees, int(demos.size()));
    EXPECT_EQ(parents.size(), demos.size()) << "every child under the parent of its own copy";

    // The explorer shows the copied nesting and prints the report through
    // the program's printer output.
    QStringList jobs;
    // The printer output is shared by all reports of the program, so the previous one is kept and
    // put back after the explorer has closed.
    const auto savedPrinter = report::Report::printerOutput();
    report::Report::printerOutput() = [&jobs](const report::PageStream&, const QString&, int, const QString& document) {
        jobs << document;
    };
    hooks.print = programHooks().print;
    // Built anew so that the window works with the print hook set just before.
    window = createExplorerWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(window->FormActivate());
    // The explorer refuses to open on an empty dictionary, and this test has not filled it yet.
    window->Aktualisieren();
    onExplorer = [&](ExplorerWindow& e) {
        // One "Eltern" for each copy and the tenant's own "Eigenes"; the children are nested and
        // do not count at the top.
        ASSERT_EQ(e.TV_Folders->topLevelItemCount(), int(demos.size()) + 1);
        const auto found = e.TV_Folders->findItems(QStringLiteral("Eltern"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), demos.size());
        // Any of the copies will do, as they have the same content.
        QTreeWidgetItem* eltern = found.first();
        ASSERT_EQ(eltern->childCount(), 1);
        EXPECT_EQ(eltern->child(0)->text(0), QStringLiteral("Kind"));
        e.TV_Folders->setCurrentItem(eltern->child(0));
        ASSERT_EQ(e.LB_Reports->count(), 1);
        e.LB_Reports->setCurrentRow(0);
        e.print();
        // No report chosen: nothing printed.
        e.TV_Folders->setCurrentItem(eltern);
        e.print();
    };
    window->ExplorerOeffnen();
    report::Report::printerOutput() = savedPrinter;
    // Exactly one job, so the second call to print, made without a chosen report, added nothing.
    EXPECT_EQ(jobs, QStringList{QStringLiteral("Umsatz")}) << prompts.texts.join(" | ").toStdString();
}

KH_INSTANTIATE_DB_TEST(ExplorerProgram);
