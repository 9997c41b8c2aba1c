/*
 * Shows the rows of a pick list and hands back the key and values of the chosen one. The
 * constructor parses the definition and wires the widgets, but the statement is opened only in
 * showEvent, which calls buildColumns through afterOpen. The grid's current row drives the query's
 * current row, and take reads the pick from the query. Typing in the grid creates a temporary
 * editor in m_editor; runSearch passes its text to the pick list, and cancelSearch is the single
 * place that removes it.
 */
#include "core/ui/Tfrm_Pickliste.h"

#include "core/app/Prompts.h"
#include "core/base/DwFiles.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// A file name wins over script, which is parsed only when fileName is empty. The exception for an
// unreadable file leaves the constructor's initializer list, so no window comes into being.
PickListDefinition definitionOf(const QString& fileName, const QString& script)
{
    if (fileName.isEmpty())
        return parsePickList(script);
    const auto text = readPickListFile(fileName);
    if (!text)
        throw std::runtime_error((fileName + QStringLiteral(" not Found !")).toStdString());
    return parsePickList(*text);
}

bool isEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Decides whether a key opens the search editor. Ctrl, Alt and Meta combinations are left to the
// grid, and keys without printable text, such as the arrows or F1, do not count. Shift is allowed,
// so capitals work.
bool startsTyping(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

Tfrm_Pickliste::Tfrm_Pickliste(kh::db::Connection& db, const QString& fileName, const QString& script,
                               QWidget* parent)
    : QDialog(parent)
    , m_pick(db, definitionOf(fileName, script))
{
    setObjectName(QStringLiteral("frm_Pickliste"));
    resize(554, 473);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    DBNavigator1 = new DBNavigator(Panel1, DBNavigator::Moving);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    bar->addWidget(DBNavigator1);
    bar->addStretch();
    auto makeButton = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A click on the bar leaves the focus where it is. If the search editor is open, pressing
        // OK therefore does not send it a FocusOut first.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    SB_OK = makeButton("SB_OK", QStringLiteral("OK"), QStyle::SP_DialogOkButton);
    SB_Abbruch = makeButton("SB_Abbruch", QStringLiteral("Abbruch"), QStyle::SP_DialogCancelButton);
    SpeedButton3 = makeButton("SpeedButton3", QString(), QStyle::SP_FileDialogInfoView);
    layout->addWidget(Panel1);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new kh::db::DataSetModel(m_pick.query(), this);
    m_model->setReadOnly(true);
    DBGrid1->setModel(m_model);
    DBGrid1->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);
    DBNavigator1->setDataSet(&m_pick.query());

    // The client size the file gives, or the last one given in this run.
    const PickListSize size = pickListSizeFor(m_pick.definition());
    resize(size.width, size.height);

    // Must be set before showEvent opens the query, or the first opening would show the columns
    // without the file's titles and widths.
    m_pick.afterOpen = [this] { buildColumns(); };
    connect(SB_OK, &QToolButton::clicked, this, [this] { runTagged(QString(), [&] { SB_OKClick(); }); });
    connect(SB_Abbruch, &QToolButton::clicked, this, [this] { SB_AbbruchClick(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { runTagged(QString(), [&] { SB_OKClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runTagged(QString(), [&] { sortByColumn(column); }); });
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the former one would be lost.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Leaving the column drops the typed value.
                if (m_editor && current.column() != m_editorColumn)
                    cancelSearch();
                // The grid's row is the query's current row: that one is picked.
                kh::db::Query& query = m_pick.query();
                // The row comparison skips a move when the query already stands there, so a grid
                // change that merely follows the query does not move it again.
                if (current.isValid() && query.Active() && query.currentRow() != current.row())
                    runTagged(QString(), [&] { query.moveTo(current.row()); });
            });
    DBNavigator1->keepGridOnCursor(DBGrid1);
}

// m_pick is a member and dies before QDialog's base destructor deletes the child widgets. The
// navigator is therefore detached from the query here, while both exist. afterOpen captures this
// and is cleared before the query is closed.
Tfrm_Pickliste::~Tfrm_Pickliste()
{
    DBNavigator1->setDataSet(nullptr);
    m_pick.afterOpen = nullptr;
    m_pick.query().Close();
}

void Tfrm_Pickliste::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window can be shown more than once, for example after being hidden; the statement is
    // opened only the first time. The flag is set before opening, so a failed opening is not
    // repeated either.
    if (m_opened)
        return;
    m_opened = true;
    setWindowTitle(m_pick.definition().caption);
    try {
        m_pick.open();
        // An empty list has no cell to select; the current index then stays invalid, and
        // startSearch does nothing.
        if (m_model->rowCount() > 0)
            DBGrid1->setCurrentIndex(m_model->index(0, 0));
        DBGrid1->setFocus();
    } catch (...) {
        // An exception must not travel through Qt's event handling, so it is kept for
        // ShowPickliste to rethrow. The reject is queued because exec has not yet entered its loop
        // while the window is being shown.
        m_openError = std::current_exception();
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    }
}

// Applies the definition's columns to the model. allColumns passes an empty list to setColumns,
// while a definition without columns leaves the model as it is.
void Tfrm_Pickliste::buildColumns()
{
    const PickListDefinition& def = m_pick.definition();
    if (def.allColumns) {
        m_model->setColumns({});
        return;
    }
    if (def.columns.isEmpty())
        return;
    QStringList fields;
    for (const PickListColumn& c : def.columns) {
        fields << c.field;
        m_model->setColumnTitle(c.field, c.title);
    }
    m_model->setColumns(fields);
    // Widths are set after setColumns, when the sections exist. They are matched by field name,
    // ignoring case, since a column's position in the model need not equal its position in the
    // definition.
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString field = fieldOfColumn(column);
        for (const PickListColumn& c : def.columns)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                DBGrid1->horizontalHeader()->resizeSection(column, c.width);
    }
}

// Gives an empty name when the model has no field for the column; sortByColumn relies on that to
// stop.
QString Tfrm_Pickliste::fieldOfColumn(int column) const
{
    const int field = m_model->fieldIndexOfColumn(column);
    return field < 0 ? QString() : m_model->dataSet().fields(field).name();
}

// Puts the selection on the first row of the field's column, so that further typing searches the
// same column. An unknown field or an empty list leaves the selection unchanged.
void Tfrm_Pickliste::selectField(const QString& field)
{
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (fieldOfColumn(column).compare(field, Qt::CaseInsensitive) == 0) {
            if (m_model->rowCount() > 0)
                DBGrid1->setCurrentIndex(m_model->index(0, column));
            return;
        }
    }
}

// Enter in the grid passes true and stores whatever key the row has, even null. OK and a double
// click pass false: with a null key nothing is stored, yet the dialog still closes as accepted. A
// caller must look at key() and not at the dialog result.
void Tfrm_Pickliste::take(bool evenNull)
{
    const QVariant key = m_pick.currentKey();
    if (evenNull || !key.isNull()) {
        m_key = key;
        const QVariantList row = m_pick.currentRow();
        m_row = row.isEmpty() ? QVariant() : QVariant(row);
    }
    accept();
}

void Tfrm_Pickliste::SB_OKClick()
{
    take(false);
}

void Tfrm_Pickliste::SB_AbbruchClick()
{
    m_key = QVariant();
    m_row = QVariant();
    reject();
}

void Tfrm_Pickliste::startSearch(const QString& text)
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return;
    // An editor that is already open is reused and moved to the current cell. It is a child of the
    // viewport because visualRect returns viewport coordinates.
    if (!m_editor) {
        m_editor = new QLineEdit(DBGrid1->viewport());
        m_editor->setObjectName(QStringLiteral("SearchEditor"));
        m_editor->installEventFilter(this);
    }
    m_editorColumn = current.column();
    m_editor->setGeometry(DBGrid1->visualRect(current));
    // The text is the key that opened the editor. setText leaves the cursor at the end, so typing
    // "a" and then "b" gives "ab".
    m_editor->setText(text);
    m_editor->show();
    m_editor->setFocus();
}

void Tfrm_Pickliste::cancelSearch()
{
    if (!m_editor)
        return;
    // m_editor is cleared before the focus moves, so the FocusOut this causes no longer matches in
    // eventFilter and does not lead back here. The editor is deleted later because this can run
    // inside its own key event.
    QLineEdit* editor = m_editor;
    m_editor = nullptr;
    m_editorColumn = -1;
    // The grid takes the focus first: hiding a focused editor would pass the
    // focus on as a tab does, which moves the grid to the next column.
    DBGrid1->setFocus();
    editor->hide();
    editor->deleteLater();
}

void Tfrm_Pickliste::runSearch()
{
    if (!m_editor)
        return;
    // Field and text are read before cancelSearch, which resets the column to -1 and gives up the
    // editor.
    const QString field = fieldOfColumn(m_editorColumn);
    const QString typed = m_editor->text();
    cancelSearch();
    m_pick.search(field, typed);
    selectField(field);
}

void Tfrm_Pickliste::sortByColumn(int column)
{
    cancelSearch();
    const QString field = fieldOfColumn(column);
    if (field.isEmpty())
        return;
    m_pick.sortBy(field);
    selectField(field);
}

bool Tfrm_Pickliste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        // Leaving the editor (to another control or column) drops the value;
        // later, so that a key being handled finishes first.
        QMetaObject::invokeMethod(this, [this] {
            // By the time this runs the editor may be gone or have the focus again, so both are
            // checked anew.
            if (m_editor && !m_editor->hasFocus())
                cancelSearch();
        }, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_editor) {
        if (isEnterKey(key)) {
            runTagged(QString(), [&] { runSearch(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancelSearch();
            return true;
        }
        // Leaving the cell drops the value; left and right move inside the text.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Up
            || key->key() == Qt::Key_Down)
            cancelSearch();
        // The editor still handles the key itself. After cancelSearch it is hidden but not yet
        // deleted, so passing the event on is possible.
        return false;
    }
    if (watched == DBGrid1) {
        if (isEnterKey(key)) {
            runTagged(QString(), [&] { take(true); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            SB_AbbruchClick();
            return true;
        }
        // Returning true keeps the first character from the grid's own keyboard search; it is
        // already the editor's text.
        if (startsTyping(key)) {
            startSearch(key->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowPickliste(kh::db::Connection& db, const QString& script, const QString& fileName, QVariant& key,
                   QVariant& row)
{
    QString path = fileName;
    if (!fileName.isEmpty()) {
        // Tenant files were named on a system that ignores case.
        const QFileInfo info(fileName);
        path = findFileNoCase(info.absolutePath(), info.fileName());
        if (path.isEmpty()) {
            showInformation(fileName + QStringLiteral(" not Found !"));
            return;
        }
    }
    Tfrm_Pickliste window(db, path, script, QApplication::activeWindow());
    // Cleared only after the window was built, so an error reading the file leaves the caller's
    // values as they were. An error opening the statement, in contrast, is rethrown with both
    // already null.
    key = QVariant();
    row = QVariant();
    window.exec();
    if (window.openError())
        std::rethrow_exception(window.openError());
    key = window.key();
    row = window.row();
}

} // namespace kh
