#pragma once
// KHEXPLORER's windows: the main dialog (dictionary, demonstration copy,
// opening the explorer), the demonstration-database dialog, and our report
// explorer: the folder tree, a folder's reports, and their designer with its
// template and data pages.

#include "office/khexplorer/rules/ReportDictionary.h"
#include "office/khexplorer/rules/ReportTree.h"

#include "core/app/SatelliteStartup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeWidget;
class TDM_DB;

namespace kh {
class StatementRunner;
namespace report { class Report; }
}

namespace kh::khexplorer {

class Tfrm_DEMODB : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_DEMODB(QWidget* parent = nullptr);
    QLineEdit* FE_Datenbank = nullptr;
    QRadioButton *RB_Lokal = nullptr, *RB_Remote = nullptr;
    // "OK": the database must exist, a local file or a server database that
    // opens ("Datenbank nicht vorhanden" keeps the dialog open).
    void OKClick();
};

// Shows the dialog; true when confirmed with an existing database.
bool ShowDemoDB(QString& path, bool& remote);

struct ExplorerHooks
{
    // The demonstration dialog (ShowDemoDB).
    std::function<bool(QString& path, bool& remote)> demoDB;
    // Our explorer window, modal.
    std::function<void(QDialog& explorer)> showExplorer;
    // Preview and printer output of a report.
    std::function<void(kh::report::Report& report)> preview;
    std::function<void(kh::report::Report& report)> print;
    // Names asked for new folders and reports; empty when cancelled.
    std::function<QString(const QString& title, const QString& current)> askName;
    // The designer, modal; the window saves through its own button.
    std::function<void(QDialog& designer)> showDesigner;
};

class TmyEndUserSolution;

// The designer: the template's XML and its data page (one SELECT; the
// dictionary's tables and selectable fields offered by alias).
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(ReportTree& tree, ReportRow row, QList<QPair<QString, QStringList>> dictionary, QWidget* parent = nullptr);
    QPlainTextEdit *ED_Template = nullptr, *ED_SQL = nullptr;
    QListWidget* LB_Dictionary = nullptr;
    QLabel* LB_Status = nullptr;
    // Stores both; false (the reason in the status line) when refused.
    bool save();
    const ReportRow& row() const { return m_row; }

private:
    ReportTree& m_tree;
    ReportRow m_row;
};

class ExplorerWindow : public QDialog
{
    Q_OBJECT
public:
    ExplorerWindow(TmyEndUserSolution& owner, QWidget* parent = nullptr);
    QTreeWidget* TV_Folders = nullptr;
    QListWidget* LB_Reports = nullptr;
    QLabel* LB_Status = nullptr;

    void refresh();
    qint64 currentFolder() const;
    qint64 currentReport() const;
    void newFolder();
    void renameFolder();
    void deleteFolder();
    void newReport();
    void renameReport();
    void deleteReport();
    void design();
    void preview();
    void print();

private:
    void showReports();
    bool run(const std::function<void()>& f);
    bool prepare(kh::report::Report& report);

    TmyEndUserSolution& m_owner;
    kh::report::Pipeline m_daten{QStringLiteral("BDEPDaten")}, m_firma{QStringLiteral("Firma")};
};

class TmyEndUserSolution : public QDialog
{
    Q_OBJECT
public:
    TmyEndUserSolution(TDM_DB& dm, QStringList arguments, ExplorerHooks hooks, QWidget* parent = nullptr);
    ~TmyEndUserSolution() override;

    bool created() const { return m_created; }
    // Every activation: the database (when closed), the dictionary list.
    bool FormActivate();

    QPushButton *BB_Aktualisieren = nullptr, *BB_Loeschen = nullptr, *BB_Explorer = nullptr, *BB_Demo = nullptr,
                *BB_Ende = nullptr;
    QLabel *LB_Dictionary = nullptr, *LB_Progress = nullptr, *SB_Panel = nullptr;
    QProgressBar* PB = nullptr;

    void Aktualisieren();
    void Loeschen();
    void ExplorerOeffnen();
    void AusDemoUebernehmen();

    QList<QPair<QString, QString>> tables() const { return m_tables; }
    ReportTree& tree() { return *m_tree; }
    kh::StatementRunner& runner() { return *m_runner; }
    ExplorerHooks& hooks() { return m_hooks; }
    TDM_DB& dm() { return m_dm; }
    // The dictionary's tables with their selectable fields (aliases).
    QList<QPair<QString, QStringList>> dictionary();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void loadTables();
    void showCount();
    void FormClose();

    TDM_DB& m_dm;
    ExplorerHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<ReportTree> m_tree;
    std::unique_ptr<kh::StatementRunner> m_runner;
    QList<QPair<QString, QString>> m_tables;
    bool m_created = false, m_closed = false, m_opened = false;
};

std::unique_ptr<TmyEndUserSolution> createExplorerWindow(TDM_DB& dm, const QStringList& arguments, ExplorerHooks hooks);
ExplorerHooks programHooks();

} // namespace kh::khexplorer
