/*
 * Shows the base amounts of the main articles in one editable grid whose first two columns stay in
 * view. A second table view, laid over the grid's left edge, shares its model and selection, and
 * signal handlers keep column widths, row heights and vertical position of the two alike. The
 * event filter turns Enter and F3 in the grid into column moves and a search, and notes the
 * sideways position when a fixed cell is clicked. The table belongs to the caller: FormActivate
 * opens it unfiltered, FormClose posts, closes it and gives the filter setting back.
 */
#include "stock/ui/TFrm_HASockel.h"

#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace kh {

TFrm_HASockel::TFrm_HASockel(db::Table& hauptartikel, QWidget* parent)
    : TFrm_Standard(parent)
    , m_table(hauptartikel)
{
    setObjectName(QStringLiteral("Frm_HASockel"));
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    bar->addWidget(SB_Drucken);
    // The grid appends no rows: the navigator moves, posts and cancels only.
    DBN_Sockel = new DBNavigator(Client, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Post | DBNavigator::Cancel));
    DBN_Sockel->setObjectName(QStringLiteral("DBN_Sockel"));
    DBN_Sockel->setToolTip(QStringLiteral("[F3] - spaltenspezifische Suche"));
    DBN_Sockel->setDataSet(&hauptartikel);
    bar->addWidget(DBN_Sockel);
    bar->addStretch();
    all->addLayout(bar);
    DBG_Sockel = new DBGrid(Client);
    DBG_Sockel->setWordWrap(true);
    // The final false lifts the read-only default of columnsModel, as the amounts are edited here.
    // The order counts: FesteSpalten pins the first two columns, and naechsteSpalte wraps to the
    // third.
    DBG_Sockel->setModel(columnsModel(hauptartikel, this,
                                      {{"HA_ARTIKELNUMMER", "Artikelnummer"}, {"HA_BEZEICHNUNG", "Bezeichnung"},
                                       {"HA_SOCKELERNTE", "Ernte"}, {"HA_SOCKELHALLE", "Halle"}, {"HA_SOCKELVERN", "Vernichtung"},
                                       {"HA_SOCKELZU1", "SockelZu1"}, {"HA_SOCKELZU2", "Sockel ZU2"}},
                                      false));
    DBG_Sockel->installEventFilter(this);
    DBG_Sockel->viewport()->installEventFilter(this);
    // Scroll values must be pixels: nichtVerdecken subtracts a pixel distance from them, and the
    // two vertical bars exchange their values directly.
    DBG_Sockel->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DBG_Sockel->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    DBG_Fest = new QTableView(DBG_Sockel);
    DBG_Fest->setObjectName(QStringLiteral("DBG_Fest"));
    DBG_Fest->setModel(DBG_Sockel->model());
    // With one selection model a click in either view moves the same current cell. It has to
    // follow setModel, which gives the view a selection model of its own.
    DBG_Fest->setSelectionModel(DBG_Sockel->selectionModel());
    DBG_Fest->setItemDelegate(new BetragDelegate(DBG_Fest));
    DBG_Fest->setEditTriggers(DBG_Sockel->editTriggers());
    // The keyboard focus stays with the grid, whose key presses the event filter handles.
    DBG_Fest->setFocusPolicy(Qt::NoFocus);
    DBG_Fest->setWordWrap(true);
    DBG_Fest->verticalHeader()->hide();
    DBG_Fest->verticalHeader()->setDefaultSectionSize(DBG_Sockel->verticalHeader()->defaultSectionSize());
    DBG_Fest->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBG_Fest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBG_Fest->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBG_Fest->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DBG_Fest->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    DBG_Fest->setFrameShape(QFrame::NoFrame);
    DBG_Fest->viewport()->installEventFilter(this);
    DBG_Fest->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
    // A model reset or new columns can bring hidden columns back into the overlay, so hiding and
    // widths are applied again after both.
    const auto spalten = [this] {
        for (int c = 0; c < DBG_Fest->model()->columnCount(); ++c) {
            DBG_Fest->setColumnHidden(c, c >= FesteSpalten);
            if (c < FesteSpalten)
                DBG_Fest->setColumnWidth(c, DBG_Sockel->columnWidth(c));
        }
        festeSpaltenAnpassen();
    };
    spalten();
    connect(DBG_Sockel->model(), &QAbstractItemModel::modelReset, this, spalten);
    connect(DBG_Sockel->model(), &QAbstractItemModel::columnsInserted, this, spalten);
    connect(DBG_Sockel->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column < FesteSpalten) {
            DBG_Fest->setColumnWidth(column, width);
            festeSpaltenAnpassen();
        }
    });
    connect(DBG_Sockel->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { DBG_Fest->setRowHeight(row, height); });
    connect(DBG_Sockel->horizontalHeader(), &QHeaderView::geometriesChanged, this, &TFrm_HASockel::festeSpaltenAnpassen);
    connect(DBG_Sockel->verticalHeader(), &QHeaderView::geometriesChanged, this, &TFrm_HASockel::festeSpaltenAnpassen);
    // The two bars drive each other; this ends by itself because setValue sends no signal when the
    // value is unchanged.
    connect(DBG_Sockel->verticalScrollBar(), &QScrollBar::valueChanged, DBG_Fest->verticalScrollBar(), &QScrollBar::setValue);
    connect(DBG_Fest->verticalScrollBar(), &QScrollBar::valueChanged, DBG_Sockel->verticalScrollBar(), &QScrollBar::setValue);
    // Connected after the grid took its model, so this runs after the grid's own reaction to the
    // new current cell, which may have scrolled it.
    connect(DBG_Sockel->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { nichtVerdecken(current); });
    all->addWidget(DBG_Sockel, 1);
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("SOCK-(10) "), [&] { SB_DruckenClick(); }); });
}

TFrm_HASockel::~TFrm_HASockel() = default;

// Lays the overlay exactly over the fixed columns, headers included. With a frame of 1, a row
// header 20 wide and columns of 90 and 210 it starts at x = 21 and is 300 wide. A new height can
// change the overlay's scroll range, so the vertical position is copied again at the end.
void TFrm_HASockel::festeSpaltenAnpassen()
{
    int breite = 0;
    for (int c = 0; c < FesteSpalten && c < DBG_Sockel->model()->columnCount(); ++c)
        if (!DBG_Sockel->isColumnHidden(c))
            breite += DBG_Sockel->columnWidth(c);
    const int rand = DBG_Sockel->frameWidth();
    const int links = rand + (DBG_Sockel->verticalHeader()->isVisible() ? DBG_Sockel->verticalHeader()->width() : 0);
    DBG_Fest->horizontalHeader()->setFixedHeight(DBG_Sockel->horizontalHeader()->height());
    DBG_Fest->setGeometry(links, rand, breite, DBG_Sockel->viewport()->height() + DBG_Sockel->horizontalHeader()->height());
    DBG_Fest->verticalScrollBar()->setValue(DBG_Sockel->verticalScrollBar()->value());
}

void TFrm_HASockel::nichtVerdecken(const QModelIndex& current)
{
    // The noted position is used up by one move, so a later move by keyboard does not bring it
    // back.
    const int seitlich = std::exchange(m_seitlich, -1);
    if (!current.isValid())
        return;
    if (current.column() < FesteSpalten) {
        // The fixed cell is in view where it is; the grid must not jump back to it.
        if (seitlich >= 0)
            DBG_Sockel->horizontalScrollBar()->setValue(seitlich);
        return;
    }
    const QRect cell = DBG_Sockel->visualRect(current);
    // The part of the cell hidden by the overlay. With an overlay 300 wide and a cell starting at
    // 250, 50 pixels are covered; a scroll value of 120 becomes 70 and the cell moves right to
    // 300. From 300 on nothing is hidden and the grid stays put.
    const int verdeckt = DBG_Fest->width() - cell.left();
    if (verdeckt > 0)
        DBG_Sockel->horizontalScrollBar()->setValue(DBG_Sockel->horizontalScrollBar()->value() - verdeckt);
}

void TFrm_HASockel::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Opening and saving the filter state happen once; a second pass would save the state this
    // window set itself.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    runTagged(QStringLiteral("SOCK-(1) "), [&] {
        // The list shows every article: a filter another window set waits until it closes.
        m_warGefiltert = m_table.Filtered();
        m_table.setFiltered(false);
        if (!m_table.Active())
            m_table.Open();
    });
}

void TFrm_HASockel::FormClose()
{
    runTagged(QStringLiteral("SOCK-(2) "), [&] {
        if (m_table.isEditing())
            m_table.Post();
        // The filter setting returns only after the table is closed, so the open list is not
        // filtered once more on its way out.
        m_table.Close();
        m_table.setFiltered(m_warGefiltert);
    });
    TFrm_Standard::FormClose();
}

void TFrm_HASockel::SB_DruckenClick()
{
    if (Drucken)
        Drucken(m_table, QStringLiteral("HAL*.rtm"), QStringLiteral("Sockelbeträge"));
}

void TFrm_HASockel::Suche()
{
    auto* model = static_cast<db::DataSetModel*>(DBG_Sockel->model());
    // Grid columns are not field numbers, so the model translates; a negative result means there
    // is no field to search in.
    const int f = model->fieldIndexOfColumn(DBG_Sockel->currentIndex().column());
    if (f < 0 || !Suchen)
        return;
    const QString field = m_table.fields(f).name();
    const QString answer = Suchen(QStringLiteral("Suchen nach : ") + field);
    if (answer.isEmpty())
        return;
    m_table.Locate(field, answer, db::LocateOption::PartialKey | db::LocateOption::CaseInsensitive);
}

// Stays in the row and wraps past the fixed columns. With seven columns, forward from 6 goes to 2
// and backward from 2 goes to 6.
void TFrm_HASockel::naechsteSpalte(bool vorwaerts)
{
    const QModelIndex current = DBG_Sockel->currentIndex();
    const int last = DBG_Sockel->model()->columnCount() - 1;
    int column = current.column();
    if (vorwaerts)
        column = column >= last ? 2 : column + 1;
    else
        column = column <= 2 ? last : column - 1;
    DBG_Sockel->setCurrentIndex(DBG_Sockel->model()->index(current.row(), column));
}

bool TFrm_HASockel::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed before the overlay is created, so events can arrive while DBG_Fest
    // is still null.
    if (DBG_Fest && event->type() == QEvent::Resize && watched == DBG_Sockel->viewport())
        festeSpaltenAnpassen();
    // Noted before the overlay handles the click, because the change of the current cell can
    // scroll the grid.
    if (DBG_Fest && event->type() == QEvent::MouseButtonPress && watched == DBG_Fest->viewport())
        m_seitlich = DBG_Sockel->horizontalScrollBar()->value();
    if (watched == DBG_Sockel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            naechsteSpalte(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            runTagged(QStringLiteral("SOCK-(12) "), [&] { Suche(); });
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
