// The shared grid and the keyboard: Tab moves from cell to cell, Ctrl+Tab
// and Ctrl+Shift+Tab leave the grid, also from an open cell editor (whose
// text is kept), no column is narrower than its title, and a value the model
// refuses is reported instead of leaving through the event handling.
#include "core/ui/DBGrid.h"
#include "core/db/DataSetModel.h"
#include "core/db/DbError.h"
#include "core/db/MemTable.h"
#include "core/ui/TFrm_Standard.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

using namespace kh;
using kh::test::RecordingServices;
using kh::test::showActive;

namespace {

struct GridWindow
{
    GridWindow()
    {
        auto* layout = new QVBoxLayout(window.Client);
        before = new QLineEdit(window.Client);
        grid = new DBGrid(window.Client);
        after = new QLineEdit(window.Client);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        model.setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Adress-Artikel-Info")});
        for (int r = 0; r < 3; ++r)
            model.appendRow({new QStandardItem(QString::number(r)), new QStandardItem(QStringLiteral("x"))});
        grid->setModel(&model);
    }
    RecordingServices services;
    TFrm_Standard window;
    QStandardItemModel model;
    QLineEdit* before = nullptr;
    DBGrid* grid = nullptr;
    QLineEdit* after = nullptr;
};

} // namespace

TEST(DBGridKeys, CtrlTabLeavesTheGridBothWaysAlsoFromACellEditor)
{
    GridWindow w;
    showActive(&w.window);

    // Tab stays in the grid: it moves to the next cell.
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model.index(0, 0));
    QTest::keyClick(w.grid, Qt::Key_Tab);
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_EQ(w.grid->currentIndex(), w.model.index(0, 1));

    QTest::keyClick(w.grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(w.after->hasFocus());
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.before->hasFocus());

    // From an open editor: the typed text reaches the model and the focus the next field.
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model.index(1, 1));
    w.grid->edit(w.model.index(1, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && w.grid->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("neu"));
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.model.item(1, 1)->text(), QStringLiteral("neu"));

    w.grid->edit(w.model.index(2, 1));
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && w.grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.before->hasFocus());
}

TEST(DBGridKeys, NoColumnIsNarrowerThanItsTitle)
{
    GridWindow w;
    QHeaderView* header = w.grid->horizontalHeader();
    const auto need = [&](const QString& title) { return header->fontMetrics().horizontalAdvance(title); };
    EXPECT_GT(header->sectionSize(1), need(QStringLiteral("Adress-Artikel-Info")));
    // A title that grows later widens its column as well.
    w.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Nummer des Lieferanten"));
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(0), need(QStringLiteral("Nummer des Lieferanten")));
    // Columns hidden by the window stay hidden.
    w.grid->setColumnHidden(0, true);
    w.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Noch ein viel längerer Spaltentitel"));
    QApplication::processEvents();
    EXPECT_TRUE(w.grid->isColumnHidden(0));
}

TEST(DBGridKeys, ARefusedCellIsReportedAndKeepsItsStoredValue)
{
    RecordingServices services;
    db::MemTable table;
    table.addField(QStringLiteral("KOLLI"), db::FieldType::Integer);
    table.setInitialRows({{3}, {4}});
    table.Open();
    table.BeforePost = [](db::DataSet& ds) {
        if (ds.FieldByName(QStringLiteral("KOLLI")).asInteger() == 0)
            throw kh::db::DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Kolli darf nicht 0 sein"));
    };
    TFrm_Standard window;
    auto* layout = new QVBoxLayout(window.Client);
    auto* grid = new DBGrid(window.Client);
    layout->addWidget(grid);
    layout->addWidget(new QLineEdit(window.Client));   // where Ctrl+Tab leaves the grid for
    db::DataSetModel model(table);
    grid->setModel(&model);
    showActive(&window);

    const auto typeInto = [&](int row, const QString& text) {
        grid->setFocus();
        grid->setCurrentIndex(model.index(row, 0));
        grid->edit(model.index(row, 0));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && grid->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
    };
    const auto kolli = [&](int row) {
        table.moveTo(row);
        return table.FieldByName(QStringLiteral("KOLLI")).asInteger();
    };
    typeInto(0, QStringLiteral("0"));
    ASSERT_EQ(services.errors.size(), 1);
    EXPECT_TRUE(services.errors[0].contains(QStringLiteral("Kolli darf nicht 0 sein"))) << services.errors[0].toStdString();
    EXPECT_EQ(table.State(), db::DataSetState::Browse);
    EXPECT_EQ(kolli(0), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("3"));
    // The grid goes on taking values, in the refused row and in another.
    typeInto(0, QStringLiteral("7"));
    typeInto(1, QStringLiteral("5"));
    EXPECT_EQ(kolli(0), 7);
    EXPECT_EQ(kolli(1), 5);
    EXPECT_EQ(services.errors.size(), 1);
}
