#pragma once
// The record navigator: a row of buttons over one dataset. A window chooses
// which buttons it shows; each button is enabled only while its action makes
// sense in the dataset's state (no "next" on the last row, "post" only while
// editing, nothing while the dataset is closed or none is bound).

#include "core/db/DataSet.h"

#include <QFlags>
#include <QAbstractItemView>
#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

namespace kh {

class DBNavigator : public QWidget, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Insert = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons Moving = Buttons(First | Prior | Next | Last);
    static constexpr Buttons AllButtons =
        Buttons(First | Prior | Next | Last | Insert | Delete | Edit | Post | Cancel | Refresh);

    explicit DBNavigator(QWidget* parent = nullptr, Buttons visible = AllButtons);
    ~DBNavigator() override;

    // The dataset the buttons act on; null detaches the navigator. A dataset
    // that goes before the navigator is detached first.
    void setDataSet(kh::db::DataSet* dataSet);
    kh::db::DataSet* dataSet() const { return m_ds; }

    void setVisibleButtons(Buttons visible);
    Buttons visibleButtons() const { return m_visible; }

    QToolButton* button(Button which) const;

    // Asked before every action; false abandons it silently (a rights check,
    // a confirmation).
    std::function<bool(Button)> beforeAction;

    // Presses a button as the user would: nothing when it is hidden or
    // disabled. Errors of the dataset reach the caller.
    void click(Button which);

    // Enables the buttons for the dataset's current state.
    void updateButtons();

    // After each action the grid's current row is the dataset's current
    // row, so what the navigator moved to is what the grid shows (and what
    // the window takes). The column stays where it was.
    void keepGridOnCursor(QAbstractItemView* grid);

signals:
    // After an action ran (the window moves the focus after an insert, for instance).
    void actionDone(kh::DBNavigator::Button which);

private:
    static int indexOf(Button which);
    void act(Button which);
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    void dataSetDestroyed(kh::db::DataSet& ds) override;

    kh::db::DataSet* m_ds = nullptr;
    Buttons m_visible;
    std::array<QToolButton*, 10> m_buttons{};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBNavigator::Buttons)

} // namespace kh
