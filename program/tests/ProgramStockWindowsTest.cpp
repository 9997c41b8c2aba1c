// The stock windows in the main program on both engines, built by the
// program's wiring: a stock batch made, typed, booked and dropped in the
// batch window; a stocktaking prepared and booked in the stocktaking window.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/db/Field.h"
#include "core/db/ReadingLogin.h"
#include "core/ui/TFRM_MENUE.h"
#include "masterdata/TDMQUERY.h"
#include "stock/TDMBESTAND.h"
#include "stock/TDMLAGERST.h"
#include "stock/lists/ui/TFrm_Bestandg.h"
#include "stock/lists/ui/TFrm_Bestanddatum.h"
#include "stock/lists/ui/TFrm_IndAusw.h"
#include "stock/ui/TFrm_Inventur.h"
#include "stock/ui/TFrm_LagerStapel.h"
#include "stock/ui/TFrm_PfandStapel.h"
#include "core/db/DataSetModel.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridColourDelegate.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/testsupport/PdfText.h"
#include "core/tests/uiservices/ModalSteps.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kh;

namespace {

// Each test begins logged in, with one article A1 in both article tables. A window is driven
// inside the lambda given to inWindow. An ASSERT in that lambda leaves only the lambda, not the
// test, so the checks after inWindow still run. That is why the error list is usually checked once
// more at the end and printed with failing steps.
class ProgramStockWindows : public test::ProgramWindowsTest
{
protected:
    ProgramStockWindows() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or a fatal failure in the base class returns only from its own SetUp. Without
        // this test the login and the inserts would run on a program that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        // The flag is bound as a bool, so the statement text holds no literal for true that the
        // two engines would have to agree on.
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_LAGER) "
                                 "VALUES ('A1', 'Elstar', 1.2, ?)"),
                  {true});
        // The stock begins at 0 and not at NULL, so the figure a test reads after booking is
        // exactly what the booking added.
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_KOLLIBESTAND, "
                                 "AR_EKMENGE, AR_KOLLIEK, AR_VKMENGE, AR_KOLLIVK, AR_VORJAHR, AR_INVENTUR) "
                                 "VALUES ('A1', 'Elstar', 0, 0, 0, 0, 0, 0, 0, 0)"));
    }
    // Reads without a WHERE, so it holds only while ARTIKEL has one row. Tests that add rows to
    // ARTIKEL ask by article number instead. A missing row or NULL would read as 0.
    double stock() { return db().selectValue(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")).toDouble(); }
    // Leaves the grid's current cell for another column of the row, as a
    // click does, and lets the column rules finish.
    static void goTo(QTableView* grid, int row, int column)
    {
        // A column rule may answer the move by setting another cell: a move from column 1 to 2 can
        // end in 3, or back in 1 if the value is refused. So currentIndex() is worth reading only
        // after the events have run, and it may differ from the column asked for.
        grid->setCurrentIndex(grid->model()->index(row, column));
        QCoreApplication::processEvents();
    }
    // Goes from the model's column to the field index and from there to the field name, so it does
    // not depend on titles or on the order of the fields. The cast is unchecked: the grid must
    // carry a DataSetModel. The name must match in case, and the result is -1 if no column shows
    // the field.
    static int columnOf(QTableView* grid, kh::db::DataSet& data, const QString& field)
    {
        auto* model = static_cast<kh::db::DataSetModel*>(grid->model());
        for (int c = 0; c < model->columnCount(); ++c)
            if (data.fieldNames().value(model->fieldIndexOfColumn(c)) == field)
                return c;
        return -1;
    }
    // The column of a grid by its title.
    static int titled(QTableView* grid, const char* title)
    {
        // Searches the model and not the view, so hidden columns are found too, which the checks
        // on hidden columns need. A missing title is recorded as a failure but does not stop the
        // test, and the caller goes on with -1.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title))
                return c;
        ADD_FAILURE() << "no column " << title;
        return -1;
    }
};

TEST_P(ProgramStockWindows, ABatchIsMadeTypedBookedAndDroppedInTheBatchWindow)
{
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        // The steps build on each other: this click makes the batch and puts it into the list, the
        // next one opens it and leaves a row ready for typing, and the row must be posted before
        // it is booked.
        w.SB_Stapel->click();
        ASSERT_EQ(w.lb_tables->count(), 1) << errors.join(u'\n').toStdString();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        // The fields are set on the table and not through grid cells, so packages and quantity are
        // both given here instead of leaving one to a column's rule. With "Z" the 10 packages
        // raise the stock from 0 to 10.
        rows.FieldByName(QStringLiteral("BP_BELEGART")).setAsString(QStringLiteral("Z"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(10);
        rows.FieldByName(QStringLiteral("BP_MENGE")).setAsFloat(10);
        rows.Post();
        w.SB_Buchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    // The batch is named after the day it is made, so on 14 March 2026 the question would name
    // ST_20260314.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Die Daten wurden verbucht -  Wollen Sie %1 jetzt löschen?")
                                           .arg(QStringLiteral("ST_") +
                                                QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))) ;
    // The booked row must have arrived among the document positions, marked 'L', and once only.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")).toInt(), 1);
}

// An empty batch: its new row shows in the grid and is typed into by
// keyboard; the position kinds are picked from the system list's names.
TEST_P(ProgramStockWindows, AnEmptyBatchIsTypedByKeyboardIntoItsNewRowAndBooked)
{
    // Entries have the form "key=name". The editor of the "Art" column is expected to offer the
    // parts before the equals sign, K and L.
    dm->MSH_SYSTEM[QStringLiteral("POSARTEN")] = {QStringLiteral("K=Kosten"), QStringLiteral("L=Leihgut")};
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        w.SB_Stapel->click();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        // Opening an empty batch begins an insert at once. The grid shows that row although
        // nothing is stored yet, so the row count below is 1 before the first post.
        ASSERT_EQ(rows.State(), kh::db::DataSetState::Insert) << errors.join(u'\n').toStdString();
        QAbstractItemModel* grid = w.Grid->model();
        ASSERT_EQ(grid->rowCount(), 1) << "the new row shows";
        EXPECT_EQ(w.Grid->currentIndex(), grid->index(0, 0));
        // Keyboard focus goes only to widgets of the active window. Without the activation and the
        // wait, the grid and its cell editors might get no focus changes, and leaving a cell by
        // Tab would not behave as it does for a user.
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Grid->setFocus();
        // the open cell editor, else the grid
        const auto target = [&]() -> QWidget* {
            // Looked up anew for each key, because a Tab may close one editor and open the next.
            // The visibility check passes over editors that are already closed but not yet
            // deleted. The search goes through all levels, so the line edit inside a combo box is
            // found as well.
            for (QLineEdit* e : w.Grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    return e;
            return w.Grid;
        };
        // The text is sent in two parts because the receiver may change after the first key. For
        // "A1" on a closed cell the "A" goes to the grid and opens the editor, then target() finds
        // that editor and the "1" goes there. If a Tab has already opened the editor, both parts
        // go to it.
        const auto type = [&](const char* text) {
            const QString t = QString::fromUtf8(text);
            QTest::keyClicks(target(), t.left(1));   // opens the cell's editor unless Tab did
            if (t.size() > 1)
                QTest::keyClicks(target(), t.mid(1));
        };
        // Events run after each key and not once at the end, so that a jump made by a column rule
        // is finished before target() picks the receiver of the next key.
        const auto press = [&](Qt::Key key, int times = 1) {
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(target(), key);
                QCoreApplication::processEvents();
            }
        };
        const auto cell = [&](int column) { return grid->data(grid->index(0, column)).toString(); };
        // Typed in lower case on purpose: the cell must show "Z" once it is left.
        type("z");
        press(Qt::Key_Tab);
        EXPECT_EQ(cell(0), QStringLiteral("Z"));
        EXPECT_EQ(rows.State(), kh::db::DataSetState::Insert) << "typed, not posted";
        type("A1");
        press(Qt::Key_Tab);
        // The Tab leaves column 1 for column 2, but a found article sends the cursor on to column
        // 3 and fills the name in column 5. An unknown article would be reported by a prompt, so
        // the prompts are printed if this fails.
        EXPECT_EQ(w.Grid->currentIndex().column(), 3) << prompts.texts.join(u'|').toStdString();
        EXPECT_EQ(cell(5), QStringLiteral("Elstar"));
        // "Art": the names of the position kinds
        type("L");
        // The editor of this column is a combo box and target() returns the line edit inside it,
        // so the box is its parent. If no editor had opened, target() would be the grid, the cast
        // would give null and the test would stop here.
        auto* art = qobject_cast<QComboBox*>(target()->parentWidget());
        ASSERT_NE(art, nullptr) << target()->metaObject()->className();
        QStringList picks;
        for (int i = 0; i < art->count(); ++i)
            picks << art->itemText(i);
        EXPECT_EQ(picks, (QStringList{QStringLiteral("K"), QStringLiteral("L")}));
        press(Qt::Key_Tab);
        EXPECT_EQ(cell(3), QStringLiteral("L"));
        // The Tab before this one went from column 3 to 4, so three more pass 5 and 6 and reach 7.
        press(Qt::Key_Tab, 3);   // on to "Kolli"
        ASSERT_EQ(w.Grid->currentIndex().column(), 7);
        // Packages go into column 7, and two Tabs lead past column 8 to the quantity in column 9.
        // Leaving the cells does not post: the row is still an insert afterwards.
        type("10");
        press(Qt::Key_Tab, 2);
        type("10");
        press(Qt::Key_Tab);
        EXPECT_EQ(rows.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(cell(9), QStringLiteral("10"));
        // Enter in the last column posts the row; the next new row follows it.
        w.Grid->setCurrentIndex(grid->index(0, 13));
        QCoreApplication::processEvents();
        // Posting happens at this key and not at the Tabs before. Two counts then differ by
        // design: the table counts the one posted row, while the grid also shows the new row that
        // has just been begun, with the cursor in its first column.
        press(Qt::Key_Return);
        EXPECT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(rows.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(w.Grid->currentIndex(), grid->index(1, 0));
        EXPECT_EQ(cell(1), QStringLiteral("A1")) << "the posted row stays where it was typed";
        // Esc drops the untouched new row.
        press(Qt::Key_Escape);
        // The pending row must be gone from the grid and the table out of its insert state before
        // booking, which leaves the one posted row to be booked.
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_FALSE(rows.isEditing());
        w.SB_Buchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    // The kind picked in the combo box must survive the way from the cell through the batch into
    // the booked position.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BP_ART FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")).toString(),
              QStringLiteral("L"));
}

// A stored row typed into: the grid posts the cell, and the column's rule
// runs on the row as on one in edit, its results posted with it; a value the
// row's check refuses leaves the stored row as it was.
TEST_P(ProgramStockWindows, TheColumnRulesRunOnAStoredRowTypedInto)
{
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        w.SB_Stapel->click();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        rows.FieldByName(QStringLiteral("BP_BELEGART")).setAsString(QStringLiteral("Z"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        // Twelve per package is the factor the rules below work with. The row starts consistent,
        // with 1 package of 12 making a quantity of 12, so a later change in a figure comes from
        // the cell typed into.
        rows.FieldByName(QStringLiteral("BP_ST_KG")).setAsFloat(12);
        rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(1);
        rows.FieldByName(QStringLiteral("BP_MENGE")).setAsFloat(12);
        rows.Post();
        // The table must be out of edit here. The test is about cells typed into while no edit is
        // open, where the grid has to open the edit and post it itself.
        ASSERT_FALSE(rows.isEditing());
        QAbstractItemModel* grid = w.Grid->model();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Grid->setFocus();
        const auto target = [&]() -> QWidget* {
            for (QLineEdit* e : w.Grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    return e;
            return w.Grid;
        };
        // Types over the stored row's cell and leaves it by Tab.
        const auto typeInto = [&](int column, const char* text) {
            // Making the cell current leaves its editor closed, so the first character replaces
            // the stored value instead of being added to it. For a text of one character the
            // second keyClicks sends nothing, and the Tab then goes to the editor that the first
            // key opened.
            w.Grid->setCurrentIndex(grid->index(0, column));
            QCoreApplication::processEvents();
            const QString t = QString::fromUtf8(text);
            QTest::keyClicks(target(), t.left(1));   // opens the cell's editor over the stored value
            QTest::keyClicks(target(), t.mid(1));
            QTest::keyClick(target(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        };
        // Asks the database and not the table object, so it sees what was really posted and not a
        // value still held in an edit. The batch's table name is taken from the open table because
        // it changes with the batch. The batch has one row, so no WHERE is needed.
        const auto stored = [&](const char* field) {
            return db().selectValue(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(field), rows.tableName()))
                .toDouble();
        };
        // Three packages of 12 give a quantity of 36, and BP_MASSE follows with 36. No edit may be
        // left open, as the rule's results have to be posted together with the typed value.
        typeInto(7, "3");   // "Kolli": quantity from pieces per package
        EXPECT_FALSE(rows.isEditing());
        EXPECT_DOUBLE_EQ(stored("BP_KART_ANZAHL"), 3);
        EXPECT_DOUBLE_EQ(stored("BP_MENGE"), 36);
        EXPECT_DOUBLE_EQ(stored("BP_MASSE"), 36);
        // The rule works the other way round here: 48 divided by 12 per package gives 4 packages.
        // The cursor then stands in the next column, 10.
        typeInto(9, "48");   // "Menge": packages from the quantity
        EXPECT_FALSE(rows.isEditing());
        EXPECT_DOUBLE_EQ(stored("BP_KART_ANZAHL"), 4);
        EXPECT_EQ(w.Grid->currentIndex().column(), 10);
        // Stops the test if an error is already listed, so that the single error expected next can
        // only come from the refused post.
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        // No packages: the row's check refuses the post and says so; the
        // stored row stays as it was.
        typeInto(7, "0");
        // One refusal gives one message. Only its end is compared, as text may stand before it.
        // value(0) gives an empty string for an empty list, so a missing message fails the check
        // without a crash.
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.value(0).endsWith(QStringLiteral("fehlerhafte Buchung"))) << errors.join(u'\n').toStdString();
        EXPECT_FALSE(rows.isEditing());
        // The refused 0 may stay neither in the database nor in the grid: both still show the 4
        // packages from the step before.
        EXPECT_DOUBLE_EQ(stored("BP_KART_ANZAHL"), 4);
        EXPECT_EQ(grid->data(grid->index(0, 7)).toDouble(), 4);
    });
}

TEST_P(ProgramStockWindows, AStocktakingIsPreparedAndBookedInTheStocktakingWindow)
{
    inWindow<TFrm_Inventur>("Inventur", [&](TFrm_Inventur& w) {
        // Fills the stocktaking table from the articles. A1 is the only one, so one row is
        // expected, and it is also the current row that is edited below.
        w.INVDaten->click();
        kh::db::Table& rows = DMBESTAND->Tb_Inventur;
        ASSERT_TRUE(rows.Active());
        ASSERT_EQ(rows.RecordCount(), 1) << errors.join(u'\n').toStdString();
        // Sets what was counted, as quantity and as packages. The post has to come before the
        // booking, which works on the stored rows.
        rows.Edit();
        rows.FieldByName(QStringLiteral("IV_ISTMENGE")).setAsFloat(7);
        rows.FieldByName(QStringLiteral("IV_ISTKOLLI")).setAsFloat(7);
        rows.Post();
        w.InBuchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The stock was 0 and 7 were counted, so the booking brings the stock to the counted figure.
    EXPECT_DOUBLE_EQ(stock(), 7);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("1 Inventurdatensätze wurden verbucht")));
}

TEST_P(ProgramStockWindows, TheBatchGridChecksTheArticleJumpsOnAppendsAfterTheLastColumnAndDropsWhatIsLeft)
{
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        w.SB_Stapel->click();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(w.Grid->isColumnHidden(12));   // "VK-Preis" without purchase option 13
        // A posted row, changed in the grid.
        rows.FieldByName(QStringLiteral("BP_BELEGART")).setAsString(QStringLiteral("Z"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(10);
        rows.Post();
        QCoreApplication::processEvents();
        ASSERT_EQ(w.Grid->model()->rowCount(), 1);
        // The rule belongs to the column being left, so the cursor must stand in the article
        // column before the value changes. The move to column 2 then sets off the lookup.
        goTo(w.Grid, 0, 1);
        rows.Edit();
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("4711"));
        goTo(w.Grid, 0, 2);
        // An unknown article is reported and the cursor is sent back to column 1, so the row
        // cannot be filled further with a number that does not exist.
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("4711 Artikel nicht vorhanden !"))) << prompts.texts.join(u'|').toStdString();
        EXPECT_EQ(w.Grid->currentIndex().column(), 1);
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        // The name is emptied first. Otherwise the "Elstar" checked below could be the old text
        // and would not show that the lookup filled it in.
        rows.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setAsString(QString());
        goTo(w.Grid, 0, 2);
        EXPECT_EQ(w.Grid->currentIndex().column(), 3);   // on to "Art"
        EXPECT_EQ(rows.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Elstar"));
        // Enter in "Gesamt" of the last row wraps to the first column and begins a new row.
        w.Grid->setFocus();
        goTo(w.Grid, 0, 13);
        // The row is still in edit from the article change. Return in the last column stores it
        // and begins an insert, so the table is in insert state while its record count stays 1.
        QTest::keyClick(w.Grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.Grid->currentIndex().column(), 0);
        EXPECT_EQ(rows.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(rows.RecordCount(), 1);
        // Shift+Enter goes back from the first column to the last.
        QTest::keyClick(w.Grid, Qt::Key_Return, Qt::ShiftModifier);
        // The way back stays in the new row and runs from column 0 to 13. Nothing is typed, so the
        // row is still empty for the next step.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.Grid->currentIndex().column(), 13);
        // Leaving the grid drops the new row that holds nothing.
        QApplication::setActiveWindow(&w);
        // The grid must really hold the focus before the list takes it, since the row is dropped
        // when the focus is lost. The record count of 1 shows that the empty row was discarded and
        // not stored.
        w.Grid->setFocus();
        QCoreApplication::processEvents();
        w.lb_tables->setFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(rows.isEditing());
        EXPECT_EQ(rows.RecordCount(), 1);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramStockWindows, TheDepositGridLooksUpAddressAndTypeOfTheRowsEntryKind)
{
    // The deposit balances' view comes with the procedure script, which this tenant has not had.
    kh::test::createViews(db(), {QStringLiteral("PFANDBESTAND")});
    // One customer and one deposit type are enough: the first row must find both, and the second
    // row must fail to find the customer's number.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ADRART) VALUES (10001, 'Meier', ?)"), {true});
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_ADRART, PF_PFANDOK) "
                             "VALUES (3, 'Kiste', 1.5, ?, ?)"),
              {true, true});
    inWindow<TFrm_PfandStapel>("Pfandbuchung", [&](TFrm_PfandStapel& w) {
        w.SB_Stapel->click();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelP;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        // Address 1 and type 9 are not among the records inserted here. They can be posted because
        // the lookups belong to leaving a grid column, and these values are set on the table. The
        // real numbers are entered through the grid further down.
        const auto typed = [&rows] {
            rows.FieldByName(QStringLiteral("BP_ADRESSNR")).setAsInteger(1);
            rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("9"));
            rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(1);
            rows.Post();
        };
        typed();   // a customer row (the preselected entry kind)
        // A second row of the supplier kind.
        w.RG_Pfandart->button(1)->click();
        // The new row takes the entry kind chosen at this moment, so the button is clicked before.
        // The position number is given on appending, before anything is typed, and counts from 0:
        // this second row gets 1.
        rows.Append();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("BP_POSNR")).asInteger(), 1);
        typed();
        QCoreApplication::processEvents();
        ASSERT_EQ(w.Grid->model()->rowCount(), 2);
        rows.First();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("BP_POSNR")).asInteger(), 0);
        goTo(w.Grid, 0, 2);
        rows.Edit();
        rows.FieldByName(QStringLiteral("BP_ADRESSNR")).setAsInteger(10001);
        // A found address lets the cursor go where it was sent and shows the customer's name in
        // the label beside the grid.
        goTo(w.Grid, 0, 3);
        EXPECT_EQ(w.Grid->currentIndex().column(), 3);
        EXPECT_EQ(w.LB_Name->text(), QStringLiteral("Meier"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("3"));
        // Type 3 is found, so its name is filled in and the cursor passes over column 4 to column
        // 5.
        goTo(w.Grid, 0, 4);
        EXPECT_EQ(w.Grid->currentIndex().column(), 5);   // on to "Anzahl "
        EXPECT_EQ(rows.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString(), QStringLiteral("Kiste"));
        rows.Post();
        // The supplier row: a customer's number is no supplier.
        rows.Last();
        goTo(w.Grid, 1, 2);
        rows.Edit();
        rows.FieldByName(QStringLiteral("BP_ADRESSNR")).setAsInteger(10001);
        // Emptied so that the message checked next can only come from this lookup.
        prompts.texts.clear();
        goTo(w.Grid, 1, 3);
        // The same number 10001 was found for the first row. Here it fails because the row is of
        // the supplier kind: the lookup goes by the kind of the row it is in. The cursor is sent
        // back to the address column.
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Adressnummer nicht gefunden !")));
        EXPECT_EQ(w.Grid->currentIndex().column(), 2);
        // Gives up the edit with the refused number, so the window does not close over an open
        // row.
        rows.Cancel();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramStockWindows, TheStocktakingWindowAppendsArticlesAndFindsRows)
{
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_WGR, HA_LAGER) "
                             "VALUES ('B7', 'Williams', 2.5, 3, ?)"),
              {true});
    inWindow<TFrm_Inventur>("Inventur", [&](TFrm_Inventur& w) {
        kh::db::Table& rows = DMBESTAND->Tb_Inventur;
        // The lambda below holds this variable by reference, so changing it decides what the next
        // click on NeuArtikel "picks". An empty string stands for a dialog closed without a
        // choice.
        QString picked = QStringLiteral("B7");
        // The article pick list stands in for the dialog.
        w.SucheArtikel = [&picked] { return QVariant(picked); };
        w.NeuArtikel->click();
        picked = QStringLiteral("A1");
        w.NeuArtikel->click();
        ASSERT_EQ(rows.RecordCount(), 2) << errors.join(u'\n').toStdString();
        EXPECT_EQ(w.CE_VART->text(), QStringLiteral("A1"));
        // Appending left the table on A1. The checks that follow read the current row, so B7 has
        // to be made current first.
        ASSERT_TRUE(rows.Locate(QStringLiteral("IV_HAUPTARTIKEL"), QStringLiteral("B7")));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_BEZEICHNUNG")).asString(), QStringLiteral("Williams"));
        // Price and group must come from the article record, 2.5 and 3 as inserted above, and the
        // date from the window's date field.
        EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("IV_SOLLPREIS")).asFloat(), 2.5);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_WGR")).asInteger(), 3);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_ISTDATUM")).asDate(), w.DE_INVENTUR->date());
        picked = QString();
        w.NeuArtikel->click();   // nothing picked: nothing appended
        EXPECT_EQ(rows.RecordCount(), 2);

        // The search field goes to the first article that begins with the text.
        rows.First();
        // A small "b" has to find B7, so the search does not depend on case. The grid must follow
        // the table: RecNo counts from 1 and grid rows from 0, hence the minus 1.
        QTest::keyClicks(w.Ed_Suchen, QStringLiteral("b"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_HAUPTARTIKEL")).asString(), QStringLiteral("B7"));
        EXPECT_EQ(w.DBG_INventur->currentIndex().row(), rows.RecNo() - 1);
        // Without clearing, the next key would make the text "ba", which no article number begins
        // with.
        w.Ed_Suchen->clear();
        QTest::keyClicks(w.Ed_Suchen, QStringLiteral("a"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_HAUPTARTIKEL")).asString(), QStringLiteral("A1"));

        // F3 searches the current column, ignoring case.
        const int bezeichnung = columnOf(w.DBG_INventur, rows, QStringLiteral("IV_BEZEICHNUNG"));
        ASSERT_GE(bezeichnung, 0);
        // The current column decides which field F3 searches. The replaced question records the
        // field it is asked for, so the test sees that the grid's column was translated into the
        // right field name.
        goTo(w.DBG_INventur, 0, bezeichnung);
        QString askedFor;
        w.Suchtext = [&askedFor](const QString& field) {
            askedFor = field;
            return QStringLiteral("williams");
        };
        prompts.nein << QStringLiteral("weiter");
        QTest::keyClick(w.DBG_INventur, Qt::Key_F3);
        EXPECT_EQ(askedFor, QStringLiteral("IV_BEZEICHNUNG"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("IV_HAUPTARTIKEL")).asString(), QStringLiteral("B7"));

        // Enter wraps from the last column to the first.
        w.DBG_INventur->setFocus();
        const int last = w.DBG_INventur->model()->columnCount() - 1;
        goTo(w.DBG_INventur, 0, last);
        QTest::keyClick(w.DBG_INventur, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.DBG_INventur->currentIndex().column(), 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramStockWindows, AnOwnEvaluationReadsWithItsParameterAndWritesOnlyAfterThePassword)
{
    // On PostgreSQL the evaluations read through a login of their own, whose name is derived from
    // the database name. It must exist before the window runs its first query.
    if (isPostgres()) { // the reading login a new server tenant gets
        ASSERT_TRUE(kh::db::setUpReadingLogin(
            db(), kh::db::readingLoginName(db().selectValue(QStringLiteral("SELECT current_database()")).toString())));
    }
    QDir().mkpath(dm->SQLVerzeichnis);
    // The file is closed when f goes out of scope at the end of the lambda, so the script is
    // completely written before the window reads the directory.
    const auto script = [&](const char* name, const QByteArray& text) {
        QFile f(QDir(dm->SQLVerzeichnis).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The line with "#" names the print template mask and ":Nummer" becomes a parameter row in the
    // window. The second script has no "#" line, for which the window shows "***" in place of a
    // mask.
    script("SQL_ARTIKEL.SQL", "* Artikel nach Nummer\r\n#  ART_*.rtm\r\nSELECT HA_ARTIKELNUMMER, HA_BEZEICHNUNG\r\n"
                              "FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = :Nummer\r\n");
    script("sql_weg.sql", "* weg damit\r\ndelete from HAUPTARTIKEL\r\n");
    int passwordAsked = 0;
    bool passwordRight = false;
    // what the print dialog is shown with: caption, mask, the result's rows and the value row
    struct Shown
    {
        QString caption, mask;
        int rows = 0;
        QStringList valueFields;
        QVariant nummer, firma;
    };
    std::vector<Shown> shown;
    // Must be called before the click that prints, because the click comes back only when the
    // dialog is closed. The values are copied into Shown since the dialog is gone by the time they
    // are checked. The value row may be missing or empty, and then its fields stay empty.
    const auto watchPrintDialog = [&] {
        test::whenShown<TFrm_Drucken>([&](TFrm_Drucken& d) {
            Shown s;
            s.caption = d.windowTitle();
            s.mask = d.ST_Maske->text();
            if (d.Werte && d.Werte->first()) {
                s.valueFields = d.Werte->fieldNames();
                s.nummer = d.Werte->value(QStringLiteral("Nummer"));
                s.firma = d.Werte->value(QStringLiteral("PA_FIRMENNAME1"));
            }
            shown.push_back(s);
            d.close();
        });
    };
    inWindow<TFrm_IndAusw>("IndAusw", [&](TFrm_IndAusw& w) {
        // no script chosen: it says so and prints nothing
        w.FLB_SQL->setCurrentRow(-1);
        w.BB_Bildschirm->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("SQL-Script wählen")));
        EXPECT_TRUE(shown.empty());

        // The two scripts written above, with SQL_ARTIKEL.SQL expected in the first row and
        // sql_weg.sql in the second.
        ASSERT_EQ(w.FLB_SQL->count(), 2);
        w.FLB_SQL->setCurrentRow(0);
        EXPECT_EQ(w.ST_REPORT->text(), QStringLiteral("REPORT : ART_*.rtm"));
        ASSERT_EQ(w.SG_Params->rowCount(), 1);
        EXPECT_EQ(w.SG_Params->item(0, 0)->text(), QStringLiteral("Nummer"));
        // The value must reach the query as data. Compared as a whole with the article number it
        // matches nothing, so 0 rows are right. Put into the statement as text, its quotes would
        // make the condition true for A1 and give 1 row.
        w.SG_Params->item(0, 1)->setText(QStringLiteral("x' OR '1'='1"));
        ASSERT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(w.QAusw.RecordCount(), 0);
        w.SG_Params->item(0, 1)->setText(QStringLiteral("A1"));
        ASSERT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        ASSERT_EQ(w.QAusw.RecordCount(), 1);
        EXPECT_EQ(w.QAusw.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).asString(), QStringLiteral("Elstar"));

        // started for print: the script's template mask, the title, the typed value in the value row
        watchPrintDialog();
        w.BB_Bildschirm->click();
        ASSERT_EQ(shown.size(), 1u) << errors.join(u'\n').toStdString();
        EXPECT_EQ(shown[0].caption, QStringLiteral("SQL-Auswertung"));
        EXPECT_EQ(shown[0].mask, QStringLiteral("ART_*.rtm"));
        EXPECT_EQ(shown[0].nummer.toString(), QStringLiteral("A1"));

        // a lower-case delete: refused by the engine, run only after the password
        w.FLB_SQL->setCurrentRow(1);
        EXPECT_EQ(w.ST_REPORT->text(), QStringLiteral("REPORT : ***"));
        // Counts the questions and answers with the current value of passwordRight. The first run
        // is refused and the article is still there; the second run, with the answer now true,
        // deletes it.
        w.Passwort = [&] { ++passwordAsked; return passwordRight; };
        EXPECT_FALSE(w.Abfragestarten());
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")).toInt(), 1);
        passwordRight = true;
        EXPECT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        // A delete gives no result rows, so the query stays closed although the run succeeded.
        EXPECT_FALSE(w.QAusw.Active());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Asked once for each run of the delete, and never for the SELECT runs before. The refused run
    // leaves no entry in PROTOKOLL, so one entry is expected there, and the error list stays empty
    // in both cases.
    EXPECT_EQ(passwordAsked, 2);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")).toInt(), 0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL WHERE PR_AKTION = 'SQL'")).toInt(), 1);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Abfrage starten")));

    // a script without parameters prints with the company's parameter row as its values
    script("SQL_ZAEHLEN.SQL", "* Wie viele\r\n#  ZAE_*.rtm\r\nSELECT COUNT(*) AS ANZAHL FROM KUNDEN\r\n");
    inWindow<TFrm_IndAusw>("IndAusw", [&](TFrm_IndAusw& w) {
        // Found by name, because a third script now changes the positions in the list.
        const auto items = w.FLB_SQL->findItems(QStringLiteral("SQL_ZAEHLEN.SQL"), Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1);
        w.FLB_SQL->setCurrentItem(items.first());
        EXPECT_EQ(w.SG_Params->rowCount(), 0);
        shown.clear();
        watchPrintDialog();
        w.BB_Bildschirm->click();
        ASSERT_EQ(shown.size(), 1u) << errors.join(u'\n').toStdString();
        EXPECT_EQ(shown[0].mask, QStringLiteral("ZAE_*.rtm"));
        // Compared without regard to case, since PostgreSQL turns unquoted column names into lower
        // case.
        EXPECT_TRUE(shown[0].valueFields.contains(QStringLiteral("PA_FIRMENNAME1"), Qt::CaseInsensitive))
            << shown[0].valueFields.join(u' ').toStdString();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramStockWindows, TheStockListPreparesByCriterionClosesOnChangesAndCorrectsPrices)
{
    test::createViews(db(), {QStringLiteral("BESTANDSLISTE"), QStringLiteral("BESTANDMITPARTIE")});
    // The two negative stocks lie on either side of a tolerance: -0.0005 is below zero but is not
    // to be listed, while -2 is. With A1 at 0 there are three articles in all.
    for (const auto& [nr, bestand] : {std::pair{"A2", -0.0005}, std::pair{"A3", -2.0}}) {
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS) VALUES (?, 'Cox', 1)"),
                  {QString::fromLatin1(nr)});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_EKPREIS) VALUES (?, 'Cox', ?, 0.9)"),
                  {QString::fromLatin1(nr), bestand});
    }
    int printed = 0;
    QVariantList printedValues;
    inWindow<TFrm_Bestandg>("Bestandsliste_Gesamt", [&](TFrm_Bestandg& w) {
        // Replaces the print step, so no dialog opens. It counts the calls and keeps the values
        // handed over for the checks on the headings.
        w.Drucken = [&](kh::db::DataSet&, const QVariantList&, const QVariantList& values, const QString& mask, const QString&) {
            ++printed;
            printedValues = values;
            EXPECT_EQ(mask, QStringLiteral("BSL*.rtm"));
        };
        kh::db::DataSet& list = DMQUERY->Qy_Bestandg;
        w.BB_Drucken->click();
        EXPECT_EQ(printed, 0) << "nothing prepared, nothing printed";
        w.RG_Art->button(2)->click();   // "Bestand kleiner 0"
        w.RG_Sort->button(2)->click();
        w.BB_Start->click();
        ASSERT_TRUE(list.Active()) << errors.join(u'\n').toStdString();
        // Of the two articles below zero only A3 is listed; the tiny -0.0005 of A2 counts as
        // nothing.
        ASSERT_EQ(list.RecordCount(), 1);
        EXPECT_EQ(list.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(), QStringLiteral("A3"));
        w.BB_Drucken->click();
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(printedValues.value(0).toString(), QStringLiteral("Bestand kleiner 0"));
        EXPECT_EQ(printedValues.value(4).toString(), QStringLiteral("Liste ohne gesperrte Artikel"));

        w.RG_Sort->button(4)->click();
        EXPECT_FALSE(list.Active()) << "a new sort wants a new preparation";

        // Criterion 0 takes every article, so A1, A2 and A3 are listed. The navigator steps below
        // rely on these rows being 0 to 2.
        w.RG_Art->button(0)->click();
        w.BB_Start->click();
        ASSERT_EQ(list.RecordCount(), 3);
        // the navigator moves over the list: last, prior, first; no "next" on the last row
        QSignalSpy redrawn(w.DBG_Bestandg->model(), &QAbstractItemModel::dataChanged);
        w.DBNavigator1->click(DBNavigator::Last);
        EXPECT_EQ(list.currentRow(), 2);
        EXPECT_EQ(w.DBG_Bestandg->currentIndex().row(), 2) << "the grid shows where the navigator went";
        // the silver row moves: the row left and the row reached are drawn anew
        QSet<int> rowsRedrawn;
        // One signal may cover several rows, so each range is spread into single rows. The check
        // then holds whether the model reports the two rows one by one or in one range.
        for (const QList<QVariant>& change : redrawn)
            for (int r = change[0].toModelIndex().row(); r <= change[1].toModelIndex().row(); ++r)
                rowsRedrawn.insert(r);
        EXPECT_TRUE(rowsRedrawn.contains(0) && rowsRedrawn.contains(2)) << rowsRedrawn.size();
        EXPECT_FALSE(w.DBNavigator1->button(DBNavigator::Next)->isEnabled());
        w.DBNavigator1->click(DBNavigator::Prior);
        EXPECT_EQ(list.currentRow(), 1);
        w.DBNavigator1->click(DBNavigator::First);
        EXPECT_EQ(list.currentRow(), 0);
        EXPECT_FALSE(w.DBNavigator1->button(DBNavigator::Insert)->isVisible()) << "it only moves";
        // the arrow keys in the grid move the list too
        w.DBG_Bestandg->setFocus();
        QTest::keyClick(w.DBG_Bestandg, Qt::Key_Down);
        EXPECT_EQ(list.currentRow(), 1);
        w.DBNavigator1->click(DBNavigator::First);
        // the two prices are typed into their cells, the other columns are read-only
        const auto typeInto = [&](const QString& article, int column, const QString& text) {
            // Locate makes the article's row current, which gives the grid row for the cell. The
            // result is false if the article is not listed or the cell opens no editor, as in a
            // read-only column. Return hands the value over, and the events let the storing
            // finish.
            if (!list.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QVariantList{article}))
                return false;
            DBGrid* grid = w.DBG_Bestandg;
            const QModelIndex cell = grid->model()->index(list.currentRow(), column);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
            if (!editor)
                return false;
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            return true;
        };
        EXPECT_FALSE(w.DBG_Bestandg->model()->flags(w.DBG_Bestandg->model()->index(0, 12)) & Qt::ItemIsEditable);
        // Typed with the German decimal comma, "1,1" must be stored as 1.1. The list has to stand
        // on the same article afterwards.
        ASSERT_TRUE(typeInto(QStringLiteral("A3"), 8, QStringLiteral("1,1")));   // "letzter EK"
        EXPECT_EQ(list.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(), QStringLiteral("A3"));
        EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("AR_EKPREIS")).asFloat(), 1.1);
        // another workplace writes the calculated price meanwhile: the typed one is not stored
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = 3 WHERE HA_ARTIKELNUMMER = 'A3'"));
        // The list was read with a price of 1 and the table now holds 3. The typed 2 must be
        // dropped because the stored price is no longer the one shown, and the list takes over the
        // 3.
        ASSERT_TRUE(typeInto(QStringLiteral("A3"), 9, QStringLiteral("2")));     // "kalk.EK"
        EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("HA_EKPREIS")).asFloat(), 3);
        EXPECT_TRUE(prompts.texts.contains(
            QStringLiteral("Der Preis wurde inzwischen von einem anderen Arbeitsplatz geändert. Die Liste zeigt den neuen Stand.")));

        // stock cells yellow, others white, the current row silver, the focused cell white on black
        auto* colours = dynamic_cast<GridColourDelegate*>(w.DBG_Bestandg->itemDelegate());
        ASSERT_NE(colours, nullptr);
        // The colours depend on whether a row is the current one, so a second row is chosen that
        // is certain to be another: row 1 if the current row is 0, else row 0.
        const int current = list.currentRow();
        const int other = current == 0 ? 1 : 0;
        QAbstractItemModel* m = w.DBG_Bestandg->model();
        EXPECT_EQ(colours->coloursOf(m->index(other, 12), false).background, QColor(Qt::yellow));
        EXPECT_EQ(colours->coloursOf(m->index(other, 3), false).background, QColor(Qt::white));
        EXPECT_EQ(colours->coloursOf(m->index(current, 3), false).background, QColor(192, 192, 192));
        EXPECT_EQ(colours->coloursOf(m->index(current, 3), true).text, QColor(Qt::white));

        // The per-lot list has a grid page of its own. No lots have been inserted, so it is empty.
        w.CB_MitPartie->setChecked(true);
        w.BB_Start->click();
        EXPECT_EQ(w.Seiten->currentWidget(), static_cast<QWidget*>(w.DBG_BestandPartie));
        EXPECT_EQ(list.RecordCount(), 0);

        // "nach Datum" opens the stock list by date over this one
        bool byDate = false;
        // Set up before the click, as the new window is modal and holds the click until it is
        // closed. The window is recognised by its type and closed at once.
        test::whenModalWindowShows([&](QWidget& window) {
            byDate = qobject_cast<TFrm_Bestanddatum*>(&window) != nullptr;
            window.close();
        });
        w.BB_NachDatum->click();
        EXPECT_TRUE(byDate);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Read from the tables themselves: the typed 1.1 was stored, and the calculated price is the 3
    // written by the other workplace and not the typed 2.
    EXPECT_NEAR(db().selectValue(QStringLiteral("SELECT CAST(AR_EKPREIS AS DOUBLE PRECISION) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A3'")).toDouble(), 1.1, 1e-9);
    EXPECT_NEAR(db().selectValue(QStringLiteral("SELECT CAST(HA_EKPREIS AS DOUBLE PRECISION) FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'A3'")).toDouble(), 3, 1e-9);
}

TEST_P(ProgramStockWindows, TheStockByDateListSumsTheMovementsUpToTheDayAndPrintsWhatItShows)
{
    // the day's movements of A1 as the postings leave them: purchase invoice
    // 10, sales invoice 4, credit note 1, delivery note 2, an offer of 5 and a
    // stock batch receipt of 2; B2's movements cancel out, C3's come tomorrow
    const QDate today = QDate::currentDate();
    // Amounts are always positive and lagfakt gives the direction, 1 for in and -1 for out. The
    // quantity is twice the packages so that the two cannot be mistaken for each other. Delivery
    // and document date are the same.
    const auto line = [&](const char* nr, const char* kz, const char* art, double kolli, int lagfakt,
                          QDate tag) {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL, BP_KENNZEICHEN, BP_BELEGART, BP_POSART,"
                                 " BP_KART_ANZAHL, BP_MENGE, BP_LAGFAKT, BP_LIEFDAT, BP_DATUM, BP_LAGER)"
                                 " VALUES (?, ?, ?, 'A', ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(nr), QString::fromLatin1(kz), QString::fromLatin1(art), kolli, kolli * 2,
                   lagfakt, tag, tag, true});
    };
    line("A1", "E", "R", 10, 1, today);
    line("A1", "V", "R", 4, -1, today);
    line("A1", "V", "G", 1, 1, today);
    line("A1", "V", "L", 2, -1, today);
    // The offer carries -1 like the sales invoice, so it must be left out because of its kind and
    // not its sign. Counted are 10 - 4 + 1 - 2 + 2 = 7.
    line("A1", "V", "N", 5, -1, today);
    line("A1", "L", "Z", 2, 1, today);
    for (const char* nr : {"B2", "C3"})
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND) VALUES (?, 'Boskop', 3)"),
                  {QString::fromLatin1(nr)});
    line("B2", "E", "R", 3, 1, today);
    line("B2", "V", "R", 3, -1, today);
    line("C3", "E", "R", 8, 1, today.addDays(1));

    int printed = 0;
    QString mask, title;
    inWindow<TFrm_Bestanddatum>("Bestandsliste_Zeit", [&](TFrm_Bestanddatum& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Bestandsliste nach Datum"));
        EXPECT_EQ(w.DE_Bis->date(), today);
        EXPECT_EQ(w.Ed_ArtVon->text(), QStringLiteral("0"));
        EXPECT_EQ(w.Ed_ARtBis->text(), QStringLiteral("9999"));
        EXPECT_TRUE(w.RB_Lieferdatum->isChecked());
        auto* model = w.DBG_Bestand->model();
        w.Drucken = [&](kh::db::DataSet& data, const QVariantList&, const QVariantList&, const QString& m, const QString& t) {
            ++printed;
            mask = m;
            title = t;
            EXPECT_TRUE(data.Active());
        };
        w.BB_Drucker->click();
        EXPECT_EQ(printed, 0) << "nothing to print before the list is prepared";

        // "A1" sorts after "9999" byte by byte: the default range leaves it out
        w.BB_Aufbereiten->click();
        // The character "A" comes after "9", so neither A1 nor B2 lies between "0" and "9999".
        // With "Z" as the upper end all three articles are in the range.
        EXPECT_EQ(model->rowCount(), 0);
        w.Ed_ARtBis->setText(QStringLiteral("Z"));
        w.BB_Aufbereiten->click();
        // An article without a movement up to the day is missing altogether, as C3 is here. B2 has
        // movements that add up to 0 and is still listed.
        ASSERT_EQ(model->rowCount(), 2) << "tomorrow's delivery does not count today";
        const auto cell = [&](int row, const char* field) {
            return model->index(row, titled(w.DBG_Bestand, field)).data().toString();
        };
        // the quantities stay hidden without purchase option 19
        EXPECT_TRUE(w.DBG_Bestand->isColumnHidden(titled(w.DBG_Bestand, "MengeIST")));
        EXPECT_TRUE(w.DBG_Bestand->isColumnHidden(titled(w.DBG_Bestand, "Mengendifferenz")));
        EXPECT_FALSE(w.DBG_Bestand->isColumnHidden(titled(w.DBG_Bestand, "KolliIST")));
        EXPECT_EQ(cell(0, "Artikel").trimmed(), QStringLiteral("A1"));
        EXPECT_EQ(cell(0, "KolliIST").toDouble(), 7);
        // The difference is the stored stock less the movements: 0 - 7 = -7 for A1 and 3 - 0 = 3
        // for B2.
        EXPECT_EQ(cell(0, "Kollidifferenz").toDouble(), -7);
        EXPECT_EQ(cell(1, "Artikel").trimmed(), QStringLiteral("B2"));
        EXPECT_EQ(cell(1, "KolliIST").toDouble(), 0);
        EXPECT_EQ(cell(1, "Kollidifferenz").toDouble(), 3);

        w.CB_OhneNULL->setChecked(true);
        w.BB_Aufbereiten->click();
        // B2 drops out although its difference is 3: the box goes by the sum of the movements,
        // which is 0.
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(cell(0, "Artikel").trimmed(), QStringLiteral("A1"));
        w.CB_OhneNULL->setChecked(false);
        w.DE_Bis->setDate(today.addDays(1));
        w.BB_Aufbereiten->click();
        // One day later the 8 packages of C3 count as well. B2 is back because the box was cleared
        // before.
        ASSERT_EQ(model->rowCount(), 3);
        EXPECT_EQ(cell(2, "Artikel").trimmed(), QStringLiteral("C3"));
        EXPECT_EQ(cell(2, "KolliIST").toDouble(), 8);

        w.BB_Drucker->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The click before the first preparation must not have counted, so only the last one is left.
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(mask, QStringLiteral("BSLZ_*.rtm"));
    EXPECT_EQ(title, QStringLiteral("Bestandsliste nach Zeitraum"));
    EXPECT_FALSE(DMQUERY->Qy_Bestanddatum.Active()) << "closing the window closes the list";

    // with purchase option 19 the quantities are shown too
    dm->Parameter.ekOptionen = QString(18, u'0') + QStringLiteral("1");
    // The options are one string with a character for each option, so 18 zeros and a "1" switch on
    // number 19 alone. The window is opened anew after the change.
    inWindow<TFrm_Bestanddatum>("Bestandsliste_Zeit", [&](TFrm_Bestanddatum& w) {
        w.BB_Aufbereiten->click();
        for (const char* field : {"MengeIST", "Mengendifferenz"})
            EXPECT_FALSE(w.DBG_Bestand->isColumnHidden(titled(w.DBG_Bestand, field))) << field;
    });
}

// Both stock lists print through the program's print dialog: the stock
// list offers its own templates, not those of the list by date that share its
// prefix, and each shipped template prints the rows with German amounts.
TEST_P(ProgramStockWindows, BothStockListsPrintTheirRowsThroughThePrintDialog)
{
    test::createViews(db(), {QStringLiteral("BESTANDSLISTE"), QStringLiteral("BESTANDMITPARTIE")});
    // The figures are chosen to show the number format: 1234.5 needs a thousands separator and a
    // second decimal, 1.25 a decimal comma.
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS) VALUES ('B7', 'Elstar', 1.25)"));
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_EKPREIS) VALUES ('B7', 'Elstar', 1234.5, 0.9)"));
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL, BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_KART_ANZAHL,"
                             " BP_MENGE, BP_LAGFAKT, BP_LIEFDAT, BP_DATUM, BP_LAGER) VALUES ('B7', 'E', 'R', 'A', 9, 18, 1, ?, ?, ?)"),
              {QDate::currentDate(), QDate::currentDate(), true});
    // a second article, so that the list by date has a total to add up
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS) VALUES ('B8', 'Boskoop', 1)"));
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_EKPREIS) VALUES ('B8', 'Boskoop', 10, 0.8)"));
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL, BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_KART_ANZAHL,"
                             " BP_MENGE, BP_LAGFAKT, BP_LIEFDAT, BP_DATUM, BP_LAGER) VALUES ('B8', 'E', 'R', 'A', 2, 4.25, 1, ?, ?, ?)"),
              {QDate::currentDate(), QDate::currentDate(), true});
    const QDir reports(dm->ReportVerzeichnis);
    QDir().mkpath(reports.path());
    QDir().mkpath(dm->ExportVerzeichnis);
    // The pattern also copies the BSLZ templates. Only with both kinds in the directory does the
    // check on the offered templates show that the stock list leaves the other list's templates
    // out.
    for (const QString& t : QDir(QStringLiteral(KH_SOURCE_DIR "/data/reports")).entryList({QStringLiteral("BSL*.rtm")}))
        QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + t, reports.filePath(t));
    const QString pdf = QDir(dm->ExportVerzeichnis).filePath(QStringLiteral("LISTE_.pdf"));
    QStringList offered;
    // Call it before the click that prints. The old PDF is removed first, so that text found later
    // cannot come from an earlier print. If the wanted template is not offered, no PDF is made and
    // the dialog is closed all the same, so the click returns and the checks on the text fail.
    const auto printWith = [&](const QString& vorlage) {
        QFile::remove(pdf);
        offered.clear();
        // The template name is captured by value because this lambda runs only after printWith has
        // returned, when a reference to its parameter would no longer be valid.
        test::whenShown<TFrm_Drucken>([&, vorlage](TFrm_Drucken& dialog) {
            TFrm_Drucken* d = &dialog;
            d->FormActivate();   // offscreen the activation may come after this step; it runs once
            for (int i = 0; i < d->LB_Formulare->count(); ++i)
                offered << d->LB_Formulare->item(i)->text();
            const auto items = d->LB_Formulare->findItems(vorlage, Qt::MatchExactly);
            if (!items.isEmpty()) {
                d->LB_Formulare->setCurrentItem(items.first());
                d->BB_PDFClick();
            }
            d->close();
        });
    };
    inWindow<TFrm_Bestandg>("Bestandsliste_Gesamt", [&](TFrm_Bestandg& w) {
        w.BB_Start->click();
        ASSERT_GE(DMQUERY->Qy_Bestandg.RecordCount(), 1);
        printWith(QStringLiteral("BSL_Bestandsliste.rtm"));
        w.BB_Drucken->click();
    });
    EXPECT_EQ(offered, QStringList{QStringLiteral("BSL_Bestandsliste.rtm")});
    QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Bestandsliste"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alle Bestände"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Elstar"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,25"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Liste ohne gesperrte Artikel"))) << text.toStdString();

    // per lot: the lot's number, purchase date, packages and stock, under the same title
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKDATUM, PA_EKKOLLI, PA_VKKOLLI, PA_BESTAND)"
                             " VALUES (47110, 'B7', ?, 9, 3, 606.25)"),
              {QDate(2026, 3, 14)});
    inWindow<TFrm_Bestandg>("Bestandsliste_Gesamt", [&](TFrm_Bestandg& w) {
        // The lot list is prepared with the box for locked articles cleared. The note "Liste ohne
        // gesperrte Artikel", which the first print carried, must then be missing from the PDF.
        w.CB_MitPartie->setChecked(true);
        w.CB_SPERRE->setChecked(false);
        w.BB_Start->click();
        // One lot was inserted, so one row is right, although there are three articles.
        ASSERT_EQ(DMQUERY->Qy_Bestandg.RecordCount(), 1);
        printWith(QStringLiteral("BSL_Bestandsliste.rtm"));
        w.BB_Drucken->click();
    });
    text = test::pdfText(pdf);
    for (const char* shown : {"Partie", "47110", "14.03.2026", "606,25", "Elstar"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << text.toStdString();
    // The packages bought and sold must stand next to each other as whole numbers. A plain search
    // for "9" or "3" would also hit digits of the date or of other figures.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b9\\s+3\\b")).match(text).hasMatch()) << "the lot's packages" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Liste ohne gesperrte Artikel"))) << "locked articles are listed" << text.toStdString();

    double mengeIst = 0;
    inWindow<TFrm_Bestanddatum>("Bestandsliste_Zeit", [&](TFrm_Bestanddatum& w) {
        w.Ed_ARtBis->setText(QStringLiteral("Z"));
        w.BB_Aufbereiten->click();
        ASSERT_GE(w.DBG_Bestand->model()->rowCount(), 2);
        kh::db::DataSet& rows = DMQUERY->Qy_Bestanddatum;
        // Adds up the quantities the list holds, 18 for B7 and 4.25 for B8, so 22.25. The sum is
        // worked out here while the list is open, since closing the window closes it.
        for (rows.First(); !rows.Eof(); rows.Next())
            mengeIst += rows.FieldByName(QStringLiteral("MengeIST")).asFloat();
        printWith(QStringLiteral("BSLZ_Bestandsliste.rtm"));
        w.BB_Drucker->click();
    });
    EXPECT_TRUE(offered.contains(QStringLiteral("BSLZ_Bestandsliste.rtm"))) << offered.join(u' ').toStdString();
    // The choice of the list is searched with runs of white space folded into one blank, as text
    // taken from a PDF may be broken anywhere. The blanks around the dash in the article range may
    // be missing for the same reason.
    text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Bestandsliste nach Zeitraum"))) << text.toStdString();
    // the choice it was prepared with
    for (const QString& shown : {QStringLiteral("bis ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                                 QStringLiteral("nach Lieferdatum"), QStringLiteral("Artikel: 0 ?- ?Z")})
        EXPECT_TRUE(QRegularExpression(shown).match(text.simplified()).hasMatch()) << shown.toStdString() << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("B7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1.225,5"))) << text.toStdString();    // 1234.50 stored - 9 colli
    EXPECT_TRUE(text.contains(QStringLiteral("1.216,50"))) << text.toStdString();   // - 18 counted
    // the grand total of every row's counted quantity
    EXPECT_TRUE(text.contains(QStringLiteral("Summe"))) << text.toStdString();
    // The total is formatted as the template prints it, with a decimal comma and two places: 22.25
    // is looked for as "22,25".
    EXPECT_TRUE(text.contains(QLocale(QLocale::German).toString(mengeIst, 'f', 2))) << mengeIst << text.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The tests take the engine as their parameter. This line supplies the values, and without it the
// test bodies would have nothing to run with.
KH_INSTANTIATE_DB_TEST(ProgramStockWindows);

} // namespace
