#pragma once
// KHGDI's only window: ranges and options of the accounting hand-over, the
// run for Germany, close-out and reset, the interface file, the DATEV
// hand-over and the mail of the FIBU directory. The run itself is the
// hand-over module's; this window only collects the settings and shows the logs.

#include "accounting/common/handover/HandoverRun.h"
#include "accounting/common/handover/TDMFIBU.h"
#include "accounting/common/ui/HandoverWindow.h"
#include "accounting/khgdi/rules/KhgdiSettings.h"

#include "core/app/SatelliteStartup.h"
#include "core/base/FormStorage.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QGroupBox;
class TDM_DB;

namespace kh {
class StatusBar;
}

namespace kh::fibu { class TfrmMain; }

namespace kh::khgdi {

// The help page of the window (a page of the help set of its own).
inline constexpr int GdiHelpContext = 10083;

// What talks to the outside; the program fills it, tests replace it.
struct GdiWindowHooks
{
    kh::SatelliteStartup::Login login;                       // name and password
    std::function<void(const QString& text)> notice;         // the framed notice window (ShowHinweis)
    std::function<bool()> systemPasswort;                    // Tfrm_Passwort
    std::function<void(const QString& file)> datevIntern;    // the DATEV export window
    // Starts a program of the program directory and waits; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> programmStart;
    std::function<void(const QString& subject, const QString& dir, const QString& body, const QString& mask)> mail;
    std::function<void(const QString& title, const QStringList& lines)> textDruck;   // ZeigeTextDruck
    std::function<void(kh::fibu::TDMFIBU& dm)> ergebnisse;   // the work-table viewer
    // The save dialog ("Textdatei|*.TXT"); empty when cancelled.
    std::function<QString()> speichernUnter;
    // Shows the help page of a help context.
    std::function<void(int context)> hilfe;
};

class TFrm_GDI_Schnittstelle : public QDialog
{
    Q_OBJECT

public:
    TFrm_GDI_Schnittstelle(TDM_DB& dm, QStringList arguments, GdiWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_GDI_Schnittstelle() override;

    // False when creation ended the program (no arguments, unknown tenant).
    bool created() const { return m_created; }
    // The first activation: notice, database, options, country. False when the program ends.
    bool FormActivate();

    kh::fibu::HandoverSettings settings() const;
    kh::fibu::TDMFIBU* dmfibu() { return m_fibu.get(); }
    kh::fibu::HandoverRun* run() { return m_run.get(); }

    QTabWidget* PC1 = nullptr;
    QLineEdit* DirEdit_FIBU = nullptr;
    // The remembered settings' controls by name, and the log tabs.
    kh::fibu::HandoverControls controls{kh::fibu::rememberedBoxes(), kh::fibu::rememberedTexts()};
    QMap<QString, QCheckBox*>& boxes = controls.boxes;
    QMap<QString, QLineEdit*>& edits = controls.edits;
    kh::fibu::HandoverLogs logs;
    QRadioButton* RG_Area[5] = {};
    QGroupBox *Pn_WE = nullptr, *Pn_WA = nullptr, *Pn_ZA = nullptr;
    QLabel* ST_DB = nullptr;
    QPushButton *BB_GDI = nullptr, *BB_FIBU_OK = nullptr, *BB_ToDATEV = nullptr, *BB_Mail = nullptr,
                *BB_Return = nullptr, *SP_OK_Enabled = nullptr, *BB_ProtDrucken = nullptr, *BB_ProtSave = nullptr,
                *BB_SSLesen = nullptr, *BB_SSDrucken = nullptr, *BB_Ergebnisse = nullptr, *SB_RO_LESEN = nullptr,
                *SB_RO_SAVE = nullptr, *SB_EXPORT_POLEN = nullptr, *SB_EXPORT_ROM = nullptr;
    QStackedWidget* NB_LAND = nullptr;
    QPlainTextEdit *MEMO_START = nullptr, *ProtokollMemo = nullptr, *GDIMemo = nullptr;

    QLabel* IMG_Land[5] = {};          // the flags, one visible, all at one place
    QPushButton *SB_Help = nullptr, *SB_Ende = nullptr;
    kh::StatusBar* SB1 = nullptr;

    // Restores the kept size and position (the first time) or centres the window.
    void FormShow();
    // Stores size and position, closes all datasets and the database; once.
    void FormClose();
    // The name of a window-manager command in the status bar; the form is
    // repainted after minimising or restoring.
    void WMSysCommand(SysCommand command);
    void SB_HelpClick();
    void done(int result) override;

    void RG_AreaClick(int land);
    void BB_GDIClick();
    void SB_EXPORT_POLENClick();
    void SB_EXPORT_ROMClick();
    void BB_FIBU_OKClick();
    void BB_ReturnClick();
    void BB_ToDATEVClick();
    void BB_MailClick();
    void BB_SSLesenClick();
    void BB_ProtSaveClick();
    // Leaving the parameter page: the year check of the chosen kinds.
    void PC1Changing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FormKeyPress(QKeyEvent* event);
    bool activate();
    void storePlacement();
    void build();
    void showLogs();
    QString outputDir() const;
    QString fibuFile(const QString& dir) const;

    TDM_DB& m_dm;
    GdiWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<kh::fibu::TDMFIBU> m_fibu;
    std::unique_ptr<kh::fibu::HandoverRun> m_run;
    bool m_created = false;
    bool m_activated = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_placementEcho = false;   // the window system has yet to answer the placement on opening
    QString m_lastDir;
};

// The program's wiring: the window over the central data module with the
// program's own hooks; main() and the tests build it the same way.
std::unique_ptr<TFrm_GDI_Schnittstelle> createGdiWindow(TDM_DB& dm, const QStringList& arguments,
                                                         GdiWindowHooks hooks);
// The hooks of the real program (message boxes, the converter, the mail composer).
GdiWindowHooks programHooks(TDM_DB& dm);
// The DATEV export window of the interface file, under the hand-over's run lock.
std::unique_ptr<kh::fibu::TfrmMain> createDatevWindow(TDM_DB& dm, const QString& file);

} // namespace kh::khgdi
