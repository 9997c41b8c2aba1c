/*
 * Builds the report generator's windows and joins them to the report tree, the table dictionary
 * and the report engine. Activating the main dialog opens the database and creates the tree and
 * the statement runner; the explorer and the designer borrow both by reference. The explorer can
 * therefore open only after a successful activation, and closing releases both objects before the
 * database. Modal windows, name prompts and output go through the functions in ExplorerHooks,
 * which are checked before use because they may be empty. Tree errors end up in a status label,
 * while database steps of the main dialog run under kh::runTagged with their own tag.
 */
#include "office/khexplorer/ui/TmyEndUserSolution.h"

#include "office/common/start/OfficeStart.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/StatementRunner.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/ReadingConnection.h"
#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/TemplateXml.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kh::khexplorer {

// ---- Tfrm_DEMODB -----------------------------------------------------------

Tfrm_DEMODB::Tfrm_DEMODB(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("DEMO-Datenbank"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("DEMO-Datenbank"), this));
    auto* h = new QHBoxLayout();
    FE_Datenbank = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    // A cancelled file dialog returns an empty string, so a path already typed stays in the field.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("KISTENHOF-Datenbank (KISTENHOF.ADD)"));
        if (!f.isEmpty())
            FE_Datenbank->setText(f);
    });
    h->addWidget(FE_Datenbank);
    h->addWidget(browse);
    v->addLayout(h);
    auto* group = new QGroupBox(QStringLiteral("Server-Typ"), this);
    auto* gl = new QVBoxLayout(group);
    RB_Lokal = new QRadioButton(QStringLiteral("lokal"), group);
    RB_Remote = new QRadioButton(QStringLiteral("remote"), group);
    RB_Lokal->setChecked(true);
    gl->addWidget(RB_Lokal);
    gl->addWidget(RB_Remote);
    v->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    // With ActionRole the button box does not accept the dialog by itself; the click goes to
    // OKClick(), which decides whether it closes.
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &Tfrm_DEMODB::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

void Tfrm_DEMODB::OKClick()
{
    // "remote": a server's connection string, which must open.
    if (!demoDatabaseExists(FE_Datenbank->text().trimmed(), RB_Remote->isChecked())) {
        kh::showInformation(QStringLiteral("Datenbank nicht vorhanden"));
        return;
    }
    accept();
}

// Both output values are written only after acceptance, so a cancelled dialog leaves the caller's
// variables untouched.
bool ShowDemoDB(QString& path, bool& remote)
{
    Tfrm_DEMODB dialog(kh::applicationMainWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // OKClick() checked the trimmed text but did not write it back, so it is trimmed again here to
    // return the same string that was checked.
    path = dialog.FE_Datenbank->text().trimmed();
    remote = dialog.RB_Remote->isChecked();
    return true;
}

// ---- ReportDesigner --------------------------------------------------------

ReportDesigner::ReportDesigner(ReportTree& tree, ReportRow row, QList<QPair<QString, QStringList>> dictionary, QWidget* parent)
    : QDialog(parent), m_tree(tree), m_row(std::move(row))
{
    // The row parameter has already been moved from, so the constructor must read m_row from here
    // on.
    setWindowTitle(QStringLiteral("Designer - ") + m_row.name);
    auto* v = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    ED_Template = new QPlainTextEdit(QString::fromUtf8(m_row.templateXml), tabs);
    tabs->addTab(ED_Template, QStringLiteral("Vorlage"));
    auto* data = new QWidget(tabs);
    auto* dl = new QHBoxLayout(data);
    LB_Dictionary = new QListWidget(data);
    // Each table is listed alone and then once per field: a table "Kunden" with a field "Ort"
    // gives the entries "Kunden" and "Kunden.Ort".
    for (const auto& [table, fields] : dictionary) {
        LB_Dictionary->addItem(table);
        for (const QString& f : fields)
            LB_Dictionary->addItem(table + QLatin1Char('.') + f);
    }
    // Text taken from the list lands at this editor's cursor, replaces a selection there, and ends
    // with a blank so that the next name stays separate.
    ED_SQL = new QPlainTextEdit(m_row.statement, data);
    // A double click puts the table or field into the statement.
    connect(LB_Dictionary, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ED_SQL->insertPlainText(item->text() + QLatin1Char(' ')); });
    dl->addWidget(LB_Dictionary);
    dl->addWidget(ED_SQL, 1);
    tabs->addTab(data, QStringLiteral("Daten"));
    v->addWidget(tabs, 1);
    LB_Status = new QLabel(this);
    v->addWidget(LB_Status);
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("Speichern"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, &ReportDesigner::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    resize(800, 600);
}

// Hands the current text of both editors to the tree, the template encoded as UTF-8 to match the
// decoding in the constructor. The dialog stays open either way, and only a TreeError is turned
// into false; other exceptions leave the method.
bool ReportDesigner::save()
{
    try {
        m_tree.save(m_row, ED_Template->toPlainText().toUtf8(), ED_SQL->toPlainText());
        LB_Status->setText(QStringLiteral("gespeichert"));
        return true;
    } catch (const TreeError& e) {
        LB_Status->setText(e.message());
        return false;
    }
}

// ---- ExplorerWindow --------------------------------------------------------

ExplorerWindow::ExplorerWindow(TmyEndUserSolution& owner, QWidget* parent) : QDialog(parent), m_owner(owner)
{
    setWindowTitle(QStringLiteral("Berichtsgenerator"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout();
    TV_Folders = new QTreeWidget(this);
    TV_Folders->setHeaderLabel(QStringLiteral("Ordner"));
    LB_Reports = new QListWidget(this);
    h->addWidget(TV_Folders);
    h->addWidget(LB_Reports, 1);
    v->addLayout(h, 1);
    auto* buttons = new QHBoxLayout();
    // Each row pairs a caption with the method its button calls, and the order here is the order
    // on screen. A further action needs one more row and a method without parameters.
    const QList<QPair<QString, void (ExplorerWindow::*)()>> actions = {
        {QStringLiteral("Neuer Ordner"), &ExplorerWindow::newFolder},
        {QStringLiteral("Ordner umbenennen"), &ExplorerWindow::renameFolder},
        {QStringLiteral("Ordner löschen"), &ExplorerWindow::deleteFolder},
        {QStringLiteral("Neuer Bericht"), &ExplorerWindow::newReport},
        {QStringLiteral("Umbenennen"), &ExplorerWindow::renameReport},
        {QStringLiteral("Löschen"), &ExplorerWindow::deleteReport},
        {QStringLiteral("Entwerfen"), &ExplorerWindow::design},
        {QStringLiteral("Vorschau"), &ExplorerWindow::preview},
        {QStringLiteral("Drucken"), &ExplorerWindow::print}};
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.first, this);
        connect(b, &QPushButton::clicked, this, a.second);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    LB_Status = new QLabel(this);
    v->addWidget(LB_Status);
    connect(TV_Folders, &QTreeWidget::currentItemChanged, this, [this] { showReports(); });
    // This already reads the owner's tree, so the owner must have created it before this window is
    // constructed; ExplorerOeffnen() checks that.
    refresh();
    resize(900, 560);
}

// Rebuilds the folder tree in two passes. The first creates an item for each folder, so the second
// can attach a child listed before its parent: with rows (id 5, parent 9) and (id 9, parent 0),
// folder 5 still ends up under folder 9.
void ExplorerWindow::refresh()
{
    // The id must be read before clear(), which deletes the items and the current one with them.
    const qint64 keep = currentFolder();
    TV_Folders->clear();
    QHash<qint64, QTreeWidgetItem*> items;
    const QList<FolderRow> folders = m_owner.tree().folders();
    for (const FolderRow& f : folders) {
        auto* item = new QTreeWidgetItem(QStringList{f.name});
        item->setData(0, Qt::UserRole, f.id);
        items.insert(f.id, item);
    }
    for (const FolderRow& f : folders) {
        QTreeWidgetItem* parent = items.value(f.parent);
        // A folder whose parent is not in the list, or which names itself as parent, is placed at
        // the top level.
        if (parent && f.parent != f.id)
            parent->addChild(items.value(f.id));
        else
            TV_Folders->addTopLevelItem(items.value(f.id));
    }
    TV_Folders->expandAll();
    // The lookup gives a null pointer when the kept folder no longer exists or nothing was
    // selected; no selection is restored then.
    if (QTreeWidgetItem* again = items.value(keep))
        TV_Folders->setCurrentItem(again);
    // Needed for the case without a restored selection, where setCurrentItem() is not called to
    // trigger the update. After a restore it may fill the list a second time, which changes
    // nothing because showReports() clears it first.
    showReports();
}

// Returns 0 when no folder is selected, and the callers test for that value.
qint64 ExplorerWindow::currentFolder() const
{
    const QTreeWidgetItem* item = TV_Folders->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

qint64 ExplorerWindow::currentReport() const
{
    const QListWidgetItem* item = LB_Reports->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Clearing comes before the check, so without a selected folder the list ends up empty instead of
// showing the previous folder's reports.
void ExplorerWindow::showReports()
{
    LB_Reports->clear();
    if (!currentFolder())
        return;
    for (const ReportRow& r : m_owner.tree().reports(currentFolder())) {
        // Passing the list as parent already inserts the item. The id stored next is what
        // currentReport() reads back.
        auto* item = new QListWidgetItem(r.name, LB_Reports);
        item->setData(Qt::UserRole, r.id);
    }
}

// Carries out one change to the tree and reports whether it went through. Callers reload only on
// true, so a refused change leaves the lists and the selection as they were. Success also clears
// an older message from the status line.
bool ExplorerWindow::run(const std::function<void()>& f)
{
    try {
        f();
        LB_Status->clear();
        return true;
    } catch (const TreeError& e) {
        LB_Status->setText(e.message());
        kh::showInformation(e.message());
    }
    return false;
}

namespace {

// A missing hook and a cancelled prompt both give an empty string, which the callers take as
// "change nothing".
QString ask(TmyEndUserSolution& owner, const QString& title, const QString& current)
{
    return owner.hooks().askName ? owner.hooks().askName(title, current) : QString();
}

} // namespace

// Unlike the other folder actions this one also works without a selection; 0 is then passed as the
// folder.
void ExplorerWindow::newFolder()
{
    const QString name = ask(m_owner, QStringLiteral("Neuer Ordner"), QString());
    if (!name.isEmpty() && run([&] { m_owner.tree().addFolder(currentFolder(), name); }))
        refresh();
}

void ExplorerWindow::renameFolder()
{
    if (!currentFolder())
        return;
    // currentItem() can be dereferenced here because a nonzero currentFolder() implies a current
    // item.
    const QString name = ask(m_owner, QStringLiteral("Ordner umbenennen"), TV_Folders->currentItem()->text(0));
    if (!name.isEmpty() && run([&] { m_owner.tree().renameFolder(currentFolder(), name); }))
        refresh();
}

// After a deletion refresh() still remembers the deleted id, does not find it, and so restores no
// selection.
void ExplorerWindow::deleteFolder()
{
    if (currentFolder() && run([&] { m_owner.tree().deleteFolder(currentFolder()); }))
        refresh();
}

void ExplorerWindow::newReport()
{
    if (!currentFolder())
        return;
    const QString name = ask(m_owner, QStringLiteral("Neuer Bericht"), QString());
    // The folders have not changed, so reloading the reports is enough and the folder selection
    // stays.
    if (!name.isEmpty() && run([&] { m_owner.tree().addReport(currentFolder(), name); }))
        showReports();
}

void ExplorerWindow::renameReport()
{
    if (!currentReport())
        return;
    const QString name = ask(m_owner, QStringLiteral("Bericht umbenennen"), LB_Reports->currentItem()->text());
    if (!name.isEmpty() && run([&] { m_owner.tree().renameReport(currentReport(), name); }))
        showReports();
}

void ExplorerWindow::deleteReport()
{
    // The order of the conditions matters: without a selected report no question appears, and only
    // a yes reaches the deletion.
    if (currentReport() && kh::askYesNo(QStringLiteral("Bericht löschen ?"))
        && run([&] { m_owner.tree().deleteReport(currentReport()); }))
        showReports();
}

void ExplorerWindow::design()
{
    // The report is loaded anew by its id, so the designer starts from the stored template and
    // statement and not from the list entry.
    const auto row = currentReport() ? m_owner.tree().load(currentReport()) : std::nullopt;
    if (!row)
        return;
    ReportDesigner designer(m_owner.tree(), *row, m_owner.dictionary(), this);
    if (m_owner.hooks().showDesigner)
        m_owner.hooks().showDesigner(designer);
}

// Fills the report with its template and two data pipelines: the rows of the report's own
// statement and the rows of PARAMETER. Returns true only when everything is set; otherwise the
// reason has been shown, except when no report is selected or found, which returns false silently.
bool ExplorerWindow::prepare(kh::report::Report& report)
{
    const auto row = currentReport() ? m_owner.tree().load(currentReport()) : std::nullopt;
    if (!row)
        return false;
    try {
        // Read first, so an error in the template ends the method before any statement runs.
        report.Template = kh::report::readTemplate(row->templateXml);
        auto data = reportData(m_owner.runner(), row->statement);
        auto firma = std::make_shared<kh::report::MemoryDataSource>();
        auto rows = m_owner.dm().DB().select(QStringLiteral("SELECT * FROM PARAMETER"));
        QStringList fields;
        // The statement selects all columns, so names and count come from the result. Names are
        // put in upper case: a column "Ort" becomes the field ORT.
        for (int c = 0; c < rows.columnCount(); ++c)
            fields << rows.columnName(c).toUpper();
        QList<QVariantList> firmaRows;
        while (rows.next()) {
            QVariantList r;
            // The values follow the order of fields, so position c in a row belongs to the name at
            // position c.
            for (int c = 0; c < fields.size(); ++c)
                r << rows.value(c);
            firmaRows << r;
        }
        firma->setData(fields, firmaRows);
        // Both sources are handed over only after both queries have succeeded, so a failure above
        // leaves the pipelines of an earlier report unchanged.
        m_daten.setOwnedSource(data);
        m_firma.setOwnedSource(firma);
        report.Pipelines = kh::report::PipelineSet();
        // The set receives the addresses of members of this window. They outlive the local report
        // in preview() and print().
        report.Pipelines.add(&m_daten);
        report.Pipelines.add(&m_firma);
        // The main pipeline is chosen by name, so it is taken from the pipeline itself to keep the
        // two equal.
        report.MainPipeline = m_daten.userName();
        report.DocumentName = row->name;
        return true;
    } catch (const kh::report::ReportError& e) {
        LB_Status->setText(e.message());
    } catch (const TreeError& e) {
        LB_Status->setText(e.message());
    } catch (const std::exception& e) {
        LB_Status->setText(kh::errorMessage(e));
    }
    // Each handler above puts its text into the status label, so one message box serves all three.
    kh::showInformation(LB_Status->text());
    return false;
}

void ExplorerWindow::preview()
{
    // The report ends with this call, so the hook must be done with it before returning.
    kh::report::Report report;
    if (prepare(report) && m_owner.hooks().preview)
        m_owner.hooks().preview(report);
}

void ExplorerWindow::print()
{
    kh::report::Report report;
    // The report is prepared outside the tagged run, since prepare() shows its own errors; only
    // the output itself carries the tag.
    if (prepare(report) && m_owner.hooks().print)
        kh::runTagged(QStringLiteral("REP-(20) "), [&] { m_owner.hooks().print(report); });
}

// ---- TmyEndUserSolution ----------------------------------------------------

TmyEndUserSolution::TmyEndUserSolution(TDM_DB& dm, QStringList arguments, ExplorerHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("myEndUserSolution"));
    setWindowTitle(QStringLiteral("KISTENHOF2000 (Berichtsgenerator)"));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("DataDictionary"), this);
    auto* gl = new QVBoxLayout(group);
    LB_Dictionary = new QLabel(group);
    gl->addWidget(LB_Dictionary);
    BB_Aktualisieren = new QPushButton(QStringLiteral("Aktualisieren"), group);
    BB_Loeschen = new QPushButton(QStringLiteral("Löschen"), group);
    gl->addWidget(BB_Aktualisieren);
    gl->addWidget(BB_Loeschen);
    v->addWidget(group);
    BB_Explorer = new QPushButton(QStringLiteral("Explorer öffnen"), this);
    BB_Demo = new QPushButton(QStringLiteral("Aus DEMO übernehmen"), this);
    BB_Ende = new QPushButton(QStringLiteral("Programm beenden"), this);
    for (QPushButton* b : {BB_Explorer, BB_Demo, BB_Ende})
        v->addWidget(b);
    LB_Progress = new QLabel(this);
    PB = new QProgressBar(this);
    v->addWidget(LB_Progress);
    v->addWidget(PB);
    SB_Panel = new QLabel(this);
    v->addWidget(SB_Panel);
    connect(BB_Aktualisieren, &QPushButton::clicked, this, &TmyEndUserSolution::Aktualisieren);
    connect(BB_Loeschen, &QPushButton::clicked, this, &TmyEndUserSolution::Loeschen);
    connect(BB_Explorer, &QPushButton::clicked, this, &TmyEndUserSolution::ExplorerOeffnen);
    connect(BB_Demo, &QPushButton::clicked, this, &TmyEndUserSolution::AusDemoUebernehmen);
    connect(BB_Ende, &QPushButton::clicked, this, &QDialog::close);

    kh::runTagged(QStringLiteral("REP-(1)"), [&] {
        // This return leaves only the lambda. m_created then stays false, event() ignores
        // activations, and the caller can ask created().
        if (!m_start.Erstellen())
            return;
        m_dm.DatenVerzeichnisSetzen();
        SB_Panel->setText(m_start.user());
        m_created = true;
    });
}

TmyEndUserSolution::~TmyEndUserSolution()
{
    // Covers destruction without a preceding close event; after one, m_closed turns this call into
    // a no-op.
    FormClose();
}

// The window is returned even if its start failed, so the caller has to test created() before
// showing it.
std::unique_ptr<TmyEndUserSolution> createExplorerWindow(TDM_DB& dm, const QStringList& arguments, ExplorerHooks hooks)
{
    return std::make_unique<TmyEndUserSolution>(dm, arguments, std::move(hooks));
}

bool TmyEndUserSolution::event(QEvent* e)
{
    // Activation comes again whenever the window regains focus, for example after a modal dialog,
    // so FormActivate() must stand being repeated. Before a successful start and after closing it
    // is skipped, so a late event cannot reopen the database.
    if (e->type() == QEvent::WindowActivate && m_created && !m_closed)
        FormActivate();
    return QDialog::event(e);
}

bool TmyEndUserSolution::FormActivate()
{
    // The database is opened only when it is not open already.
    if (!m_dm.DB().isOpen() && !kh::office::openTenantDatabase(m_dm))
        return false;
    // Set even when the database was already open, so FormClose() closes it in both cases.
    m_opened = true;
    return kh::runTagged(QStringLiteral("REP-(2)"), [&] {
        // Created once and kept over later activations, because an open explorer or designer holds
        // a reference to the tree. The time limit is therefore read from the ini file only at this
        // point.
        if (!m_tree) {
            m_tree = std::make_unique<ReportTree>(m_dm.DB());
            m_runner = std::make_unique<kh::StatementRunner>(m_dm.DB());
            m_runner->setTimeLimitSeconds(kh::StatementRunner::timeLimitFrom(kh::IniFile(m_dm.IniDatei)));
        }
        LB_Dictionary->setText(m_dm.DatenVerzeichnis + QStringLiteral("KISTENHOF.ADD"));
        // Runs at each activation, so the table list follows changes made to the dictionary in the
        // meantime.
        loadTables();
    });
}

void TmyEndUserSolution::loadTables()
{
    m_tables = dictionaryTables(m_dm.DB());
    showCount();
}

// The label shows the user name after the start; the count replaces it from the first activation
// on.
void TmyEndUserSolution::showCount()
{
    SB_Panel->setText(QStringLiteral("Tabellen : ") + QString::number(m_tables.size()));
}

// Runs one query per table: the table name finds the fields, while the alias is what the designer
// shows. A table without selectable fields still gets an entry with an empty list.
QList<QPair<QString, QStringList>> TmyEndUserSolution::dictionary()
{
    QList<QPair<QString, QStringList>> out;
    for (const auto& [table, alias] : m_tables) {
        QStringList fields;
        // Sorting is by FIELDNAME although aliases are returned: fields A and B with the aliases
        // "Zahl" and "Art" come out as "Zahl", "Art".
        auto rows = m_dm.DB().select(QStringLiteral("SELECT FIELDALIAS FROM RBFIELD WHERE TABLENAME = ? AND SELECTABLE = 'T' "
                                                    "ORDER BY FIELDNAME"),
                                     {table});
        while (rows.next())
            fields << rows.value(0).toString().trimmed();
        out.append({alias, fields});
    }
    return out;
}

void TmyEndUserSolution::Loeschen()
{
    if (kh::runTagged(QStringLiteral("REP-(8)"), [&] {
            clearDictionary(m_dm.DB());
            // Reached only if clearing the dictionary did not throw, so after a failure the list
            // and the count keep their old state.
            m_tables.clear();
            showCount();
        }))
        kh::showInformation(QStringLiteral("Alle Tabellen entfernt !"));
}

void TmyEndUserSolution::Aktualisieren()
{
    const bool ok = kh::runTagged(QStringLiteral("REP-(14)"), [&] {
        rebuildDictionary(m_dm.DB(), [this](int done, int total) {
            // With a total of 0 the range becomes 1 to 1, with 250 it is 1 to 250; the maximum
            // never falls below the minimum.
            PB->setRange(1, std::max(1, total));
            PB->setValue(done);
        });
    });
    PB->reset();
    // Runs in its own tagged call even after a failed rebuild, so m_tables shows what the
    // dictionary now holds.
    kh::runTagged(QStringLiteral("REP-(14)"), [&] { loadTables(); });
    if (ok)
        kh::showInformation(QStringLiteral("Alle Tabellen hinzugefügt !"));
}

void TmyEndUserSolution::ExplorerOeffnen()
{
    if (m_tables.isEmpty()) {
        kh::showInformation(QStringLiteral("Keine Tabellen in DataDictionary vorhanden !\r\nBitte neu hinzufügen."));
        return;
    }
    // The tree is created by FormActivate(); without it tree() would dereference a null pointer.
    if (!m_tree)
        return;
    // The explorer is a local object, so the hook has to block until the window is closed.
    ExplorerWindow explorer(*this, this);
    if (m_hooks.showExplorer)
        m_hooks.showExplorer(explorer);
}

void TmyEndUserSolution::AusDemoUebernehmen()
{
    // Only an OK button is offered and the answer is not used; the user can still back out in the
    // dialog that follows.
    kh::prompts().show(kh::PromptKind::Warning, QString(),
                       QStringLiteral("Die Reportstruktur aus der DEMO-Mandanten\r\nwird an die bestehende Struktur angehangen."),
                       kh::PromptOk);
    QString path;
    bool remote = false;
    if (!m_hooks.demoDB || !m_hooks.demoDB(path, remote))
        return;
    kh::runTagged(QStringLiteral("REP-(16) "), [&] {
        // The connection belongs to the lambda, so it is destroyed when the copy ends, also after
        // an exception.
        kh::db::ReadingConnection demo;
        demo.open(demoConnection(path, remote));
        copyDemoTree(demo, m_dm.DB(), [this](const QString& s) { LB_Progress->setText(s); });
        // Reached only after a complete copy; otherwise the label keeps the last progress text.
        LB_Progress->setText(QStringLiteral("fertig"));
    });
    PB->reset();
}

void TmyEndUserSolution::FormClose()
{
    if (m_closed)
        return;
    // Set before the work starts, so a second call from the destructor or an activation during
    // closing does nothing.
    m_closed = true;
    kh::runTagged(QStringLiteral("REP-(4)"), [&] {
        // Both objects were built on this database connection, so they go before it is closed.
        m_runner.reset();
        m_tree.reset();
        // A window that was never activated successfully has nothing to close.
        if (m_opened)
            kh::office::closeTenantDatabase(m_dm);
    });
}

void TmyEndUserSolution::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

ExplorerHooks programHooks()
{
    ExplorerHooks h;
    h.demoDB = [](QString& path, bool& remote) { return ShowDemoDB(path, remote); };
    h.showExplorer = [](QDialog& d) {
        // Maximized first, then exec() runs the modal loop and returns only when the explorer is
        // closed, as ExplorerOeffnen() needs.
        d.showMaximized();
        d.exec();
    };
    h.showDesigner = [](QDialog& d) { d.exec(); };
    h.preview = [](kh::report::Report& r) { kh::ZeigeReportAufBildschirm(r); };
    h.print = [](kh::report::Report& r) {
        // The device must be chosen before Print() starts the output.
        r.DeviceType = kh::report::DevicePrinter;
        r.Print();
    };
    h.askName = [](const QString& title, const QString& current) {
        // Cancelling gives an empty string, the same as confirming an empty name; both leave the
        // tree unchanged.
        return QInputDialog::getText(kh::applicationMainWindow(), title, QStringLiteral("Name"), QLineEdit::Normal, current);
    };
    return h;
}

} // namespace kh::khexplorer
