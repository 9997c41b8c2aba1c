#pragma once
// KHBACKUP's window: the backup tab (title, note, run list) and the restore
// tab (archive list, mode, entries of one archive). The runs are the backup
// rules'; the window collects the choices and shows the lines.

#include "maintenance/khbackup/rules/BackupArchive.h"

#include "core/app/SatelliteStartup.h"
#include "core/base/FormStorage.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDM_DB;
namespace kh { class AbbruchLauf; }

namespace kh::khbackup {

// What talks to the outside; the program fills it, tests replace it.
struct BackupWindowHooks
{
    // The save dialog, proposing the path; empty when cancelled.
    std::function<QString(const QString& proposed)> speichernUnter;
    // A directory dialog (title, start); empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> verzeichnis;
    // Mode 4: whether the existing file of an entry is replaced.
    std::function<bool(const QString& entry)> ersetzen;
    // The step of a run: true cancels. Without it the run shows the cancel window.
    std::function<bool(int percent)> schritt;
};

class TFrm_Backup : public QDialog
{
    Q_OBJECT

public:
    TFrm_Backup(TDM_DB& dm, QStringList arguments, BackupWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_Backup() override;

    // False when creation ended the program (no arguments, unknown tenant).
    bool created() const { return m_created; }

    void SicherungStarten();
    void RuecksicherungStarten();
    void SicherungLoeschen();
    void AlleSicherungenLoeschen();
    void ArchiveLesen(const QString& directory);
    void ArchivInhalt();   // double click into the archive grid
    void VerzeichnisStatus(const QString& tenantDir);
    // The run list as a log file in the tenant's LOG directory.
    void ProtokollSpeichern();

    QLabel* Lb_Header = nullptr;
    QLineEdit* DE_Backup = nullptr;
    QLineEdit* DE_Daten = nullptr;
    QTabWidget* Tabs = nullptr;
    QLabel* Lb_Mandant = nullptr;
    QLineEdit* E_Titel = nullptr;
    QLineEdit* E_Inhalt = nullptr;
    QCheckBox* CB_Daten = nullptr;
    QCheckBox* CB_SQL = nullptr;
    QCheckBox* CB_Report = nullptr;
    QListWidget* ListBox1 = nullptr;
    QTableWidget* Grid = nullptr;
    QListWidget* Modus = nullptr;
    QListWidget* Eintraege = nullptr;
    QProgressBar* PB1 = nullptr;
    QPushButton* B_Sichern = nullptr;
    QPushButton* B_Ruecksichern = nullptr;

    const QString& logPrefix() const { return m_prefix; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    kh::db::ConnectionParams tenantDatabase() const;
    kh::backup::Progress progress(kh::AbbruchLauf* lauf);
    // The in-use test with its message; true when the run must not start.
    bool imGebrauch();
    void addLine(const QString& line);
    QString currentArchive() const;

    TDM_DB& m_dm;
    BackupWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    kh::FormStorage m_storage;
    bool m_created = false;
    bool m_logSaved = false;
    QString m_prefix;
    QString m_lastShown;
};

std::unique_ptr<TFrm_Backup> createBackupWindow(TDM_DB& dm, const QStringList& arguments, BackupWindowHooks hooks);

} // namespace kh::khbackup
