// Grid exports in the main program, on both engines: the program's progress
// window shows the exporter's caption and counts the records, and its
// "Abbruch" stops the export before the file is written.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace kh;

namespace {

class ProgramGridExport : public test::ProgramWindowsTest
{
protected:
    ProgramGridExport() : ProgramWindowsTest({}) {}
};

} // namespace

TEST_P(ProgramGridExport, TheProgressWindowCountsTheRecordsAndAbbruchStopsTheExport)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // The one progress window of the run, as the program makes it after the login.
    TFrm_Abbruch progress;
    ASSERT_NE(DMGRID, nullptr);
    QStandardItemModel rows(5, 1);
    for (int r = 0; r < 5; ++r)
        rows.setItem(r, 0, new QStandardItem(QStringLiteral("Zeile %1").arg(r + 1)));
    QTableView grid;
    grid.setModel(&rows);
    DMGRID->InitExportGrid(&grid);

    const struct
    {
        bool abbruch;
        const char* datei;
    } cases[] = {{true, "abgebrochen.csv"}, {false, "fertig.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datei);
        const QString datei = QDir(tempDir()).filePath(QLatin1String(c.datei));
        // The save dialog is the outside world here.
        DMGRID->askFileName = [&](const QString&, const QStringList&, int) { return std::optional<QString>(datei); };
        QString caption, text;
        bool shown = false;
        // While the first record goes out the window is up; the clerk may press "Abbruch".
        QTimer::singleShot(0, [&] {
            shown = progress.isVisible();
            caption = progress.windowTitle();
            text = progress.Lb_Abbruch->text();
            if (c.abbruch)
                progress.SB_AbbruchClick();
        });
        DMGRID->Export(GridExportFormat::Csv);
        EXPECT_TRUE(shown);
        EXPECT_EQ(caption, QStringLiteral("Exporting to CSV/Text..."));
        EXPECT_EQ(text, QStringLiteral("Satz : 1"));
        EXPECT_FALSE(progress.isVisible());
        EXPECT_EQ(QFile::exists(datei), !c.abbruch);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramGridExport);
