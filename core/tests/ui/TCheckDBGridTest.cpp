// The check-box grid: toggling by click and space posts the row at once, a
// text column follows its ValueChecked / ValueUnchecked lists, read-only
// columns never change, the editing option comes back as it was, and Down
// on the last row appends nothing when appending is off.
#include "core/ui/TCheckDBGrid.h"
#include "core/db/DataSetModel.h"
#include "core/db/MemTable.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace kh;
using kh::db::FieldType;
using kh::test::RecordingServices;

namespace {

struct CheckGrid
{
    explicit CheckGrid(std::vector<QVariantList> rows = {{true, QStringLiteral("t"), QStringLiteral("yes"), QStringLiteral("x")}})
    {
        table.addField(QStringLiteral("B"), FieldType::Boolean);
        table.addField(QStringLiteral("T"), FieldType::String, 10);
        table.addField(QStringLiteral("J"), FieldType::String, 10);
        table.addField(QStringLiteral("TXT"), FieldType::String, 10);
        table.setInitialRows(std::move(rows));
        table.Open();
        model = new db::DataSetModel(table, &window);
        auto* layout = new QVBoxLayout(&window);
        grid = new TCheckDBGrid(&window);
        layout->addWidget(grid);
        grid->setModel(model);
        grid->Columns(QStringLiteral("B")).setCheck(true);
        grid->Columns(QStringLiteral("T")).setCheck(true);
        TCheckColumn& j = grid->Columns(QStringLiteral("J"));
        j.setCheck(true);
        j.setValueChecked(QStringLiteral("Ja;Yes"));
        j.setValueUnchecked(QStringLiteral("Nein"));
        window.resize(500, 300);
        kh::test::showActive(&window);
        grid->setFocus();
    }
    QString text(int row, const char* field)
    {
        table.moveTo(row);
        return table.FieldByName(QString::fromLatin1(field)).asString();
    }
    void click(int row, int column)
    {
        const QRect r = grid->visualRect(model->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    RecordingServices services;
    db::MemTable table;
    QWidget window;
    db::DataSetModel* model = nullptr;
    TCheckDBGrid* grid = nullptr;
};

} // namespace

TEST(TCheckDBGrid, ToggleFollowsTheColumnsValueLists)
{
    struct Case
    {
        int column;
        QString before;
        QString after;
    };
    // Column 1 has the default pair T/F, column 2 "Ja;Yes" against "Nein".
    const Case cases[] = {
        {1, QStringLiteral("t"), QStringLiteral("F")},
        {1, QStringLiteral("x"), QStringLiteral("T")},
        {1, QString(), QStringLiteral("T")},
        {1, QStringLiteral("F"), QStringLiteral("T")},
        {2, QStringLiteral("yes"), QStringLiteral("Nein")},
        {2, QStringLiteral("Nein"), QStringLiteral("Ja")},
        {2, QStringLiteral("JA"), QStringLiteral("Nein")},
    };
    for (const Case& c : cases) {
        CheckGrid g({{false, c.before, c.before, QString()}});
        g.grid->setCurrentIndex(g.model->index(0, c.column));
        QTest::keyClick(g.grid, Qt::Key_Space);
        EXPECT_EQ(g.table.State(), db::DataSetState::Browse) << "posted at once";
        EXPECT_EQ(g.text(0, c.column == 1 ? "T" : "J"), c.after) << c.before.toStdString();
    }
}

TEST(TCheckDBGrid, ClickNegatesABooleanAndPostsBeforeTheClickIsSignalled)
{
    CheckGrid g({{true, QStringLiteral("T"), QStringLiteral("Ja"), QString()},
                 {false, QStringLiteral("F"), QStringLiteral("Nein"), QString()}});
    QVariant seen;
    bool posted = false;
    QObject::connect(g.grid, &TCheckDBGrid::CellClick, [&](const QModelIndex& index) {
        posted = g.table.State() == db::DataSetState::Browse;
        seen = g.table.valueAt(index.row(), 0);
    });
    g.click(1, 0);
    EXPECT_TRUE(posted);
    EXPECT_EQ(seen, QVariant(true));
    EXPECT_EQ(g.table.valueAt(0, 0), QVariant(true)) << "other rows unchanged";
    g.click(1, 0);
    EXPECT_EQ(g.table.valueAt(1, 0), QVariant(false)) << "a second toggle restores";

    // A click in a column without Check changes nothing but is still signalled.
    QSignalSpy clicks(g.grid, &TCheckDBGrid::CellClick);
    g.click(0, 3);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(g.table.valueAt(0, 3).toString().isEmpty());
}

TEST(TCheckDBGrid, TextShowsTickedByItsValueCheckedList)
{
    CheckGrid g({{false, QStringLiteral("y"), QStringLiteral("YES"), QString()},
                 {false, QStringLiteral("t"), QStringLiteral("Wahr"), QString()}});
    g.grid->Columns(QStringLiteral("J")).setValueChecked(QStringLiteral("Wahr;Ja;Yes"));
    EXPECT_FALSE(g.grid->isTicked(g.model->index(0, 1))) << "\"y\" is not in T";
    EXPECT_TRUE(g.grid->isTicked(g.model->index(1, 1)));
    EXPECT_TRUE(g.grid->isTicked(g.model->index(0, 2)));
    EXPECT_TRUE(g.grid->isTicked(g.model->index(1, 2)));
    EXPECT_FALSE(g.grid->isTicked(g.model->index(0, 0)));
}

TEST(TCheckDBGrid, ReadOnlyColumnsAndOtherColumnsNeverChange)
{
    CheckGrid g;
    g.grid->Columns(QStringLiteral("B")).setReadOnly(true);
    g.grid->setCurrentIndex(g.model->index(0, 0));
    QTest::keyClick(g.grid, Qt::Key_Space);
    g.click(0, 0);
    EXPECT_EQ(g.table.valueAt(0, 0), QVariant(true));

    // Space in a text column without Check: the standard handling only.
    g.grid->setCurrentIndex(g.model->index(0, 3));
    QTest::keyClick(g.grid, Qt::Key_Space);
    if (QWidget* editor = QApplication::focusWidget(); editor != g.grid)
        QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(g.text(0, "TXT"), QStringLiteral("x"));
    EXPECT_EQ(g.table.State(), db::DataSetState::Browse);
}

TEST(TCheckDBGrid, FailingPostIsReportedAndTheRowCancelled)
{
    CheckGrid g;
    g.table.BeforePost = [](db::DataSet&) { throw std::runtime_error("gesperrt"); };
    g.grid->setCurrentIndex(g.model->index(0, 1));
    QTest::keyClick(g.grid, Qt::Key_Space);
    EXPECT_EQ(g.table.State(), db::DataSetState::Browse);
    EXPECT_EQ(g.text(0, "T"), QStringLiteral("t"));
    ASSERT_EQ(g.services.errors.size(), 1);
    EXPECT_TRUE(g.services.errors.first().contains(QStringLiteral("gesperrt")));
}

TEST(TCheckDBGrid, EditingOptionComesBackAsItWasAfterACheckColumn)
{
    for (const auto triggers : {QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers),
                                QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers)}) {
        CheckGrid g;
        g.grid->setCurrentIndex(g.model->index(0, 3));
        g.grid->setEditTriggers(triggers);
        QTest::keyClick(g.grid, Qt::Key_Backtab);   // into "J"
        ASSERT_EQ(g.grid->currentIndex().column(), 2);
        EXPECT_EQ(g.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QTest::keyClick(g.grid, Qt::Key_Backtab);   // "T"
        QTest::keyClick(g.grid, Qt::Key_Tab);
        QTest::keyClick(g.grid, Qt::Key_Tab);       // back in "TXT"
        ASSERT_EQ(g.grid->currentIndex().column(), 3);
        EXPECT_EQ(g.grid->editTriggers(), triggers);

        // Leaving the grid from a check column restores it too.
        g.grid->setCurrentIndex(g.model->index(0, 1));
        g.grid->clearFocus();
        EXPECT_EQ(g.grid->editTriggers(), triggers);
    }
}

TEST(TCheckDBGrid, DownOnTheLastRowAppendsNothingWhenAppendingIsOff)
{
    CheckGrid g({{true, QStringLiteral("T"), QString(), QString()}, {false, QStringLiteral("F"), QString(), QString()}});
    g.grid->setAllowAppend(false);
    g.grid->setCurrentIndex(g.model->index(1, 3));
    g.table.Append();   // a row a dataset left pending at the end
    QTest::keyClick(g.grid, Qt::Key_Down);
    EXPECT_EQ(g.table.State(), db::DataSetState::Browse);
    EXPECT_EQ(g.table.RecordCount(), 2);
}
