/*
 * Shows the line numbers, and optionally a second column, in a narrow read-only grid beside the
 * line grid. It has its own model on the same dataset and copies row height, header height and
 * scroll position from the grid handed to begleiten. Scrolling passes both ways, with
 * m_imAngleichen keeping the two scroll bars from answering each other.
 */
#include "documents/ui/LfdNrGrid.h"

#include "documents/ui/EKZeilenModell.h"

#include <QHeaderView>
#include <QScrollBar>

namespace kh {

LfdNrGrid::LfdNrGrid(kh::db::DataSet& zeilen, QWidget* parent, const QString& nrFeld, const QString& urbelegFeld)
    : DBGrid(parent)
{
    setObjectName(QStringLiteral("DBG_Nr"));
    m_modell = new EKZeilenModell(zeilen, {nrFeld, urbelegFeld}, {QStringLiteral("Nr."), QStringLiteral("Urbeleg")}, this);
    m_modell->editable = [](int) { return false; };
    setModel(m_modell);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The line grid's scroll bar moves both.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    anwenden();
}

LfdNrGrid::~LfdNrGrid() = default;

void LfdNrGrid::begleiten(QTableView* zeilenGrid)
{
    // Without this the previous line grid would go on triggering angleichen after a change of
    // partner.
    if (m_zeilenGrid)
        disconnect(m_zeilenGrid->verticalScrollBar(), nullptr, this, nullptr);
    m_zeilenGrid = zeilenGrid;
    if (!zeilenGrid)
        return;
    connect(zeilenGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { angleichen(); });
    // Added or removed rows can change the range while the value stays the same.
    connect(zeilenGrid->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { angleichen(); });
    // The wheel over the numbers scrolls the lines too.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int wert) {
        // While angleichen sets this bar, its intermediate values must not travel back and move
        // the line grid.
        if (m_zeilenGrid && !m_imAngleichen)
            m_zeilenGrid->verticalScrollBar()->setValue(wert);
    });
    angleichen();
}

void LfdNrGrid::angleichen()
{
    if (!m_zeilenGrid || m_imAngleichen)
        return;
    m_imAngleichen = true;
    // The minimum goes first because it bounds the default size set next.
    verticalHeader()->setMinimumSectionSize(m_zeilenGrid->verticalHeader()->minimumSectionSize());
    verticalHeader()->setDefaultSectionSize(m_zeilenGrid->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setFixedHeight(m_zeilenGrid->horizontalHeader()->height());
    // Both scroll by rows, so the same value shows the same first line.
    verticalScrollBar()->setRange(m_zeilenGrid->verticalScrollBar()->minimum(), m_zeilenGrid->verticalScrollBar()->maximum());
    // Set after the range, since a scroll bar clamps its value to the range it has.
    verticalScrollBar()->setValue(m_zeilenGrid->verticalScrollBar()->value());
    m_imAngleichen = false;
}

void LfdNrGrid::setMitUrbeleg(bool an)
{
    m_mitUrbeleg = an;
    anwenden();
}

void LfdNrGrid::setNurNummer(bool an)
{
    m_nurNummer = an;
    anwenden();
}

void LfdNrGrid::anwenden()
{
    // The second column wins: with both flags on, the grid takes the wide form.
    const bool schmal = m_nurNummer && !m_mitUrbeleg;
    setColumnHidden(1, schmal);
    if (schmal) {
        setFixedWidth(SchmaleBreite);
        setColumnWidth(0, SchmaleBreite);
        setStyleSheet(QStringLiteral("QTableView { background-color: silver; }"));
    } else {
        // Lifts the fixed width of the narrow form, which had set minimum and maximum alike.
        setMinimumWidth(0);
        setMaximumWidth(120);
        setColumnWidth(0, 36);
        setStyleSheet(QString());
    }
    // With both flags off the grid disappears altogether.
    setVisible(m_mitUrbeleg || m_nurNummer);
    angleichen();
}

} // namespace kh
