/*
 * Keeps column settings per window for data grids and writes a grid's rows to a file. A window
 * hands its grids to bindGrid, which puts the title-row menu on the header, notes the window's
 * object name as the key and loads the settings stored for it. Saving, loading and deleting work
 * on that key; an export writes the grid in m_exportGrid, set by binding or by a right click on a
 * title row. Directories and the rights check come in through hooks that installGridService fills.
 */
#include "core/ui/TDMGRID.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GridSettings.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <stdexcept>

namespace kh {

TDMGRID* DMGRID = nullptr;

namespace {

constexpr int ExportRight = 17;

// The tag is glued on without a separator, so "EXP-(3)" and "no user directory" become "EXP-(3)no
// user directory".
std::runtime_error tagged(const char* tag, const std::exception& e)
{
    return std::runtime_error(std::string(tag) + e.what());
}

// Only exceptions derived from std::exception are caught, and they leave as std::runtime_error
// whatever type they had. Nested calls stack their tags: a missing user directory met in InitGrid
// arrives as "EXP-(1)EXP-(4)no user directory".
template<class F>
void withTag(const char* tag, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        throw tagged(tag, e);
    }
}

// The default for askFileName. nullopt means cancelled, an empty string means accepted without a
// file; Export stays silent on the first and shows a message on the second.
std::optional<QString> fileDialog(const QString& directory, const QStringList& filters, int filter)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    if (filter >= 0 && filter < filters.size())
        dialog.selectNameFilter(filters[filter]);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

TDMGRID::TDMGRID(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DMGRID"));
    if (!DMGRID)
        DMGRID = this;
    // A QMenu takes only a widget as parent and this object is none, so the destructor has to
    // delete the menu.
    GridPopupMenu = new QMenu();
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    auto add = [this](const char* name, const QString& text, auto handler) {
        QAction* action = GridPopupMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [handler] { runTagged(QString(), handler); });
        return action;
    };
    EinstellungenSpeichern = add("Einstellungenspeichern", QStringLiteral("Einstellungen speichern"),
                                 [this] { EinstellungenSpeichernClick(); });
    EinstellungenLaden = add("Einstellungenladen", QStringLiteral("Einstellungen laden"),
                             [this] { EinstellungenLadenClick(); });
    EinstellungenLoeschen = add("Einstellungenloeschen", QStringLiteral("Einstellungen löschen"),
                                [this] { EinstellungenLoeschenClick(); });
    GridPopupMenu->addSeparator();
    ExcelExport = add("ExcelExport", QStringLiteral("Excel-Export"), [this] { Export(GridExportFormat::Excel); });
    XMLExport = add("XMLExport", QStringLiteral("XML-Export"), [this] { Export(GridExportFormat::Xml); });
    CSVExport = add("CSVExport", QStringLiteral("CSV-Export"), [this] { Export(GridExportFormat::Csv); });
    HTMLExport = add("HTMLExport", QStringLiteral("HTML-Export"), [this] { Export(GridExportFormat::Html); });
    WordExport = add("WordExport", QStringLiteral("Word-Export"), [this] { Export(GridExportFormat::Word); });
    askFileName = fileDialog;
}

TDMGRID::~TDMGRID()
{
    delete GridPopupMenu;
    if (DMGRID == this)
        DMGRID = nullptr;
}

QString TDMGRID::settingsFile() const
{
    const QString dir = userDirectory ? userDirectory() : QString();
    if (dir.isEmpty())
        throw std::runtime_error("no user directory");
    return resolvePathNoCase(dir, GridSettingsFileName);
}

QList<QTableView*> TDMGRID::boundGrids() const
{
    QList<QTableView*> grids;
    // A QPointer turns null when its grid is destroyed, so dead grids drop out here while their
    // entries stay in m_grids until the key changes.
    for (const QPointer<QTableView>& g : m_grids)
        if (g)
            grids << g.data();
    return grids;
}

void TDMGRID::InitGrid(const QString& key)
{
    withTag("EXP-(1)", [&] {
        if (key != m_key)
            m_grids.clear();
        m_key = key;
        EinstellungenLadenClick();
    });
}

void TDMGRID::InitExportGrid(QTableView* grid)
{
    withTag("EXP-(2)", [&] { m_exportGrid = grid; });
}

void TDMGRID::bindGrid(QWidget* form, QTableView* grid)
{
    if (!form || !grid)
        return;
    // The same check as in InitGrid has to run here, before the grid is added. With the key
    // already stored, InitGrid below finds no change and keeps the list; otherwise it would clear
    // the grid just added.
    if (form->objectName() != m_key)
        m_grids.clear();
    m_key = form->objectName();
    if (!m_grids.contains(grid))
        m_grids << grid;
    rememberGridDesign(*grid);
    QHeaderView* header = grid->horizontalHeader();
    // Marks the header so that binding the same grid again does not connect a second handler for
    // one click.
    if (!header->property("kh_gridMenu").toBool()) {
        header->setProperty("kh_gridMenu", true);
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        QPointer<QTableView> target(grid);
        connect(header, &QHeaderView::customContextMenuRequested, this, [this, target](const QPoint& pos) {
            if (target)
                showMenu(target, pos);
        });
    }
    InitExportGrid(grid);
    InitGrid(m_key);
}

void TDMGRID::showMenu(QTableView* grid, const QPoint& pos)
{
    // The menu acts on the grid whose title row was clicked.
    m_exportGrid = grid;
    // popup returns at once and the chosen entry runs later, which is why the grid has to be kept
    // in the member.
    GridPopupMenu->popup(grid->horizontalHeader()->mapToGlobal(pos));
}

void TDMGRID::EinstellungenSpeichernClick()
{
    withTag("EXP-(3)", [&] { saveGridSettings(settingsFile(), m_key, boundGrids()); });
}

void TDMGRID::EinstellungenLadenClick()
{
    withTag("EXP-(4)", [&] {
        // Before a window is bound there is nothing to load; returning here also keeps
        // settingsFile from throwing when no user directory is known.
        if (m_key.isEmpty())
            return;
        loadGridSettings(settingsFile(), m_key, boundGrids());
    });
}

void TDMGRID::EinstellungenLoeschenClick()
{
    withTag("EXP-(5)", [&] { eraseGridSettings(settingsFile(), m_key); });
}

// The positions matter: exportFilterIndex returns indexes into this list, so an entry inserted or
// moved here needs the numbers there changed.
QStringList TDMGRID::exportFilters()
{
    return {
        QStringLiteral("Alle Dateien (*.*)"),
        QStringLiteral("Excel-Dateien (97-2003) (*.xls)"),
        QStringLiteral("XML-Dateien (*.xml)"),
        QStringLiteral("HTML-Dateien (*.html)"),
        QStringLiteral("CSV-Dateien (*.csv)"),
        QStringLiteral("Word-Dateien (*.doc)"),
        QStringLiteral("Excel (*.xlsx )"),
        QStringLiteral("Word (*.docx)"),
    };
}

int TDMGRID::exportFilterIndex(GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Excel: return 6;   // no 97-2003 binaries: the xlsx filter
    case GridExportFormat::Xml: return 2;
    case GridExportFormat::Html: return 3;
    case GridExportFormat::Csv: return 4;
    case GridExportFormat::Word: return 7;    // the docx filter
    }
    return 0;
}

QString TDMGRID::exportCaption(GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Excel: return QStringLiteral("Exporting to MS Excel...");
    case GridExportFormat::Xml: return QStringLiteral("Exporting to XML...");
    case GridExportFormat::Csv: return QStringLiteral("Exporting to CSV/Text...");
    case GridExportFormat::Html: return QStringLiteral("Exporting to HTML...");
    case GridExportFormat::Word: return QStringLiteral("Exporting to MS Word...");
    }
    return {};
}

QString TDMGRID::exportFileName(const QString& chosen)
{
    // "Liste.xls" becomes "Liste.xlsx", while "Liste.xlsx" does not end in ".xls" and stays as it
    // is. The letter is only appended, so "LISTE.DOC" becomes "LISTE.DOCx".
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
        || chosen.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
    return chosen;
}

void TDMGRID::Export(GridExportFormat format)
{
    // An unset rights hook counts as a refusal.
    const bool allowed = checkRight ? checkRight(ExportRight) : false;
    if (!allowed)
        return;
    const QString directory = exportDirectory ? exportDirectory() : QString();
    if (!m_exportGrid || !m_exportGrid->model()) {
        showInformation(QStringLiteral("DBgrid nicht zugewiesen"));
        return;
    }
    const std::optional<QString> chosen =
        askFileName ? askFileName(directory, exportFilters(), exportFilterIndex(format)) : std::nullopt;
    if (!chosen)
        return;
    if (chosen->trimmed().isEmpty()) {
        showInformation(QStringLiteral("Filename fehlt"));
        return;
    }
    const QString fileName = exportFileName(*chosen);
    QTableView* grid = m_exportGrid;
    if (progress.show)
        progress.show(exportCaption(format));
    try {
        withTag("EXP-(10)", [&] {
            // Without a step hook the export is told to go on at each record.
            const GridExportStep step = [this](int record) {
                return progress.step ? progress.step(QStringLiteral("Satz : %1").arg(record)) : true;
            };
            exportGridRows(*grid->model(), shownColumns(*grid), format, fileName, step);
        });
    } catch (...) {
        if (progress.hide)
            progress.hide();
        throw;
    }
    if (progress.hide)
        progress.hide();
}

void installGridService(TDM_DB& dm)
{
    // The constructor sets DMGRID, so the pointer can be used right after; qApp as parent ends its
    // life with the application.
    if (!DMGRID)
        new TDMGRID(qApp);
    TDMGRID& grid = *DMGRID;
    // The hooks hold dm by reference and read it at each call, so they follow a change of user or
    // tenant, and dm must outlive them.
    grid.userDirectory = [&dm] { return dm.Benutzer.directory; };
    grid.exportDirectory = [&dm] { return dm.ExportVerzeichnis; };
    grid.checkRight = [&dm](int right) { return dm.CheckUserRecht(right); };
    uiServices().prepareGrid = [](QWidget* form, DBGrid* view) {
        // Before the login there is no user directory and nothing to bind.
        runIgnoringErrors([&] {
            if (DMGRID && DMGRID->userDirectory && !DMGRID->userDirectory().isEmpty())
                DMGRID->bindGrid(form, view);
        });
    };
}

} // namespace kh
