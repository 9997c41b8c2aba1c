// KHEXPLORER as the program builds it, with only its dialogs' answers, the
// preview and the printer replaced.
#include "office/khexplorer/ui/TmyEndUserSolution.h"

#include "core/app/TDM_DB.h"
#include "office/common/testsupport/OfficeTenant.h"
#include "core/db/ReadingLogin.h"
#include "core/report/Report.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace kh;
using namespace kh::khexplorer;

namespace {

class ExplorerProgram : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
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
        hooks.askName = [this](const QString&, const QString&) { return names.isEmpty() ? QString() : names.takeFirst(); };
        hooks.showExplorer = [this](QDialog& d) { onExplorer(static_cast<ExplorerWindow&>(d)); };
        hooks.showDesigner = [this](QDialog& d) { onDesigner(static_cast<ReportDesigner&>(d)); };
        hooks.preview = [this](report::Report& r) {
            r.DeviceType = report::DevicePdf;
            r.TextFileName = QDir(tempDir()).filePath("bericht.pdf");
            r.Print();
            pdf = r.TextFileName;
        };
    }
    void TearDown() override
    {
        window.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }
    std::unique_ptr<TDM_DB> dm;
    std::unique_ptr<TmyEndUserSolution> window;
    ExplorerHooks hooks;
    QStringList names;
    std::function<void(ExplorerWindow&)> onExplorer = [](ExplorerWindow&) {};
    std::function<void(ReportDesigner&)> onDesigner = [](ReportDesigner&) {};
    test::RecordingPrompts prompts;
    QString pdf;
};

} // namespace

TEST_P(ExplorerProgram, DictionaryThenAReportDesignedAndPreviewedFromItsStatement)
{
    window = createExplorerWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(window->created());
    ASSERT_TRUE(window->FormActivate());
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
        d.ED_Template->setPlainText("<report>\n<section>\n<detail height=\"5\">\n<kringel/>\n</detail></section></report>");
        EXPECT_FALSE(d.save());
        EXPECT_TRUE(d.LB_Status->text().contains(QStringLiteral("4"))) << d.LB_Status->text().toStdString();
        d.ED_Template->setPlainText(
            "<report><pageHeader height=\"6\"><field width=\"80\" pipeline=\"Firma\" field=\"PA_FIRMENNAME1\"/></pageHeader>"
            "<section><detail height=\"5\"><field width=\"80\" field=\"KD_NAME1\"/></detail></section></report>");
        d.ED_SQL->setPlainText(QStringLiteral("SELECT KD_NAME1 FROM KUNDEN ORDER BY KD_NAME1"));
        saved = d.save();
    };
    onExplorer = [&](ExplorerWindow& e) {
        names = {QStringLiteral("Listen"), QStringLiteral("Kunden"), QStringLiteral("KUNDEN")};
        e.newFolder();
        ASSERT_EQ(e.TV_Folders->topLevelItemCount(), 1);
        e.TV_Folders->setCurrentItem(e.TV_Folders->topLevelItem(0));
        e.newReport();
        e.newReport();  // the same name in another case: refused
        ASSERT_EQ(e.LB_Reports->count(), 1);
        e.deleteFolder();
        EXPECT_EQ(e.TV_Folders->topLevelItemCount(), 1) << "a folder with a report stays";
        e.LB_Reports->setCurrentRow(0);
        e.design();
        e.preview();
    };
    window->ExplorerOeffnen();
    EXPECT_TRUE(saved);
    ASSERT_FALSE(pdf.isEmpty()) << prompts.texts.join(" | ").toStdString();
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kistenhof Obst GmbH")));
    EXPECT_LT(text.indexOf(QStringLiteral("Ahrens Frucht")), text.indexOf(QStringLiteral("Bauer Gemüse")));
}

KH_INSTANTIATE_DB_TEST(ExplorerProgram);
