/*
 * Lists SQL scripts of a directory, asks for their parameters, runs them and hands the result to a
 * print dialog. FLB_SQLClick loads a script and sets the statement, the parameter names and the
 * grid rows together; Abfragestarten runs exactly this state, and BB_DruckenClick prints after a
 * successful run. Rows go to the in-memory table QAusw, which is closed when a script is loaded,
 * before a run and with the window. After editing, only description and report name are read
 * again, so changed SQL runs once the script has been clicked again.
 */
#include "stock/lists/ui/TFrm_IndAusw.h"

#include "core/app/Prompts.h"
#include "core/app/StatementRunner.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kh {

// Takes over the runner, which must not be null once a query is started. The callbacks are
// assigned after construction, so nothing here may use them.
TFrm_IndAusw::TFrm_IndAusw(std::unique_ptr<StatementRunner> runner, QWidget* parent)
    : TFrm_Standard(parent)
    , m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("Frm_IndAusw"));
    setWindowTitle(QStringLiteral("Individuelle Auswertungen"));
    QAusw.setName(QStringLiteral("QAusw"));
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_SQL = new QPushButton(QStringLiteral("SQL-Script bearbeiten"), Client);
    SB_Ergebnis = new QPushButton(QStringLiteral("Ergebnisdaten "), Client);
    BB_Bildschirm = new QPushButton(QStringLiteral("Auswertung &starten"), Client);
    BB_Bildschirm->setToolTip(QStringLiteral("Startet die Datenaufbereitung auf den Bildschirm"));
    for (QPushButton* b : {SB_SQL, SB_Ergebnis, BB_Bildschirm})
        top->addWidget(b);
    top->addStretch();
    all->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Beschreibung"), Client));
    MM_INFO = new QPlainTextEdit(Client);
    MM_INFO->setReadOnly(true);
    left->addWidget(MM_INFO);
    ST_REPORT = new QLabel(QStringLiteral("REPORT :"), Client);
    left->addWidget(ST_REPORT);
    FLB_SQL = new QListWidget(Client);
    FLB_SQL->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(FLB_SQL, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("SQL-Parameter"), Client));
    // Column 0 holds the parameter name and column 1 its value; rows appear only when a script is
    // loaded.
    SG_Params = new QTableWidget(0, 2, Client);
    SG_Params->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Wert")});
    SG_Params->setToolTip(QStringLiteral("Geben Sie hier die Paramter für das Script ein "));
    SG_Params->setColumnWidth(0, 100);
    SG_Params->setColumnWidth(1, 80);
    SG_Params->verticalHeader()->setDefaultSectionSize(18);
    SG_Params->verticalHeader()->hide();
    letFocusLeaveByKey(SG_Params);
    right->addWidget(SG_Params, 1);
    LB_Datensatz = new QLabel(Client);
    right->addWidget(LB_Datensatz);
    body->addLayout(right, 1);
    all->addLayout(body, 1);

    // Needed beside currentRowChanged, which stays silent when the current row is clicked again;
    // that click is how an edited script is read anew.
    connect(FLB_SQL, &QListWidget::itemClicked, this, [this] { runTagged(QStringLiteral("SQL-(29) "), [&] { FLB_SQLClick(); }); });
    // Covers selection by keyboard. Row -1 means there is no current entry and is passed over.
    connect(FLB_SQL, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) runTagged(QStringLiteral("SQL-(29) "), [&] { FLB_SQLClick(); });
    });
    connect(FLB_SQL, &QListWidget::itemDoubleClicked, this, [this] { runTagged(QStringLiteral("SQL-(28) "), [&] { SB_SQLClick(); }); });
    connect(FLB_SQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* open = menu.addAction(QStringLiteral("öffnen"));
        QAction* del = menu.addAction(QStringLiteral("löschen"));
        // Waits until the menu is closed and gives null when it is dismissed, so neither branch
        // runs then. The position counts from the viewport and not from the outer frame of the
        // list.
        QAction* chosen = menu.exec(FLB_SQL->viewport()->mapToGlobal(at));
        if (chosen == open)
            runTagged(QStringLiteral("SQL-(28) "), [&] { SB_SQLClick(); });
        else if (chosen == del)
            runTagged(QStringLiteral("SQL-(30) "), [&] { LoeschenClick(); });
    });
    connect(SB_SQL, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("SQL-(28) "), [&] { SB_SQLClick(); }); });
    connect(SB_Ergebnis, &QPushButton::clicked, this, [this] { SB_ErgebnisClick(); });
    connect(BB_Bildschirm, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("IAW-(8) "), [&] { BB_DruckenClick(); }); });
}

TFrm_IndAusw::~TFrm_IndAusw() = default;

void TFrm_IndAusw::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // The first activation is early enough for the list, since SqlVerzeichnis can only be set once
    // the window exists.
    m_activated = true;
    runTagged(QStringLiteral("IAW-(2) "), [&] { refreshList(); });
}

void TFrm_IndAusw::FormClose()
{
    runTagged(QStringLiteral("IAW-(4) "), [&] { QAusw.Close(); });
    TFrm_Standard::FormClose();
}

void TFrm_IndAusw::refreshList()
{
    // Clearing and refilling can change the current row, and a signal for that would load a script
    // in the middle of the rebuild.
    const QSignalBlocker block(FLB_SQL);
    FLB_SQL->clear();
    if (SqlVerzeichnis)
        FLB_SQL->addItems(scriptFiles(SqlVerzeichnis()));
}

// Empty when nothing is selected or no directory is known; callers take this as having no script.
QString TFrm_IndAusw::selectedPath() const
{
    const QListWidgetItem* item = FLB_SQL->currentItem();
    if (!item || !SqlVerzeichnis)
        return {};
    return QDir(SqlVerzeichnis()).filePath(item->text());
}

void TFrm_IndAusw::showScript(const SqlScript& script)
{
    MM_INFO->setPlainText(script.beschreibung.join(u'\n'));
    ST_REPORT->setText(reportLabel(script));
}

// Result, statement and parameters of the previous script go first, so none of them can be run or
// shown under the new selection if loading stops early.
void TFrm_IndAusw::FLB_SQLClick()
{
    QAusw.Close();
    m_statement.clear();
    m_params.clear();
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    m_script = ParseSQLScript(path);
    showScript(m_script);
    m_statement = m_script.sql.join(u'\n');
    runTagged(QStringLiteral("IAW-(0) "), [&] {
        // Row r of the grid belongs to m_params[r]; parameterTexts() and the run rely on this
        // order. Two parameters give two rows, each with a fixed name and a blank value.
        m_params = ParameterLesen(m_statement);
        SG_Params->setRowCount(int(m_params.size()));
        for (int r = 0; r < m_params.size(); ++r) {
            auto* name = new QTableWidgetItem(m_params[r]);
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            SG_Params->setItem(r, 0, name);
            SG_Params->setItem(r, 1, new QTableWidgetItem(QString()));
        }
    });
    LB_Datensatz->clear();
}

void TFrm_IndAusw::SB_SQLClick()
{
    if (!Editor || !SqlVerzeichnis)
        return;
    QString path = selectedPath();
    // Without a selected script the editor starts empty under a new file name, and the list is
    // rebuilt afterwards to take in the new file.
    if (FLB_SQL->count() == 0 || path.isEmpty()) {
        QString ignored;
        Editor({}, QDir(SqlVerzeichnis()).filePath(newScriptName()), ignored);
        refreshList();
        return;
    }
    const QStringList lines = ladeTextdatei(path).split(u'\n');
    // The text handed back by the editor is not used; what counts is the file, which is read again
    // below.
    QString result;
    Editor(lines, path, result);
    // description and report name as saved; the statement stays until the file is clicked again
    const SqlScript saved = ParseSQLScript(path);
    m_script.beschreibung = saved.beschreibung;
    m_script.report = saved.report;
    showScript(m_script);
}

void TFrm_IndAusw::LoeschenClick()
{
    const QListWidgetItem* item = FLB_SQL->currentItem();
    if (!item || !SqlVerzeichnis)
        return;
    if (!deleteScript(SqlVerzeichnis(), item->text()))
        showError(QStringLiteral("Fehler"));
    // Rebuilt after a failed deletion too, so the list shows what the directory holds now.
    refreshList();
}

void TFrm_IndAusw::SB_ErgebnisClick()
{
    if (Daten)
        Daten(QAusw);
}

// Gives one text per row even where a cell has no item, so the positions keep matching the
// parameter names.
QStringList TFrm_IndAusw::parameterTexts() const
{
    QStringList texts;
    for (int r = 0; r < SG_Params->rowCount(); ++r) {
        const QTableWidgetItem* v = SG_Params->item(r, 1);
        texts << (v ? v->text() : QString());
    }
    return texts;
}

// True only if a statement was carried out and runTagged reported success. A declined question or
// password leaves ran false, since the returns inside the lambda leave only the lambda.
bool TFrm_IndAusw::Abfragestarten()
{
    if (!askYesNo(QStringLiteral("Abfrage starten")))
        return false;
    if (Fortschritt) Fortschritt(true);
    bool ran = false;
    const bool ok = runTagged(QStringLiteral("IAW-(12) "), [&] {
        QAusw.Close();
        // Names and texts are joined by position.
        const QVariantMap values = parameterValues(m_params, parameterTexts());
        StatementResult result;
        try {
            // A writing statement comes back with result.writes set and then goes to runWriting,
            // after the password.
            result = m_runner->read(m_statement, values);
        } catch (...) {
            // Hidden before the error is passed on to runTagged, so the progress window is not
            // left standing while it is dealt with.
            if (Fortschritt) Fortschritt(false);
            throw;
        }
        if (result.writes) {
            // a writing statement only after the password, with its log row
            if (Fortschritt) Fortschritt(false);
            if (!Passwort || !Passwort())
                return;
            // Without a Benutzer callback the user name is empty. No rows arrive on this path, so
            // QAusw stays closed.
            m_runner->runWriting(m_statement, values, Benutzer ? Benutzer() : QString());
            ran = true;
            return;
        }
        fillResult(QAusw, result);
        if (Formate) Formate(QAusw);
        LB_Datensatz->setText(QStringLiteral("%1 Datensätze").arg(result.rows.size()));
        ran = true;
    });
    // On the writing path the window has been hidden already, so Fortschritt must bear a second
    // false.
    if (Fortschritt) Fortschritt(false);
    return ok && ran;
}

void TFrm_IndAusw::BB_DruckenClick()
{
    if (!FLB_SQL->currentItem()) {
        showInformation(QStringLiteral("SQL-Script wählen"));
        return;
    }
    if (!Abfragestarten())
        return;
    QVariantList names, values;
    // value(i) below gives an empty text where the grid has fewer rows than there are names, so
    // both lists end up equally long.
    const QStringList texts = parameterTexts();
    for (int i = 0; i < m_params.size(); ++i) {
        names << m_params[i];
        values << texts.value(i);
    }
    if (DruckDialog)
        DruckDialog(QAusw, names, values, reportMask(m_script), QStringLiteral("SQL-") + QStringLiteral("Auswertung"));
}

bool TFrm_IndAusw::FormKeyPress(QKeyEvent* event)
{
    // Enter in the parameter grid: next column, then the next row, from the last back to the first
    if (SG_Params->hasFocus() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SG_Params->rowCount() > 0) {
        int row = SG_Params->currentRow(), col = SG_Params->currentColumn();
        // With three rows, Enter leads from a name to its value, from the value in row 0 to that
        // in row 1, and from row 2 back to row 0.
        if (col < 1) {
            col = 1;
        } else {
            col = 1;
            row = row + 1 >= SG_Params->rowCount() ? 0 : row + 1;
        }
        // Without a current cell the row is -1 and becomes 0, so the first Enter lands on the
        // first value.
        SG_Params->setCurrentCell(std::max(0, row), col);
        return true;
    }
    return TFrm_Standard::FormKeyPress(event);
}

} // namespace kh
