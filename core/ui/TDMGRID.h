#pragma once
// The grid service shared by all windows: the title-row menu of every data
// grid with saving, loading and deleting the user's column settings of the
// window and the exports to Excel, XML, CSV, HTML and Word files. It always
// works for the window whose grids were bound last.
//
// The program ties the hooks to the central data module (installGridService);
// tests set them directly.

#include "core/ui/GridExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QTableView;
class QWidget;
class TDM_DB;

namespace kh {

// What an export shows while it runs. The program's progress window plugs in
// here: show with the exporter's caption, then "Satz : n" per record (false
// asks the export to stop), hide on every way out.
struct GridExportProgress
{
    std::function<void(const QString& caption)> show;
    std::function<bool(const QString& text)> step;
    std::function<void()> hide;
};

class TDMGRID : public QObject
{
    Q_OBJECT
public:
    explicit TDMGRID(QObject* parent = nullptr);
    ~TDMGRID() override;

    QMenu* GridPopupMenu = nullptr;
    QAction* EinstellungenSpeichern = nullptr;
    QAction* EinstellungenLaden = nullptr;
    QAction* EinstellungenLoeschen = nullptr;
    QAction* ExcelExport = nullptr;
    QAction* XMLExport = nullptr;
    QAction* CSVExport = nullptr;
    QAction* HTMLExport = nullptr;
    QAction* WordExport = nullptr;

    // ---- hooks ---------------------------------------------------------------
    // The logged-in user's own directory (GRIDDEF.INI lives there).
    std::function<QString()> userDirectory;
    // The tenant's export directory, where the save dialog starts.
    std::function<QString()> exportDirectory;
    // The rights check (shows its own message when the right is missing).
    std::function<bool(int right)> checkRight;
    // The save dialog: start directory, filters, the filter selected; the
    // chosen name, nullopt when the dialog was cancelled.
    std::function<std::optional<QString>(const QString& directory, const QStringList& filters, int filter)>
        askFileName;
    GridExportProgress progress;

    // ---- state ---------------------------------------------------------------
    const QString& key() const { return m_key; }
    QTableView* exportGrid() const { return m_exportGrid; }
    QString settingsFile() const;

    // Stores the window name and loads its settings. Errors: "EXP-(1)".
    void InitGrid(const QString& key);
    // Makes grid the one the exports write. Errors: "EXP-(2)".
    void InitExportGrid(QTableView* grid);
    // The base form's binding of a window's grid: title-row menu, export grid,
    // the window's settings.
    void bindGrid(QWidget* form, QTableView* grid);

    // The menu entries. Errors reach the caller with their tags
    // ("EXP-(3)" ... "EXP-(5)", "EXP-(10)").
    void EinstellungenSpeichernClick();
    void EinstellungenLadenClick();
    void EinstellungenLoeschenClick();
    void Export(GridExportFormat format);

    // The save dialog's filters ("Alle Dateien" first) and the one each
    // export preselects (0-based).
    static QStringList exportFilters();
    static int exportFilterIndex(GridExportFormat format);
    static QString exportCaption(GridExportFormat format);
    // Old office extensions become the formats written: ".xls" -> ".xlsx", ".doc" -> ".docx".
    static QString exportFileName(const QString& chosen);

private:
    void showMenu(QTableView* grid, const QPoint& pos);
    QList<QTableView*> boundGrids() const;

    QString m_key;
    QPointer<QTableView> m_exportGrid;
    QList<QPointer<QTableView>> m_grids;   // grids bound under the current key
};

// The one instance of the program (null until created).
extern TDMGRID* DMGRID;

// Creates DMGRID when there is none, ties its hooks to the central data
// module and makes it the base form's grid preparation.
void installGridService(TDM_DB& dm);

} // namespace kh
