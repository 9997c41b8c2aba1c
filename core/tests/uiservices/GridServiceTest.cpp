/*
 * Exercises the grid service: column layouts kept in GRIDDEF.INI per user, and exports started
 * from its actions. The fixture fills the service's hooks with lambdas that log their calls and
 * answer from its members, so a test sets mayExport, answer, stopAt or userDir, triggers an action
 * and then reads the logs. An export passes the rights check, the file dialog and the progress
 * window in that order. The last test sets the service up through installGridService and lets a
 * base form bind its grid.
 */
#include "GridFixture.h"
#include "TestPrompts.h"

#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/ui/GridSettings.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/UiServices.h"

#include "../ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

using namespace kh;
using kh::test::FixtureGrid;

namespace {

// One column's layout in a form that can be compared as a whole; the defaulted operator== lets two
// maps of columns be compared directly.
struct Column
{
    int position;
    int width;
    bool visible;
    bool operator==(const Column&) const = default;
};

QMap<QString, Column> layoutOf(const QTableView& grid)
{
    QMap<QString, Column> out;
    // A hidden column gets width -1, so two layouts do not differ merely by the width of a column
    // nobody sees. Keying by field name keeps the result independent of the order of the list.
    for (const GridColumnState& s : gridColumnStates(grid))
        out[s.field] = {s.position, s.visible ? s.width : -1, s.visible};
    return out;
}

class GridServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window's object name becomes the service's key and the section name in the ini file.
        form.setObjectName("TFrm_Kunden");
        userDir = dirA.path();
        // The lambda reads the member when it is called, so assigning userDir changes the user
        // without binding again.
        grids.userDirectory = [this] { return userDir; };
        grids.exportDirectory = [this] { return exportDir.path(); };
        grids.checkRight = [this](int right) {
            rightsAsked << right;
            return mayExport;
        };
        grids.askFileName = [this](const QString& directory, const QStringList& filters, int filter) {
            dialogs << QStringLiteral("%1|%2").arg(directory, filters.value(filter));
            return answer;
        };
        grids.progress.show = [this](const QString& caption) { progress << "show " + caption; };
        // Returning false asks the export to stop. While stopAt is empty no record text equals it,
        // so the export runs through.
        grids.progress.step = [this](const QString& text) {
            progress << text;
            return text != stopAt;
        };
        grids.progress.hide = [this] { progress << "hide"; };
    }

    kh::test::RecordingServices services;
    kh::test::DecliningPrompts prompts;
    QTemporaryDir dirA, dirB, exportDir;
    QString userDir;
    QWidget form;
    TDMGRID grids;
    QList<int> rightsAsked;
    bool mayExport = true;
    QStringList dialogs;
    // No value means the dialog was cancelled; an empty string means it was confirmed without a
    // name.
    std::optional<QString> answer;
    QStringList progress;
    QString stopAt;
};

} // namespace

TEST_F(GridServiceTest, LayoutsRoundTripPerUserAndFallBackToTheDesign)
{
    FixtureGrid f(&form);
    QHeaderView* header = f.grid->horizontalHeader();
    grids.bindGrid(&form, f.grid.get());
    EXPECT_EQ(grids.key(), "TFrm_Kunden");
    EXPECT_EQ(grids.exportGrid(), f.grid.get());
    // Nothing is saved yet, so the grid still has its design, kept here for the later comparisons.
    const auto design = layoutOf(*f.grid);
    EXPECT_EQ(design["DATUM"].position, 1);
    EXPECT_FALSE(design["INTERN"].visible);

    // The user arranges the columns and saves.
    header->moveSection(header->visualIndex(0), 5);   // NAME to the end
    // resizeSection takes the model's column number, so 1 stays BETRAG wherever it stands;
    // moveSection takes places on screen.
    header->resizeSection(1, 123);                     // BETRAG
    f.grid->setColumnHidden(3, true);                  // BEMERKUNG
    f.grid->setColumnHidden(5, false);                 // INTERN shown
    const auto arranged = layoutOf(*f.grid);
    grids.EinstellungenSpeichern->trigger();
    const IniFile ini(dirA.filePath("GRIDDEF.INI"));
    EXPECT_EQ(ini.sections(), QStringList{"TFrm_Kunden"});
    // An entry reads position, width, visible. With NAME moved to the end BETRAG stands at place
    // 1, which gives "1,123,1".
    EXPECT_EQ(ini.readString("TFrm_Kunden", "DBGrid1.BETRAG"),
              QStringLiteral("%1,123,1").arg(arranged["BETRAG"].position));
    EXPECT_EQ(ini.readString("TFrm_Kunden", "DBGrid1.BEMERKUNG").section(',', 2), "0");

    // Changes not saved go when the window is activated again.
    header->resizeSection(1, 40);
    header->moveSection(header->visualIndex(0), 0);
    grids.bindGrid(&form, f.grid.get());
    EXPECT_EQ(layoutOf(*f.grid), arranged);

    // Another user on the same computer sees the design.
    userDir = dirB.path();
    // The grid was bound a second time while rearranged, so the design restored here has to stem
    // from the first binding.
    grids.EinstellungenLaden->trigger();
    EXPECT_EQ(layoutOf(*f.grid), design);
    // Loading without a saved layout must not create the file.
    EXPECT_FALSE(QFile::exists(dirB.filePath("GRIDDEF.INI")));

    // Back to the first user; deleting and loading gives the design as well.
    userDir = dirA.path();
    grids.EinstellungenLaden->trigger();
    EXPECT_EQ(layoutOf(*f.grid), arranged);
    grids.EinstellungenLoeschen->trigger();
    grids.EinstellungenLaden->trigger();
    EXPECT_EQ(layoutOf(*f.grid), design);
    EXPECT_FALSE(IniFile(dirA.filePath("GRIDDEF.INI")).hasSection("TFrm_Kunden"));
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_F(GridServiceTest, ExportNeedsRightSeventeenAndAName)
{
    FixtureGrid f(&form);
    // Without a bound grid.
    grids.CSVExport->trigger();
    EXPECT_EQ(prompts.texts, QStringList{"DBgrid nicht zugewiesen"});
    grids.bindGrid(&form, f.grid.get());

    // No right: the rights check speaks, no dialog opens.
    mayExport = false;
    prompts.texts.clear();
    rightsAsked.clear();
    grids.ExcelExport->trigger();
    // The right is asked for once, and the empty logs below show that the refusal comes before
    // dialog and progress window.
    EXPECT_EQ(rightsAsked, QList<int>{17});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(progress.isEmpty());

    // Dialog cancelled: nothing written; an empty name: "Filename fehlt".
    mayExport = true;
    // answer holds no value yet, which stands for a cancelled dialog.
    grids.ExcelExport->trigger();
    EXPECT_EQ(dialogs, QStringList{exportDir.path() + "|Excel (*.xlsx )"});
    answer = QString();
    grids.WordExport->trigger();
    EXPECT_EQ(dialogs.last(), exportDir.path() + "|Word (*.docx)");
    // The single message also shows that the cancelled dialog before it was silent.
    EXPECT_EQ(prompts.texts, QStringList{"Filename fehlt"});
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(QDir(exportDir.path()).isEmpty());

    // Old office names get the formats written.
    answer = exportDir.filePath("liste.xls");
    grids.ExcelExport->trigger();
    answer = exportDir.filePath("liste.doc");
    grids.WordExport->trigger();
    // Both names were given with the old extensions; liste.xls is written as liste.xlsx and
    // liste.doc as liste.docx.
    EXPECT_EQ(QDir(exportDir.path()).entryList(QDir::Files), (QStringList{"liste.docx", "liste.xlsx"}));

    // With two grids in a window the menu exports the one whose titles were clicked.
    FixtureGrid second(&form);
    second.grid->setObjectName("DBGrid2");
    grids.bindGrid(&form, second.grid.get());
    EXPECT_EQ(grids.exportGrid(), second.grid.get());
    // Emitting the signal stands in for a right click on the first grid's titles, which makes that
    // grid the export grid again although the second was bound last.
    emit f.grid->horizontalHeader()->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(grids.exportGrid(), f.grid.get());
    grids.GridPopupMenu->hide();
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_F(GridServiceTest, ExportReportsEachRecordAndStopsWhenAsked)
{
    FixtureGrid f(&form);
    grids.bindGrid(&form, f.grid.get());
    answer = exportDir.filePath("liste.csv");
    grids.CSVExport->trigger();
    EXPECT_EQ(progress, (QStringList{"show Exporting to CSV/Text...", "Satz : 1", "Satz : 2", "Satz : 3", "hide"}));
    // Equal size is enough here, as the content is compared in the export tests.
    EXPECT_EQ(QFile(*answer).size(), kh::test::fixtureBytes("grid.csv").size());

    // Stopped in the progress window: no file, the window hidden.
    progress.clear();
    stopAt = "Satz : 2";
    answer = exportDir.filePath("halb.html");
    grids.HTMLExport->trigger();
    // Record 2 is announced, refused, and followed by hide; record 3 does not appear.
    EXPECT_EQ(progress, (QStringList{"show Exporting to HTML...", "Satz : 1", "Satz : 2", "hide"}));
    EXPECT_FALSE(QFile::exists(*answer));

    // A failing export: tagged error, the window hidden, no file.
    progress.clear();
    stopAt.clear();
    answer = exportDir.filePath("fehlt/liste.xml");
    grids.XMLExport->trigger();
    // The next line reads errors[0], so a wrong count has to end the test here.
    ASSERT_EQ(services.errors.size(), 1);
    EXPECT_TRUE(services.errors[0].startsWith("EXP-(10)")) << services.errors[0].toStdString();
    EXPECT_EQ(progress.last(), "hide");
    EXPECT_EQ(QDir(exportDir.path()).entryList(QDir::Files), QStringList{"liste.csv"});
}

TEST_F(GridServiceTest, BaseFormBindsItsGridsToTheService)
{
    QTemporaryDir program;
    TDM_DB dm(program.path());
    dm.Benutzer.name = "admin";
    dm.Benutzer.directory = dirA.path();
    // InitFormular is given nothing but the window, so the form has to find the service itself;
    // this makes sure DMGRID is the one checked below.
    ASSERT_EQ(DMGRID, &grids);
    installGridService(dm);

    TFrm_Standard window;
    window.setObjectName("TFrm_Lieferanten");
    // The grid has to be inside the window before InitFormular runs, because that call binds it.
    FixtureGrid f(window.Client);
    f.grid->horizontalHeader()->resizeSection(0, 77);
    TFrm_Standard::InitFormular(&window);
    EXPECT_EQ(grids.key(), "TFrm_Lieferanten");
    EXPECT_EQ(grids.exportGrid(), f.grid.get());
    EXPECT_EQ(f.grid->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
    emit f.grid->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(grids.GridPopupMenu->isVisible());
    grids.GridPopupMenu->hide();

    // The hooks now reach the central data module: the user's directory.
    grids.EinstellungenSpeichern->trigger();
    // NAME stands at place 0 with the width of 77 set before binding, and is visible.
    EXPECT_EQ(IniFile(dirA.filePath("GRIDDEF.INI")).readString("TFrm_Lieferanten", "DBGrid1.NAME"), "0,77,1");
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}
