/*
 * Crowds a low form with line edits, asks keepRowsVisible for a number of rows, then shows the
 * form, sets it to its low size again and measures what the viewport still holds. The grid test
 * runs once per GridCase, with and without a horizontal scroll bar; the list test does the same
 * for a QListWidget.
 */
#include "core/ui/DBGrid.h"
#include "core/ui/TFrm_Standard.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <ostream>
#include <string>

using namespace kh;
using kh::test::RecordingServices;
using kh::test::showActive;

namespace {

// Whole rows the view shows without scrolling.
int wholeRowsShown(const QTableView& grid)
{
    // A row counts if its bottom edge lies inside the viewport, so a row cut off below is left
    // out. The top edge is not looked at, so the count holds for a view scrolled to its top.
    int rows = 0;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        if (grid.rowViewportPosition(r) + grid.rowHeight(r) <= grid.viewport()->height())
            ++rows;
    return rows;
}

struct GridCase
{
    const char* name;
    int rows;
    int columns;   // many columns bring the horizontal scroll bar
    int fieldsAbove;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GridCase; without it a failure would print raw bytes.
void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridRowRoom : public testing::TestWithParam<GridCase>
{
};

// A low window crowded by fields above its grid: the grid keeps its rows
// whether or not the scroll bar shows, with the room asked for before the
// window was ever shown.
TEST_P(GridRowRoom, CrowdedWindowStillShowsTheRowsAskedFor)
{
    const GridCase c = GetParam();
    RecordingServices services;
    TFrm_Standard form;
    form.DesignHeight = 200;
    form.DesignWidth = 400;
    auto* layout = new QVBoxLayout(form.Client);
    for (int i = 0; i < c.fieldsAbove; ++i)
        layout->addWidget(new QLineEdit(form.Client));
    auto* grid = new DBGrid(form.Client);
    // The view does not own its model, so the model has to live to the end of the test.
    QStandardItemModel model(20, c.columns);
    grid->setModel(&model);
    // Twelve columns take 1440 pixels against a width of 400 and need the scroll bar; two take 240
    // and do not.
    for (int col = 0; col < c.columns; ++col)
        grid->setColumnWidth(col, 120);
    TFrm_Standard::keepRowsVisible(grid, c.rows);
    layout->addWidget(grid);

    showActive(&form);
    form.resize(400, 200);

    EXPECT_GE(wholeRowsShown(*grid), c.rows) << c.name;
    // Proves that the wide case really gave up room to the scroll bar; otherwise its row count
    // would show nothing new.
    if (c.columns > 3) {
        EXPECT_TRUE(grid->horizontalScrollBar()->isVisible()) << c.name;
    }
}

// The case name becomes part of the test name, so it must be unique and hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, GridRowRoom,
                         testing::Values(GridCase{"narrow", 6, 2, 8}, GridCase{"wide", 3, 12, 10}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(GridRowRoom, ListShowsEveryItemAskedFor)
{
    RecordingServices services;
    TFrm_Standard form;
    form.DesignHeight = 150;
    form.DesignWidth = 300;
    auto* layout = new QVBoxLayout(form.Client);
    for (int i = 0; i < 6; ++i)
        layout->addWidget(new QLineEdit(form.Client));
    auto* list = new QListWidget(form.Client);
    list->addItems({QStringLiteral("erste Zeile"), QStringLiteral("zweite Zeile")});
    // The count is read after addItems, so two rows are asked for.
    TFrm_Standard::keepRowsVisible(list, list->count());
    layout->addWidget(list);

    showActive(&form);
    form.resize(300, 150);

    for (int i = 0; i < list->count(); ++i) {
        const QRect item = list->visualItemRect(list->item(i));
        // The whole rectangle must fit, so an item cut at its lower edge fails.
        EXPECT_TRUE(list->viewport()->rect().contains(item)) << i;
    }
}

} // namespace
