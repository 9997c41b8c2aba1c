/*
 * Runs a window over one table: a navigator, bound entry fields and a read-only grid share the
 * table's cursor. The constructor builds the widgets, but the navigator and grid get their data
 * only in FormActivate, after Oeffnen has run. From then on dataset events come back through
 * dataSetEvent, which moves the grid and sets the read-only state of the fields again. FormClose
 * settles a pending change before Schliessen closes the tables, and the next activation opens them
 * again.
 */
#include "masterdata/ui/CodeTableForm.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;

CodeTableForm::CodeTableForm(DataSet& table, QWidget* parent)
    : TFrm_Standard(parent)
    , m_table(table)
{
    Body = new QVBoxLayout(Client);
    Navigator = new DBNavigator(Client, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Insert
                                                             | DBNavigator::Delete | DBNavigator::Post
                                                             | DBNavigator::Cancel));
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    Body->addWidget(Navigator, 0, Qt::AlignLeft);
    Detail = new QWidget(Client);
    Detail->setObjectName(QStringLiteral("Detail"));
    DetailLayout = new QFormLayout(Detail);
    Body->addWidget(Detail);
    Grid = new DBGrid(Client);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tables with many fields above would otherwise leave the grid a single row.
    keepRowsVisible(Grid, 6);
    Body->addWidget(Grid, 1);

    Binder = new DataBinder(table, this);
    GridModel = new kh::db::DataSetModel(table, this);
    GridModel->setReadOnly(true);
    // The grid follows the table's cursor and moves it.
    connect(Grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // While a record is being edited a click does not move the table, so the pending change
        // stays on its row.
        runTagged(QString(), [&] {
            if (m_table.Active() && !m_table.isEditing())
                m_table.moveTo(index.row());
        });
    });
    // EinfuegeFeld is read when the signal arrives, so a derived constructor can set it after this
    // one has run. The state is checked because only a table really in insert state should take
    // the focus, and the number field is unlocked before the focus reaches it.
    connect(Navigator, &DBNavigator::actionDone, this, [this](DBNavigator::Button which) {
        if (which != DBNavigator::Insert || !EinfuegeFeld)
            return;
        runTagged(EinfuegenTag, [this] {
            if (m_table.State() == kh::db::DataSetState::Insert) {
                nummerFreigeben();
                EinfuegeFeld->setFocus();
            }
        });
    });
    // Insert adds a record from anywhere in the window, as the navigator's
    // insert button does (and with its focus rule afterwards).
    auto* einfuegen = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    einfuegen->setContext(Qt::WidgetWithChildrenShortcut);
    connect(einfuegen, &QShortcut::activated, this,
            [this] { runTagged(EinfuegenTag, [this] { Navigator->click(DBNavigator::Insert); }); });
    // After the binder, so that the number field's state is decided last.
    m_table.addListener(this);
}

CodeTableForm::~CodeTableForm()
{
    // The table is only referenced and can outlive the window, so it must not keep this listener.
    stopListening();
}

void CodeTableForm::FormActivate()
{
    TFrm_Standard::FormActivate();
    // An activation that arrives after the window was closed opens nothing.
    if (m_geoeffnet || !isVisible())
        return;
    // Set before the tables open, so an activation arriving during Oeffnen, for instance after a
    // message box, does not open them twice. It also stays set when opening fails; only FormClose
    // clears it.
    m_geoeffnet = true;
    runTagged(OeffnenTag, [this] {
        // The order matters: navigator and grid are attached to tables that are already open, and
        // nummerFreigeben comes after refresh because the binder sets the read-only state too. If
        // Oeffnen throws, none of the later steps run.
        Oeffnen();
        Navigator->setDataSet(&m_table);
        Grid->setModel(GridModel);
        InitFormular(this);
        Binder->refresh();
        nummerFreigeben();
    });
}

void CodeTableForm::FormClose()
{
    TFrm_Standard::FormClose();
    // The question has its own runTagged call, separate from closing, and must come first because
    // closing the table drops the change. Neither answer keeps the window open.
    runTagged(FrageTag, [this] { AenderungenSpeichern(); });
    runTagged(SchliessenTag, [this] {
        // The navigator lets go of the table before Schliessen closes it.
        Navigator->setDataSet(nullptr);
        Schliessen();
    });
    m_geoeffnet = false;
}

void CodeTableForm::AenderungenSpeichern()
{
    if (m_table.Active() && m_table.isEditing() && askYesNo(QStringLiteral("Änderungen speichern ?")))
        m_table.Post();
}

QLineEdit* CodeTableForm::addEdit(const QString& caption, const QString& field, int maxLength, bool readOnly)
{
    auto* edit = new QLineEdit(Detail);
    // The field name doubles as the object name. For look-ups this is more than a label:
    // eventFilter finds the field to empty through it.
    edit->setObjectName(field);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    DetailLayout->addRow(caption, edit);
    Binder->bind(edit, field);
    if (readOnly) {
        // Remembered in a list because the binder decides the read-only state again with every
        // event; nummerFreigeben goes through the list to lock these fields again.
        m_nurLesen << edit;
        edit->setReadOnly(true);
    }
    return edit;
}

QCheckBox* CodeTableForm::addCheck(const QString& caption, const QString& field)
{
    auto* box = new QCheckBox(caption, Detail);
    box->setObjectName(field);
    DetailLayout->addRow(QString(), box);
    Binder->bind(box, field);
    return box;
}

QComboBox* CodeTableForm::addLookup(const QString& caption, const QString& field)
{
    auto* combo = new QComboBox(Detail);
    combo->setObjectName(field);
    DetailLayout->addRow(caption, combo);
    Binder->bind(combo, field);
    m_lookups << combo;
    return combo;
}

void CodeTableForm::fillLookup(QComboBox* combo, DataSet& source, const QString& keyField, const QString& textField,
                               bool keyInText)
{
    // Clearing and filling change the current index, and no slot should take that for a choice.
    // The block lasts to the end of the method, so it also covers the refresh that shows the
    // stored value again.
    const QSignalBlocker block(combo);
    combo->clear();
    if (source.Active()) {
        // The lookup expects fieldNames in capitals. An unknown key field falls back to the first
        // column, an unknown text field gives empty texts.
        const int key = source.fieldNames().indexOf(keyField.toUpper());
        const int text = source.fieldNames().indexOf(textField.toUpper());
        // fetchedRowCount covers only rows already fetched, so without this the list could end
        // early.
        source.fetchAll();
        for (int row = 0; row < source.fetchedRowCount(); ++row) {
            const QVariant k = source.valueAt(row, key < 0 ? 0 : key);
            const QString t = text < 0 ? QString() : source.valueAt(row, text).toString().trimmed();
            // With keyInText a key 3 and the text "Kasten" show as "3 - Kasten"; without it only
            // "Kasten" shows. The item data is the bare key in both cases.
            combo->addItem(keyInText ? kh::db::displayString(k, {}).trimmed() + QStringLiteral(" - ") + t : t, k);
        }
    }
    Binder->refresh();
    nummerFreigeben();
}

void CodeTableForm::setGridColumns(const QList<QPair<QString, QString>>& columns)
{
    QStringList fields;
    for (const auto& [field, title] : columns) {
        fields << field;
        GridModel->setColumnTitle(field, title);
    }
    GridModel->setColumns(fields);
}

// Focus events only change the colour and travel on. Space and Delete on a look-up are consumed,
// so the combo box does not act on them as well.
bool CodeTableForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && isAncestorOf(w)) {
        if (event->type() == QEvent::FocusIn)
            SetEnterColor(w);
        else if (event->type() == QEvent::FocusOut)
            SetExitColor(w);
        else if (event->type() == QEvent::KeyPress) {
            auto* combo = qobject_cast<QComboBox*>(w);
            if (combo && m_lookups.contains(combo)) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Space) {
                    combo->showPopup();
                    return true;
                }
                if (key == Qt::Key_Delete) {
                    runTagged(QString(), [&] {
                        if (!m_table.Active())
                            return;
                        // The field can only be changed in edit or insert state, so a table that
                        // is just browsing is put into edit first. The record is not posted here.
                        if (!m_table.isEditing())
                            m_table.Edit();
                        m_table.FieldByName(combo->objectName()).setNull();
                    });
                    return true;
                }
            }
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void CodeTableForm::dataSetEvent(DataSet&, DataSetEvent event, const kh::db::Field*)
{
    // The binder decides again with every event; these fields overrule it.
    nummerFreigeben();
    // The model comparison fails until FormActivate has attached the grid, so earlier events leave
    // it alone. The current column is kept, or column 0 is taken when the grid has no current
    // cell.
    if (event == DataSetEvent::Scrolled && GridModel && Grid->model() == GridModel && m_table.currentRow() >= 0) {
        const QModelIndex index = GridModel->index(m_table.currentRow(), qMax(0, Grid->currentIndex().column()));
        // Setting the current index does not emit clicked, so this cannot lead back into the click
        // handler.
        if (index.isValid() && Grid->currentIndex().row() != index.row())
            Grid->setCurrentIndex(index);
    }
}

// Has to run after whatever lets the binder set the fields: a refresh, a fill of a look-up or a
// dataset event. The number field opens only in insert state, so the number of an existing record
// cannot be typed over, and the fields in m_nurLesen stay locked in any state.
void CodeTableForm::nummerFreigeben()
{
    if (NummerFeld)
        NummerFeld->setReadOnly(!(m_table.Active() && m_table.State() == kh::db::DataSetState::Insert));
    for (QLineEdit* edit : std::as_const(m_nurLesen))
        edit->setReadOnly(true);
}

} // namespace kh
