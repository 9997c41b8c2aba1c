#pragma once
// KHEXPORT's window "Daten-Export": the selection page (table, fields,
// criteria and sort grids), the result page (target, format page, result
// grid) and the tool bar that prepares, exports, saves and loads definitions.
// The work is done by the rules (exchange/khexport/rules); the window keeps
// the controls and hands their state over.

#include "core/app/SatelliteStartup.h"
#include "exchange/khexport/rules/ExportAuswahl.h"
#include "exchange/khexport/rules/ExportSchritt.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

class TDM_DB;

namespace kh {
class DBGrid;
class DBNavigator;
namespace db {
class DataSetModel;
class Query;
}
} // namespace kh

namespace kh::khexport {

// What the window asks of the program (the tests replace these).
struct ExportWindowHooks
{
    kh::SatelliteStartup::Login login;
    // File dialogs in the export directory: the chosen file, or nothing.
    std::function<std::optional<QString>(const QString& directory)> saveDefinition;
    std::function<std::optional<QString>(const QString& directory)> openDefinition;
    std::function<std::optional<QString>(const QString& directory)> chooseDirectory;
    // Opens a written file with the desktop's program for it.
    std::function<void(const QString& file)> openDocument;
};

class TFrm_Export : public QWidget
{
    Q_OBJECT
public:
    TFrm_Export(TDM_DB& dm, QStringList arguments, ExportWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_Export() override;

    // False when the program must end (no arguments, unknown tenant).
    bool created() const { return m_created; }
    // The first activation; false when the program must end.
    bool activate();

    QAction *SB_Save = nullptr, *SB_LAden = nullptr, *SB_Export = nullptr, *BB_STart = nullptr, *BB_Export = nullptr;
    QTabWidget* PG1 = nullptr;
    QListWidget* LB_Tables = nullptr;
    QListWidget* CLB_Felder = nullptr;
    QToolButton *BT_AlleMark = nullptr, *BT_MarkLoeschen = nullptr;
    QTableWidget *DG_SELEKT = nullptr, *DG_SORT = nullptr;
    QToolButton *BT_SelektMinus = nullptr, *BT_SortMinus = nullptr;
    QLineEdit* DE_ZielVZ = nullptr;
    QLineEdit* Ed_FileName = nullptr;
    QLabel* LB_DTyp = nullptr;
    QTabWidget* PC1 = nullptr;
    QComboBox *cb_dBaseTyp = nullptr, *cb_Texttyp = nullptr, *cb_ExcelTyp = nullptr, *cb_ExcelAusrichtung = nullptr,
              *cb_Wordtyp = nullptr, *cb_WordAusrichtung = nullptr;
    QButtonGroup* RG_Trenn = nullptr;
    QCheckBox *cb_TextQuoted = nullptr, *cb_textColumn = nullptr, *cb_HTMLColumn = nullptr;
    QLineEdit* ed_HTMLTitel = nullptr;
    QWidget* PN_Grid = nullptr;
    QPlainTextEdit* SQL_Memo = nullptr;
    kh::DBGrid* DBG_Export = nullptr;
    kh::DBNavigator* DBN_Export = nullptr;
    QLabel* LB_Satz = nullptr;
    QProgressBar* PB_Export = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* SP_User = nullptr;

    kh::db::Query& Qy_Quelle() { return *m_quelle; }

    // The handlers of the controls.
    void LB_TablesClick();
    void BB_STartClick();
    void BB_ExportClick();
    void SB_SaveClick();
    void SB_LAdenClick();
    void SB_ExportClick();
    // A field dropped on one of the grids.
    void feldAbgelegt(QTableWidget* grid, const QString& feld);
    void zeileEntfernen(QTableWidget* grid);

    // The choices as the controls hold them.
    ExportAuswahl auswahl() const;
    ExportOptionen optionen() const;
    QString zielPfad() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The status text names what the window system does with the window.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSelectionPage();
    QWidget* buildResultPage();
    void setGrid(QTableWidget* grid, const GridCells& cells);
    GridCells gridCells(const QTableWidget* grid) const;
    void updateButtons();
    void updateExtension();
    void showHint(const QString& text);
    // Enter (back: with Shift) in target; swallowed.
    bool enterKey(QWidget* target, bool back);
    void formClose();

    TDM_DB& m_dm;
    ExportWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<kh::db::Query> m_quelle;
    std::unique_ptr<kh::db::DataSetModel> m_model;
    bool m_built = false, m_created = false, m_activated = false, m_closed = false;
};

// The window as the program makes it.
std::unique_ptr<TFrm_Export> createExportWindow(TDM_DB& dm, const QStringList& arguments, ExportWindowHooks hooks);
// The hooks of the real program (file and directory dialogs, desktop handler).
ExportWindowHooks programHooks();

} // namespace kh::khexport
