#pragma once
// The grid on which windows show datasets. The base form prepares grids of
// exactly this class (column layouts, alternate row colour, title popup);
// classes derived from it keep their own settings. Its cells edit amounts
// and decimal numbers through BetragDelegate; a window that sets a delegate
// of its own derives it from that one.
//
// Tab and Shift+Tab move from cell to cell; Ctrl+Tab and Ctrl+Shift+Tab
// leave the grid for the next or previous control of the window, also from
// an open cell editor, so no grid holds the keyboard captive. Plain table
// views that keep their own class get the same keys through
// letFocusLeaveByKey.
//
// Over a dataset's model, the grid goes to a record being inserted when its
// row comes into view, and leaving that row posts the record (or drops it
// when nothing was typed into it), as a grid bound to the dataset does.
//
// Over a dataset's model, what a cell editor hands over is posted at once; a
// post that fails or that the record's checks refuse is reported, and the
// cell shows its stored value again (the error never leaves through the item
// view's event handling). A window that reports it otherwise gives the model
// its own handler before the grid gets the model.
//
// A column is never narrower than its title: whenever the model or its
// titles change, columns that would cut their title are widened (a width
// the user stores later is his to choose).

#include <QTableView>

class QKeyEvent;

namespace kh::db { class DataSetModel; }

namespace kh {

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Widens every column whose title would be cut.
    void fitColumnTitles();

    // Gives the focus to the next (or previous) control of the window that
    // takes the focus by Tab, outside this grid. False when there is none.
    bool leaveGrid(bool forward) { return leaveView(this, forward); }
    // The same for any table view.
    static bool leaveView(QTableView* view, bool forward);

    // Ctrl+Tab (forward) or Ctrl+Shift+Tab (backward); false for other keys.
    static bool isLeaveKey(const QKeyEvent* event, bool* forward = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followNewRecord(kh::db::DataSetModel* rows);
};

// Gives a table view that is no DBGrid the grid's leave keys: Ctrl+Tab and
// Ctrl+Shift+Tab, in the view or in its open cell editor, move the focus to
// the window's next or previous control.
void letFocusLeaveByKey(QTableView* view);

} // namespace kh
