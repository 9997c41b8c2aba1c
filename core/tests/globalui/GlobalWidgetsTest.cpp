/*
 * Checks the window, grid and desktop helpers on real Qt widgets. Window sizes and grid layouts
 * make a round trip through a temporary directory: one widget is saved, a fresh one is loaded, and
 * the result is compared. OkPrompts collects the boxes and UrlCatcher the links, so that texts and
 * addresses can be compared. Both take the place of something global, as does the change of the
 * screen scaling switch, and each test puts back what it replaced.
 */
#include "core/ui/GlobalWidgets.h"

#include "core/app/Prompts.h"
#include "core/tests/globalui/OkPrompts.h"
#include "core/base/GridLayoutFile.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

using namespace kh;
using kh::test::OkPrompts;

namespace {

// Collects links in the order they are opened. QDesktopServices finds the slot by name, which
// takes Q_OBJECT and the moc include at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// A grid of three columns over two empty rows. The model is declared before the view, so the view
// that points to it is destroyed first.
struct CustomerGrid
{
    QStandardItemModel model{2, 3};
    QTableView view;
    CustomerGrid()
    {
        const QStringList fields{"KD_NAME", "KD_ORT", "KD_PLZ"};
        for (int c = 0; c < fields.size(); ++c) {
            model.setHeaderData(c, Qt::Horizontal, fields[c]);
            // Keeps the field name apart from the title: a test below changes the title of column
            // 2 to PLZ, and this role still says KD_PLZ.
            model.setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole);
        }
        view.setObjectName("DBGrid1");
        view.setModel(&model);
    }
    // logicalIndex turns a place on the screen into a model column, so moved columns come out in
    // the order the user sees. Hidden ones keep their place and are listed too.
    QStringList visualOrder() const
    {
        QStringList out;
        for (int v = 0; v < 3; ++v)
            out << gridColumnField(&view, view.horizontalHeader()->logicalIndex(v));
        return out;
    }
};

} // namespace

TEST(GlobalWidgets, WindowSizesOfTheUser)
{
    QTemporaryDir tmp;
    QWidget form;
    form.setObjectName("Frm_Kunden");
    form.setGeometry(50, 60, 300, 200);
    LesenFormSize(&form, tmp.path()); // first time: design geometry stays
    EXPECT_EQ(form.geometry(), QRect(50, 60, 300, 200));

    form.setGeometry(10, 20, 640, 480);
    SchreibenFormSize(&form, tmp.path());
    QWidget again;
    // Saved as Frm_Kunden and read as FRM_KUNDEN: the window is found without regard to case.
    again.setObjectName("FRM_KUNDEN");
    LesenFormSize(&again, tmp.path());
    EXPECT_EQ(again.geometry(), QRect(10, 20, 640, 480));
}

TEST(GlobalWidgets, AShownWindowComesBackAtItsPlaceEveryTime)
{
    // A shown window has a frame around its inner area; opened and closed
    // again and again it must not creep by the frame.
    QTemporaryDir tmp;
    QWidget form;
    form.setObjectName("Frm_Lieferanten");
    form.move(130, 90);
    form.resize(400, 300);
    form.show();
    QApplication::processEvents();
    // For a shown window pos() counts the frame and geometry() does not, so a drift by the frame
    // shows up here. Events are processed first because the frame may come only after show().
    const QPoint place = form.pos();
    SchreibenFormSize(&form, tmp.path());
    // Each round loads what the one before it saved, so an error of one frame would add up from
    // round to round.
    for (int time = 0; time < 2; ++time) {
        QWidget again;
        again.setObjectName("Frm_Lieferanten");
        LesenFormSize(&again, tmp.path());
        again.show();
        QApplication::processEvents();
        EXPECT_EQ(again.pos(), place) << time;
        EXPECT_EQ(again.size(), QSize(400, 300)) << time;
        // Saved while the window is still shown, so that its frame takes part in the next round.
        SchreibenFormSize(&again, tmp.path());
    }
}

TEST(GlobalWidgets, GridLayoutsSurviveSaveAndLoad)
{
    QTemporaryDir tmp;
    CustomerGrid grid;
    // The order on the screen becomes 2, 0, 1. The next two calls still take model columns, so
    // KD_ORT is hidden and KD_NAME gets the width of 123.
    grid.view.horizontalHeader()->moveSection(2, 0); // PLZ first
    grid.view.setColumnHidden(1, true);
    grid.view.setColumnWidth(0, 123);
    SaveDatengrid("KD", &grid.view, tmp.path());

    // The file name is made of the given prefix and the view's object name: KD and DBGrid1 give
    // KD_DBGrid1.gri.
    const QString file = LoadDatengrid("KD", &grid.view, tmp.path());
    EXPECT_EQ(file, tmp.path() + "/KD_DBGrid1.gri");
    const QList<GridColumnLayout> stored = loadGridLayout(file);
    ASSERT_EQ(stored.size(), 3);
    // The file lists the columns in screen order, so entry 0 is model column 2 and the hidden
    // KD_ORT comes third.
    EXPECT_EQ(stored[0], (GridColumnLayout{"KD_PLZ", "KD_PLZ", grid.view.columnWidth(2), true}));
    EXPECT_EQ(stored[1], (GridColumnLayout{"KD_NAME", "KD_NAME", 123, true}));
    EXPECT_FALSE(stored[2].visible);

    CustomerGrid fresh;
    ASSERT_TRUE(applyGridLayout(&fresh.view, file));
    EXPECT_EQ(fresh.visualOrder(), (QStringList{"KD_PLZ", "KD_NAME", "KD_ORT"}));
    EXPECT_TRUE(fresh.view.isColumnHidden(1));
    EXPECT_EQ(fresh.view.columnWidth(0), 123);

    OkPrompts prompts;
    // Thirty options, each set to 1. Erasing a layout must clear the one at index 27 and no other,
    // which the count of zeros confirms.
    QString optionen(30, u'1');
    // The first call deletes the file and announces the new start. The second finds nothing to
    // delete, returns false and names the file in its box.
    EXPECT_TRUE(EraseDatengrid("KD", &fresh.view, tmp.path(), optionen));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(optionen.at(27), u'0');
    EXPECT_EQ(optionen.count(u'0'), 1);
    EXPECT_FALSE(EraseDatengrid("KD", &fresh.view, tmp.path(), optionen));
    EXPECT_EQ(prompts.shown,
              (QStringList{"Neuinitialisierung bei Neustart!",
                           file + QString::fromUtf8(" konnte nicht gelöscht werden!\n"
                                                    "Versuchen sie es über die Userdaten unter System")}));
    // Without a file there is no layout to apply, and the caller learns it from the result.
    EXPECT_FALSE(applyGridLayout(&fresh.view, file));
}

TEST(GlobalWidgets, TitlesColumnsAndPrinterBox)
{
    CustomerGrid grid;
    // Column 2 now has a title that differs from its field name and must survive. Column 0 still
    // shows its field name, so KD_NAME loses its prefix and becomes Name.
    grid.model.setHeaderData(2, Qt::Horizontal, "PLZ");
    SetDatengridTitel(&grid.view);
    EXPECT_EQ(grid.model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(grid.model.headerData(2, Qt::Horizontal).toString(), "PLZ");
    // The column is found by its field name in either case.
    SetGridColVisible(&grid.view, "kd_ort", false);
    EXPECT_TRUE(grid.view.isColumnHidden(1));
    SetGridColVisible(&grid.view, "KD_ORT", true);
    EXPECT_FALSE(grid.view.isColumnHidden(1));

    QComboBox box;
    // An old entry that has to disappear: if the box were only added to, alt would still be at
    // index 0.
    box.addItem("alt");
    PrinterBoxFuellen(&box);
    EXPECT_EQ(box.itemText(0), "<Standarddrucker>");
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST(GlobalWidgets, MailWebAndProgramStarts)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    OkPrompts prompts;
    QTemporaryDir tmp;
    QFile ini(tmp.filePath("KISTENHOF.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Link 4 reads PLZ and link 3 reads BANK, which is left empty here to bring up the built-in
    // address.
    ini.write("[LINKS]\r\nPLZ=https://plz.example/suche\r\nBANK=\r\n");
    ini.close();

    // A blank address opens nothing, which is why three links are expected from four calls. The
    // next address is trimmed before mailto: is put in front.
    EmailClient(nullptr, "   ");
    EmailClient(nullptr, " info@obst.de ");
    LinkWWWClient(4, tmp.filePath("KISTENHOF.INI"));
    LinkWWWClient(3, tmp.filePath("KISTENHOF.INI"));
    // Unset before the ASSERT below, which may leave the test early and destroy catcher while the
    // handlers still point to it.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.opened.size(), 3);
    EXPECT_EQ(catcher.opened[0], QUrl("mailto:info@obst.de"));
    EXPECT_EQ(catcher.opened[1], QUrl("https://plz.example/suche"));
    EXPECT_TRUE(catcher.opened[2].host().contains("bundesbank")); // empty entry: the default page

    // A program that can't be found gives 0 and one box with its name.
    EXPECT_EQ(ExecuteFile("KHFEHLT.EXE", {"1"}, tmp.path()), 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("KHFEHLT.EXE"));

    OpenDokument(tmp.filePath("fehlt.pdf"));
    OpenDokument(tmp.filePath("nirgends/fehlt.pdf"));
    ASSERT_EQ(prompts.shown.size(), 3);
    EXPECT_EQ(prompts.shown[1], "Die angegebene Datei \"" + tmp.filePath("fehlt.pdf")
                                    + "\" konnte nicht gefunden werden.");
    EXPECT_EQ(prompts.shown[2], "Der angegebene Pfad \"" + tmp.filePath("nirgends")
                                    + "\" konnte nicht gefunden werden.");
}

TEST(GlobalWidgets, FocusColourOnlyForEditControls)
{
    QLineEdit edit;
    // The colour the field must return to once it loses the focus colour.
    const QColor window = QApplication::palette(&edit).color(QPalette::Base);
    ColorControl(&edit, true);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
    ColorControl(&edit, false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), window);

    // A button is not an edit control and keeps its palette; a null control is ignored.
    QPushButton button;
    const QColor before = button.palette().color(QPalette::Base);
    ColorControl(&button, true);
    EXPECT_EQ(button.palette().color(QPalette::Base), before);
    ColorControl(nullptr, true);
}

TEST(GlobalWidgets, WindowsFollowTheScreenDensity)
{
    // The switch is shared by the whole process, so its value is kept here and put back after the
    // loop.
    const bool scaling = uiServices().screenScaling;
    // Sizes scale by ppi / 96 and lose their fraction, downwards too: at 72 ppi, 301 gives 225.75
    // and so 225, and 203 gives 152.25 and so 152. With the switch off, 144 ppi changes nothing.
    const struct
    {
        bool switchOn;
        int ppi;
        QSize expected;
    } cases[] = {
        {true, 96, {301, 203}},
        {true, 120, {376, 253}},  // 301 x 120 / 96 = 376.25, 203 x 120 / 96 = 253.75: cut
        {true, 72, {225, 152}},
        {false, 144, {301, 203}},
    };
    for (const auto& c : cases) {
        uiServices().screenScaling = c.switchOn;
        // A new window for each case, since the factor works on the present size and would
        // otherwise build up.
        QWidget form;
        form.resize(301, 203);
        FixScreenSolution(&form, c.ppi);
        EXPECT_EQ(form.size(), c.expected) << c.ppi << " " << c.switchOn;
    }
    uiServices().screenScaling = scaling;
    FixScreenSolution(nullptr);
}

#include "GlobalWidgetsTest.moc"
