// The running-number grid beside a line grid: what it shows in each of its
// two views, that it never takes input, and that it scrolls with the lines.
#include "documents/ui/LfdNrGrid.h"
#include "documents/ui/EKZeilenModell.h"

#include "core/db/MemTable.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

using namespace kh;
using kh::db::FieldType;

namespace {

// The number grid reads the table zeilen, while the line grid has an independent model of the same
// 60 rows. What links the two is begleiten, so equal scroll positions in the tests come from that
// coupling and not from shared data.
class LfdNrGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zeilen.addField(QStringLiteral("BP_POSNR"), FieldType::Integer);
        zeilen.addField(QStringLiteral("BP_URBELEG"), FieldType::Integer);
        std::vector<QVariantList> rows;
        // Every third line has no source document: row 1 gets 4701, row 3 stays null.
        for (int n = 1; n <= 60; ++n)
            rows.push_back({n, n % 3 ? QVariant(4700 + n) : QVariant()});
        zeilen.setInitialRows(std::move(rows));
        zeilen.Open();
        auto* l = new QHBoxLayout(&fenster);
        nr = new LfdNrGrid(zeilen, &fenster);
        lines = new DBGrid(&fenster);
        // As many rows as the table, so that both grids have the same scroll range.
        auto* m = new QStandardItemModel(60, 3, lines);
        lines->setModel(m);
        l->addWidget(nr);
        l->addWidget(lines, 1);
        nr->begleiten(lines);
        // Far too low for 60 rows, which gives the scroll tests something to scroll.
        fenster.resize(400, 300);
        fenster.show();
        QTest::qWait(5);
    }

    QString zelle(int row, int col) { return nr->model()->index(row, col).data().toString(); }

    // Declared before the window and therefore destroyed after it: the number grid, a child of the
    // window, never outlives the table it reads.
    kh::db::MemTable zeilen;
    QWidget fenster;
    LfdNrGrid* nr = nullptr;
    DBGrid* lines = nullptr;
};

TEST_F(LfdNrGridTest, ShowsNumberAndSourceDocumentReadOnly)
{
    EXPECT_EQ(nr->objectName(), QStringLiteral("DBG_Nr"));
    ASSERT_EQ(nr->model()->columnCount(), 2);
    EXPECT_EQ(nr->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr."));
    EXPECT_EQ(nr->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Urbeleg"));
    EXPECT_EQ(nr->model()->rowCount(), 60);
    EXPECT_EQ(zelle(0, 0), QStringLiteral("1"));
    EXPECT_EQ(zelle(0, 1), QStringLiteral("4701"));
    EXPECT_EQ(zelle(2, 1), QString());
    for (int col : {0, 1})
        EXPECT_FALSE(nr->model()->flags(nr->model()->index(0, col)) & Qt::ItemIsEditable) << col;
    // Input is shut out twice, by the model's flags and by the view.
    EXPECT_EQ(nr->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// With neither switch the grid is hidden. With both, the source document view wins: the column
// shows and the grid keeps its wide form without the silver style.
TEST_F(LfdNrGridTest, TheTwoViewsAndWhichWins)
{
    struct Fall
    {
        bool mitUrbeleg, nurNummer;
        bool sichtbar, urbelegSpalte, schmal;
    } const faelle[] = {
        {false, false, false, true, false},
        {true, false, true, true, false},
        {false, true, true, false, true},
        {true, true, true, true, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.mitUrbeleg << f.nurNummer);
        nr->setMitUrbeleg(f.mitUrbeleg);
        nr->setNurNummer(f.nurNummer);
        // Lets the layout apply the new width and visibility before they are read.
        QTest::qWait(1);
        EXPECT_EQ(nr->isVisible(), f.sichtbar);
        // Asks for the column's own setting, which stays on in the first case although the whole
        // grid is hidden.
        EXPECT_EQ(!nr->isColumnHidden(1), f.urbelegSpalte);
        EXPECT_EQ(nr->width() == LfdNrGrid::SchmaleBreite, f.schmal);
        EXPECT_EQ(nr->styleSheet().contains(QStringLiteral("silver")), f.schmal);
    }
}

TEST_F(LfdNrGridTest, FollowsTheLineGridsScrollAndRowHeight)
{
    nr->setMitUrbeleg(true);
    QTest::qWait(1);
    lines->verticalHeader()->setDefaultSectionSize(34);
    // Takes over the row height after the line grid has changed it; without equal heights the same
    // scroll value could show different rows.
    nr->angleichen();
    EXPECT_EQ(nr->verticalHeader()->defaultSectionSize(), 34);
    lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
    // Without a real scroll both bars would be at 0 and the comparisons below would prove nothing.
    ASSERT_GT(lines->verticalScrollBar()->value(), 0);
    EXPECT_EQ(nr->verticalScrollBar()->value(), lines->verticalScrollBar()->value());
    EXPECT_EQ(nr->rowAt(0), lines->rowAt(0));
    // And back: scrolling the numbers moves the lines.
    nr->verticalScrollBar()->setValue(3);
    EXPECT_EQ(lines->verticalScrollBar()->value(), 3);
    EXPECT_EQ(nr->rowAt(0), lines->rowAt(0));
}

} // namespace
