#pragma once
// KHFIBU's window: the accounting hand-over as a wizard of four pages
// (parameters, preparation with the country exports, the DATEV export and
// the close-out), with a map of the pages on the left. The run, the exports
// and the DATEV conversion are the hand-over modules'; the window collects
// the settings and shows the logs.

#include "accounting/common/handover/HandoverRun.h"
#include "accounting/common/handover/TDMFIBU.h"
#include "accounting/common/ui/HandoverWindow.h"

#include "core/app/SatelliteStartup.h"
#include "core/base/FormStorage.h"

#include <QMap>
#include <QWizard>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class TDM_DB;

namespace kh::fibu { class TfrmMain; }

namespace kh::khfibu {

// What talks to the outside; the program fills it, tests replace it.
struct FibuWindowHooks
{
    kh::SatelliteStartup::Login login;                    // name and password
    std::function<void(const QString& text)> notice;      // the framed notice window
    // Starts a program file and waits for its end; the system's text when it
    // could not be started, empty otherwise.
    std::function<QString(const QString& path, const QStringList& args)> execAndWait;
    std::function<void(const QString& subject, const QString& dir, const QString& body, const QString& mask)> mail;
    std::function<void(const QString& title, const QStringList& lines)> textDruck;
    std::function<void(kh::fibu::TDMFIBU& dm)> ergebnisse;   // the work-table viewer
    std::function<QString()> speichernUnter;                 // "Textdatei|*.TXT"; empty when cancelled
    // The folder dialog of the output directory; empty when cancelled.
    std::function<QString(const QString& caption, const QString& start)> verzeichnisWahl;
    std::function<void(int context)> hilfe;
};

class Tfrm_Fibu : public QWizard
{
    Q_OBJECT

public:
    Tfrm_Fibu(TDM_DB& dm, QStringList arguments, FibuWindowHooks hooks, QWidget* parent = nullptr);
    ~Tfrm_Fibu() override;

    bool created() const { return m_created; }
    // The first activation; false when the program ends.
    bool FormActivate();
    void FormClose();

    kh::fibu::HandoverSettings settings() const;
    // The output directory as the steps take it (see the wizard rules).
    QString ausgabeVerzeichnis() const;
    kh::fibu::HandoverRun* run() { return m_run.get(); }
    kh::fibu::TDMFIBU* dmfibu() { return m_fibu.get(); }

    // The pages' controls, by their names.
    QListWidget* LB_Seiten = nullptr;
    QLineEdit* DirEdit_FIBU = nullptr;
    QPushButton* SB_DirEdit = nullptr;
    kh::fibu::HandoverControls controls;
    QMap<QString, QCheckBox*>& boxes = controls.boxes;
    QMap<QString, QLineEdit*>& edits = controls.edits;
    kh::fibu::HandoverLogs logs;
    QRadioButton* RG_Area[5] = {};
    QLabel* IMG_Land[5] = {};   // the flags, one visible, all at one place
    QGroupBox *Pn_WE = nullptr, *Pn_WA = nullptr, *Pn_ZA = nullptr;
    QLabel* ST_DB = nullptr;
    QStackedWidget* NB_LAND = nullptr;
    QPushButton *BB_Aufbereiten = nullptr, *BB_Starten = nullptr, *BB_GDI = nullptr, *SB_EXPORT_POLEN = nullptr,
                *SB_EXPORT_ROM = nullptr, *BB_ProtDrucken = nullptr, *BB_ProtSave = nullptr, *BB_SSLesen = nullptr,
                *BB_SSDrucken = nullptr, *BB_Ergebnisse = nullptr, *SB_RO_LESEN = nullptr, *SB_RO_SAVE = nullptr,
                *Button1 = nullptr, *BB_FIBU_OK = nullptr, *BB_Mail = nullptr;
    QTabWidget* PC_Logs = nullptr;
    QPlainTextEdit *MEMO_START = nullptr, *ProtokollMemo = nullptr, *GDIMemo = nullptr, *MEMO_Abschluss = nullptr;
    kh::fibu::TfrmMain* Datev = nullptr;   // the DATEV page's controls (once created)

    void RG_AreaClick(int land);
    void BB_AufbereitenClick();
    void BB_StartenClick();
    void BB_GDIClick();
    void SB_EXPORT_POLENClick();
    void SB_EXPORT_ROMClick();
    void BB_FIBU_OKClick();
    void Button1Click();
    void BB_MailClick();
    void BB_SSLesenClick();
    void BB_ProtSaveClick();
    void SB_HelpClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void build();
    void datevSeite();
    bool activate();
    void showLogs();
    // The output directory check before a step: false (after its message) when it is missing.
    bool verzeichnisDa();
    template <class F>
    void schritt(F&& f);

    TDM_DB& m_dm;
    FibuWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<kh::fibu::TDMFIBU> m_fibu;
    std::unique_ptr<kh::fibu::HandoverRun> m_run;
    bool m_created = false, m_activated = false, m_shown = false, m_closed = false;
    QString m_lastDir;
};

// The program's wiring: main() and the tests build the window the same way.
std::unique_ptr<Tfrm_Fibu> createFibuWindow(TDM_DB& dm, const QStringList& arguments, FibuWindowHooks hooks);
// The hooks of the real program (dialogs, the program start, the mail composer).
FibuWindowHooks programHooks(TDM_DB& dm);

} // namespace kh::khfibu
