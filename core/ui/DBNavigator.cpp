/*
 * A bar of buttons that moves through a dataset and edits it. The dataset reports its events to
 * the navigator, which recomputes from state and position which buttons are enabled. A click
 * passes the visibility and enabled checks and the optional beforeAction veto, runs the dataset's
 * method, refreshes the buttons and announces actionDone. Grids tied to the bar move their current
 * cell on that signal.
 */
#include "core/ui/DBNavigator.h"

#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QStyle>
#include <QToolButton>

namespace kh {

namespace {

// The name becomes the button's object name; text and hint are read as UTF-8 because the hints
// contain umlauts.
struct ButtonLook
{
    DBNavigator::Button which;
    const char* name;
    QStyle::StandardPixmap icon;
    const char* text;
    const char* hint;
};

// In the order they stand on the bar.
constexpr ButtonLook Looks[] = {
    {DBNavigator::First, "First", QStyle::SP_MediaSkipBackward, "|<", "Erster Datensatz"},
    {DBNavigator::Prior, "Prior", QStyle::SP_MediaSeekBackward, "<", "Vorheriger Datensatz"},
    {DBNavigator::Next, "Next", QStyle::SP_MediaSeekForward, ">", "Nächster Datensatz"},
    {DBNavigator::Last, "Last", QStyle::SP_MediaSkipForward, ">|", "Letzter Datensatz"},
    {DBNavigator::Insert, "Insert", QStyle::SP_FileDialogNewFolder, "+", "Datensatz einfügen"},
    {DBNavigator::Delete, "Delete", QStyle::SP_TrashIcon, "-", "Datensatz löschen"},
    {DBNavigator::Edit, "Edit", QStyle::SP_FileDialogDetailedView, "^", "Datensatz bearbeiten"},
    {DBNavigator::Post, "Post", QStyle::SP_DialogApplyButton, "OK", "Datensatz speichern"},
    {DBNavigator::Cancel, "Cancel", QStyle::SP_DialogCancelButton, "X", "Bearbeitung abbrechen"},
    {DBNavigator::Refresh, "Refresh", QStyle::SP_BrowserReload, "R", "Daten aktualisieren"},
};

} // namespace

DBNavigator::DBNavigator(QWidget* parent, Buttons visible)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonLook& look : Looks) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(look.name));
        b->setIcon(style()->standardIcon(look.icon));
        b->setText(QString::fromUtf8(look.text));
        b->setToolTip(QString::fromUtf8(look.hint));
        // Without a focus policy a click leaves the keyboard focus where it was, for instance in a
        // cell being edited.
        b->setFocusPolicy(Qt::NoFocus);
        const Button which = look.which;
        connect(b, &QToolButton::clicked, this, [this, which] {
            runTagged(QString(), [&] { click(which); });
        });
        layout->addWidget(b);
        m_buttons[size_t(indexOf(which))] = b;
    }
    layout->addStretch();
    // Comes last because it reaches the buttons through m_buttons, which the loop above has to
    // fill first.
    setVisibleButtons(visible);
}

DBNavigator::~DBNavigator() = default;

void DBNavigator::dataSetDestroyed(kh::db::DataSet&)
{
    // The buttons stay as they are: the navigator usually goes next, with
    // the window whose member the dataset was.
    m_ds = nullptr;
}

// Turns a single-bit flag into its bit position, the slot in m_buttons: 1 gives 0, and 8 is halved
// three times and gives 3. The order of the table does not matter for this.
int DBNavigator::indexOf(Button which)
{
    int index = 0;
    for (int bit = int(which); bit > 1; bit >>= 1)
        ++index;
    return index;
}

QToolButton* DBNavigator::button(Button which) const
{
    return m_buttons[size_t(indexOf(which))];
}

void DBNavigator::setDataSet(kh::db::DataSet* dataSet)
{
    // Setting the same dataset again must not register the listener twice. Null is allowed: it
    // detaches the navigator and disables all the buttons.
    if (m_ds == dataSet)
        return;
    if (m_ds)
        m_ds->removeListener(this);
    m_ds = dataSet;
    if (m_ds)
        m_ds->addListener(this);
    updateButtons();
}

void DBNavigator::setVisibleButtons(Buttons visible)
{
    m_visible = visible;
    for (const ButtonLook& look : Looks)
        button(look.which)->setVisible(visible.testFlag(look.which));
    updateButtons();
}

void DBNavigator::updateButtons()
{
    using kh::db::DataSetState;
    const bool active = m_ds && m_ds->Active();
    const bool editing = active && m_ds->isEditing();
    const bool canModify = active && m_ds->canModify();
    // A dataset on an empty result has no row to delete or edit; a new row
    // being typed counts as a row.
    const bool hasRow = active && (editing || m_ds->currentRow() >= 0);
    // Testing !active first keeps a null dataset from being touched. Record 1 already counts as
    // the start, before Bof is reached; during editing Bof and Eof are ignored and the record
    // number decides.
    const bool atStart = !active || (m_ds->Bof() && !editing) || m_ds->RecNo() <= 1;
    const int count = active ? m_ds->fetchedRowCount() : 0;
    // The fetched count is the true total only once all rows are in. With 3 rows fetched and
    // record 3 current, Next stays enabled while more may follow and is disabled when allFetched()
    // holds.
    const bool atEnd = !active || (m_ds->Eof() && !editing)
                       || (m_ds->allFetched() && m_ds->RecNo() >= count);

    button(First)->setEnabled(active && !atStart);
    button(Prior)->setEnabled(active && !atStart);
    button(Next)->setEnabled(active && !atEnd);
    button(Last)->setEnabled(active && !atEnd);
    // While a record is being edited, Post and Cancel are the only ones enabled besides the moves;
    // otherwise those two are disabled.
    button(Insert)->setEnabled(canModify && !editing);
    button(Delete)->setEnabled(canModify && !editing && hasRow);
    button(Edit)->setEnabled(canModify && !editing && hasRow);
    button(Post)->setEnabled(editing);
    button(Cancel)->setEnabled(editing);
    button(Refresh)->setEnabled(active && !editing);
}

void DBNavigator::click(Button which)
{
    QToolButton* b = button(which);
    // Asked again here so that a call from code cannot run an action the bar hides or disables.
    // act() relies on this null check, having none of its own.
    if (!m_ds || !m_visible.testFlag(which) || !b->isEnabled())
        return;
    if (beforeAction && !beforeAction(which))
        return;
    act(which);
    // An exception from act() skips this and the signal, so actionDone stands for an action that
    // went through.
    updateButtons();
    emit actionDone(which);
}

void DBNavigator::act(Button which)
{
    switch (which) {
    case First: m_ds->First(); break;
    case Prior: m_ds->Prior(); break;
    case Next: m_ds->Next(); break;
    case Last: m_ds->Last(); break;
    case Insert: m_ds->Insert(); break;
    case Delete: m_ds->Delete(); break;
    case Edit: m_ds->Edit(); break;
    case Post: m_ds->Post(); break;
    case Cancel: m_ds->Cancel(); break;
    case Refresh: m_ds->Refresh(); break;
    }
}

void DBNavigator::dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent event, const kh::db::Field*)
{
    // The enabled states depend on the dataset's state and position, not on field values, so
    // typing into a field needs no refresh.
    if (event != kh::db::DataSetEvent::FieldChanged)
        updateButtons();
}

void DBNavigator::keepGridOnCursor(QAbstractItemView* grid)
{
    // The grid is the connection's context, so destroying it ends the connection. Each call adds a
    // connection, so one call per grid is enough.
    connect(this, &DBNavigator::actionDone, grid, [this, grid] {
        QAbstractItemModel* model = grid->model();
        if (!m_ds || !model)
            return;
        const int row = m_ds->currentRow();
        // The column stays where the user was; without a current cell it is -1 and becomes 0. A
        // row outside the model, such as -1 on an empty dataset, leaves the grid alone.
        const int column = std::max(grid->currentIndex().column(), 0);
        if (row >= 0 && row < model->rowCount())
            grid->setCurrentIndex(model->index(row, column));
    });
}

} // namespace kh
