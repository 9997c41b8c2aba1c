/*
 * Builds the window for entering stock batches: a list of batches on the left and a grid over the
 * rows of the opened one. The buttons pass the selected batch to the data module, which creates,
 * opens, posts and deletes it. While a batch is edited, each change of the current cell goes
 * through columnLeft, which runs the rule of the column just left and then holds the cursor, sends
 * it elsewhere or appends a row. setColumns has to run before a batch is opened, because it gives
 * the grid its model.
 */
#include "stock/ui/BatchEntryForm.h"

#include "stock/TDMLAGERST.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace kh {

BatchEntryForm::BatchEntryForm(TDMLAGERST& module, const QString& prefix, const QString& printTitle, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_prefix(prefix)
    , m_printTitle(printTitle)
{
    DesignWidth = 885;
    DesignHeight = 580;
    auto* top = new QHBoxLayout;
    // The click handler outlives this lambda, so it keeps its own copy of the slot pointer and
    // does not refer to the parameter.
    const auto button = [&](QPushButton*& b, const char* text, void (BatchEntryForm::*slot)()) {
        b = new QPushButton(QString::fromUtf8(text), Client);
        connect(b, &QPushButton::clicked, this, [this, slot] { runTagged(QStringLiteral("LBU-(8) "), [&] { (this->*slot)(); }); });
        top->addWidget(b);
    };
    button(SB_Stapel, "Neuer Stapel", &BatchEntryForm::StapelExecute);
    button(SB_Oeffnen, "Stapel öffnen", &BatchEntryForm::actOpenExecute);
    button(SB_Drucken, "Drucken", &BatchEntryForm::DruckenExecute);
    button(SB_Buchen, "Stapel buchen", &BatchEntryForm::BuchenExecute);
    button(SB_Loeschen, "Stapel löschen", &BatchEntryForm::LoeschenExecute);
    top->addStretch();
    auto* body = new QHBoxLayout;
    Side = new QVBoxLayout;
    lb_tables = new QListWidget(Client);
    lb_tables->setObjectName(QStringLiteral("lb_tables"));
    Side->addWidget(lb_tables);
    connect(lb_tables, &QListWidget::itemDoubleClicked, this,
            [this] { runTagged(QStringLiteral("LBU-(10) "), [&] { actOpenExecute(); }); });
    body->addLayout(Side, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Z=Zugang   A=Abgang   <ESC>- Abbruch  <F7>  für Duplizieren"), Client));
    Grid = new DBGrid(Client);
    Grid->setObjectName(QStringLiteral("Grid"));
    right->addWidget(Grid, 3);
    Below = new QVBoxLayout;
    right->addLayout(Below, 1);
    body->addLayout(right, 3);
    auto* all = new QVBoxLayout(Client);
    all->addLayout(top);
    all->addLayout(body);
    m_module.LetzteRichtung = QStringLiteral("A");
}

BatchEntryForm::~BatchEntryForm()
{
    // The application reports focus changes while the base widget destroys
    // the children, after this part of the window is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Has to run exactly once: m_fields grows with each call, and its size tells columnLeft which
// column is the last.
void BatchEntryForm::setColumns(const std::vector<std::pair<QString, QString>>& columns)
{
    m_model = new kh::db::DataSetModel(m_module.stapel(m_prefix), this);
    // What is typed into a stored row is posted with the cell; a post that
    // the row's check refuses, or that fails, is reported under the batch's
    // tag and the cell keeps its stored value.
    m_model->setPostFailureHandler([](const std::exception& error) { reportTaggedError(QStringLiteral("LBU-(24) "), error); });
    QStringList names;
    for (const auto& [field, title] : columns) {
        names << field;
        m_fields << field;
    }
    m_model->setColumns(names);
    for (const auto& [field, title] : columns)
        m_model->setColumnTitle(field, title);
    Grid->setModel(m_model);
    // setModel gives the grid a new selection model, so this connection can only be made after it.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &BatchEntryForm::columnLeft);
    connect(qApp, &QApplication::focusChanged, this, &BatchEntryForm::focusMoved);
}

// Tells whether the cell being left was changed since it was entered: entered with 5 and now
// showing 7 is true, 5 typed over 5 is not. The data set must still stand on that row, because
// Edit and the column's rule work on its current row.
bool BatchEntryForm::typedIntoStoredRow(const QModelIndex& cell, const EnteredCell& entered) const
{
    if (cell.row() != entered.row || cell.column() != entered.column)
        return false;
    const int row = m_model->dataSetRow(cell.row());
    return row >= 0 && m_model->dataSet().currentRow() == row && m_model->data(cell) != entered.value;
}

void BatchEntryForm::columnLeft(const QModelIndex& now, const QModelIndex& before)
{
    if (SB1)
        SB1->setSimpleText(ColHint(now.column()));
    const EnteredCell left = m_entered;
    // The new cell is noted before any of the returns below, so that the next move compares with
    // the value this cell had on entry.
    m_entered = {now.row(), now.column(), now.isValid() ? m_model->data(now) : QVariant()};
    // Moving up or down within a column runs no rule; only a change of column does.
    if (!before.isValid() || now.column() == before.column())
        return;
    kh::db::Table& rows = m_module.stapel(m_prefix);
    if (!rows.Active() || m_module.StapelGebucht(m_prefix))
        return;
    // Cleared before the rule runs, so that a jump from an earlier move is not repeated. A value
    // of 0 or more afterwards is the column to go to in the row just entered.
    m_jump = -1;
    // The grid posts what is typed into a stored row with the cell; the
    // column's rule then runs on that row as on one in edit, and what it
    // computed is posted with it.
    const bool typed = !rows.isEditing() && typedIntoStoredRow(before, left);
    if (typed || rows.isEditing()) {
        bool stay = false;
        runTagged(QStringLiteral("LBU-(24) "), [&] {
            if (typed)
                rows.Edit();
            // When ColExit returns false the cursor goes back to the cell, and a stored row put
            // into edit here is not posted.
            stay = !ColExit(before.column());
            if (typed && !stay)
                rows.Post();
        });
        if (stay) {
            // The grid is still in the middle of changing its current cell. Queued, the way back
            // runs only when that change is finished.
            QMetaObject::invokeMethod(this, [this, before] { Grid->setCurrentIndex(before); }, Qt::QueuedConnection);
            return;
        }
    }
    if (m_jump >= 0) {
        const int row = now.row();
        const int column = m_jump;
        QMetaObject::invokeMethod(this, [this, row, column] { Grid->setCurrentIndex(m_model->index(row, column)); },
                                  Qt::QueuedConnection);
        return;
    }
    // The last column of the last row left: a new row follows.
    if (before.column() == m_fields.size() - 1 && before.row() >= m_model->rowCount() - 1 &&
        !m_model->canFetchMore({})) {
        bool appended = false;
        runIgnoringErrors([&] {
            rows.Append();
            appended = true;
        });
        // A failed Append is passed over silently, and the cursor then stays where the user put
        // it.
        if (appended)
            QMetaObject::invokeMethod(
                this, [this] { Grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0)); },
                Qt::QueuedConnection);
    }
}

// Drops a row still in edit when the focus goes from the grid to another control of the window,
// such as the empty row that actOpenExecute appends. Switching to another application gives no
// target widget and keeps the row.
void BatchEntryForm::focusMoved(QWidget* from, QWidget* to)
{
    // Only a move to another control of this window leaves the grid; cell
    // editors and pop-ups of the grid keep it.
    if (!from || !to || to == Grid || Grid->isAncestorOf(to) || !(from == Grid || Grid->isAncestorOf(from)) ||
        !isAncestorOf(to))
        return;
    runTagged(QStringLiteral("LBU-(26) "), [&] {
        kh::db::Table& rows = m_module.stapel(m_prefix);
        if (rows.Active() && rows.isEditing())
            rows.Cancel();
    });
}

void BatchEntryForm::FormActivate()
{
    TFrm_Standard::FormActivate();
    // A window can be activated many times; the list is read only the first time, so later
    // activations keep the selection.
    if (m_activated)
        return;
    m_activated = true;
    runTagged(QStringLiteral("LBU-(4) "), [&] {
        TabellenLesen();
        lb_tables->setFocus();
    });
}

void BatchEntryForm::FormClose()
{
    runTagged(QStringLiteral("LBU-(6) "), [&] { m_module.DB.closeAllDataSets(); });
    TFrm_Standard::FormClose();
}

void BatchEntryForm::TabellenLesen()
{
    lb_tables->clear();
    lb_tables->addItems(m_module.StapelTabellenLesen(m_prefix));
    // The buttons act on the current item, so a freshly read list gets one at once unless it is
    // empty.
    if (lb_tables->count() > 0)
        lb_tables->setCurrentRow(0);
}

QString BatchEntryForm::selectedBatch() const
{
    return lb_tables->currentItem() ? lb_tables->currentItem()->text() : QString();
}

void BatchEntryForm::StapelExecute()
{
    const QString made = m_module.NeuerStapel(m_prefix);
    if (made.isEmpty())
        return;
    TabellenLesen();
    // Reading the list again has selected its first entry, so the new batch has to be looked up by
    // name.
    const auto found = lb_tables->findItems(made, Qt::MatchExactly);
    if (!found.isEmpty())
        lb_tables->setCurrentItem(found.first());
    lb_tables->setFocus();
}

void BatchEntryForm::actOpenExecute()
{
    const QString name = selectedBatch();
    if (name.isEmpty())
        return;
    setWindowTitle(QStringLiteral("Stapelerfassung - ") + name);
    if (!m_module.StapelOeffnen(m_prefix, name))
        return;
    Grid->setFocus();
    Grid->setCurrentIndex(m_model->index(0, 0));
    // A batch already posted is only shown; it gets no new row.
    if (!m_module.StapelGebucht(m_prefix)) {
        // the new row, at the end, is where typing starts
        m_module.stapel(m_prefix).Append();
        if (m_model->newRecordRow() >= 0)
            Grid->setCurrentIndex(m_model->index(m_model->newRecordRow(), 0));
    }
}

void BatchEntryForm::BuchenExecute()
{
    // The list is read again only when StapelBuchen reports success; otherwise the selection
    // stays.
    if (m_module.StapelBuchen(m_prefix, selectedBatch(), Fortschritt))
        TabellenLesen();
}

void BatchEntryForm::LoeschenExecute()
{
    // Deleting a list item also takes it out of the widget, so the list need not be read again.
    if (m_module.StapelLoeschen(m_prefix, selectedBatch()))
        delete lb_tables->currentItem();
    lb_tables->setFocus();
}

void BatchEntryForm::DruckenExecute()
{
    kh::db::DataSet& t = m_module.stapel(m_prefix);
    if (!t.Active()) {
        showInformation(QStringLiteral("keine Buchungen vorhanden!"));
        return;
    }
    t.CheckBrowseMode();
    // Drucken is an optional callback; while none is set, the button prints nothing.
    if (Drucken)
        Drucken(t, QStringLiteral("STAPEL*.rtm"), m_printTitle);
}

// Returning true ends the handling of a key here, so the list or grid does not act on it as well.
bool BatchEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == lb_tables && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            runTagged(QStringLiteral("LBU-(10) "), [&] { actOpenExecute(); });
            return true;
        }
        // F7 copies a record only from the first column; in the others the key goes on to the base
        // class.
        if (watched == Grid && key->key() == Qt::Key_F7 && Grid->currentIndex().column() == 0) {
            runTagged(QStringLiteral("LBU-(24) "), [&] { m_module.StapelSatzLaden(m_module.stapel(m_prefix)); });
            return true;
        }
        if (watched == Grid && key->key() == Qt::Key_Escape) {
            runTagged(QStringLiteral("LBU-(26) "), [&] {
                if (m_module.stapel(m_prefix).isEditing())
                    m_module.stapel(m_prefix).Cancel();
            });
            // The focus change also reaches focusMoved, which finds nothing left to cancel because
            // the row was given up just before.
            lb_tables->setFocus();
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
