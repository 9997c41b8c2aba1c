#pragma once
// KHDTAUS's only window: company and house bank, the parameters of the file
// and the payment selection (tab 0), the customer debits (tab 1), the
// supplier credit transfers (tab 2) and the log of the last file run (tab 3).
// Selection, marks, the file run and the closing are the data module's and
// the file run's; this window collects the fields and shows the results.

#include "accounting/khdtaus/rules/DtausFileRun.h"
#include "accounting/khdtaus/rules/TDMDTAUS.h"

#include "core/app/SatelliteStartup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDM_DB;

namespace kh {
class DBGrid;
class DBNavigator;
class DataBinder;
class StatusBar;
class TCheckDBGrid;
namespace report { class DataSource; }
}

namespace kh::dtaus {

// The program's entry in the main menu's rights list ("Zahlungsverkehr").
inline constexpr int DtaMenuEntry = 101;

// What talks to the outside; the program fills it, tests replace it.
struct DtaWindowHooks
{
    kh::SatelliteStartup::Login login;
    // The list print dialog (data, second dataset, template mask, caption); ZeigeDruckDialog in the program.
    std::function<void(kh::report::DataSource* data, kh::report::DataSource* values, const QString& mask,
                       const QString& caption)>
        druckDialog;
};

class TFrm_DTA : public QDialog
{
    Q_OBJECT

public:
    TFrm_DTA(TDM_DB& dm, QStringList arguments, DtaWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_DTA() override;

    // False when creation ended the program (no arguments, unknown tenant).
    bool created() const { return m_created; }
    // The first activation: database, payment kinds, house banks. False when the program ends.
    bool FormActivate();

    TDMDTAUS* dmdtaus() { return m_dta.get(); }
    DtausFileRun* run() { return m_run.get(); }
    DtaParameter parameter() const;

    QTabWidget* PC_1 = nullptr;
    QPushButton *SB_Mark = nullptr, *SB_unMark = nullptr, *BB_Start = nullptr, *BB_Liste = nullptr,
                *BB_Begleitzettel = nullptr, *BB_Abschluss = nullptr, *SB_DATEN = nullptr;
    QLabel *LB_Bank = nullptr, *ST_1 = nullptr, *ST_SUM = nullptr, *LB_SummeKD = nullptr, *LB_SummeLF = nullptr;
    QProgressBar* PB_1 = nullptr;
    QLineEdit *Ed_Firma = nullptr, *Ed_Strasse = nullptr, *Ed_Ort = nullptr, *Ed_Konto = nullptr, *Ed_BLZ = nullptr;
    QLineEdit *ED_VOL = nullptr, *ED_Dateiname = nullptr, *Ed_Kopie = nullptr, *DE_AusgabeVZ = nullptr;
    QLineEdit *DE_VonFAL = nullptr, *DE_BisFAL = nullptr;
    QRadioButton *RB_Festplatte = nullptr, *RB_Diskette = nullptr;
    QCheckBox* CB_MitFal = nullptr;
    QListWidget *CLB_ZAHLARTEN = nullptr, *Clb_ZahlartNr = nullptr, *CLB_ZAHLTYP = nullptr;
    kh::DBGrid* Grid_Hausbank = nullptr;
    kh::DBNavigator* Nav_Hausbank = nullptr;
    kh::TCheckDBGrid *Grid_KD = nullptr, *Grid_LF = nullptr;
    QPlainTextEdit* MM_DTA = nullptr;
    kh::StatusBar* SB1 = nullptr;

    void PC_1Change(int index);
    void CLB_ZAHLARTENClickCheck(QListWidgetItem* item);
    void CB_MitFalClick();
    void RG_AusgabeClick();
    void SB_DATENClick();
    void SB_MarkClick();
    void SB_unMarkClick();
    void GridClick(bool lieferanten);
    void BB_StartClick();
    void BB_BegleitzettelClick();
    void BB_ListeClick();
    void BB_AbschlussClick();
    // Stores nothing; closes the datasets and the database; once.
    void FormClose();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool activate();
    void build();
    void gridAufbauen(kh::TCheckDBGrid* grid, kh::db::MemTable& table, bool lieferanten);
    void summenZeigen();
    void protokollZeigen();
    kh::db::MemTable& tabTabelle();

    TDM_DB& m_dm;
    DtaWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<TDMDTAUS> m_dta;
    std::unique_ptr<DtausFileRun> m_run;
    std::unique_ptr<kh::DataBinder> m_bankBinder;
    QString m_disketteVerzeichnis;
    Currency m_summeKunden, m_summeLieferanten;
    bool m_created = false;
    bool m_activated = false;
    bool m_closed = false;
    bool m_schliessenErlaubt = false;
};

// The program's wiring: the window over the central data module with the
// program's own hooks; main() and the tests build it the same way.
std::unique_ptr<TFrm_DTA> createDtaWindow(TDM_DB& dm, const QStringList& arguments, DtaWindowHooks hooks);
// The hooks of the real program (the login dialog is main's, the print dialog ZeigeDruckDialog).
DtaWindowHooks programHooks();

} // namespace kh::dtaus
