#pragma once
// KHINTRASTAT's main window: the month and the kinds wanted, the preparation
// of the four month views, their pages, printing, the workbook export, the
// parameters of the declaration and the hand-over to the diskette and online
// declarations.

#include "exchange/khintrastat/rules/TDMINTRASTAT.h"
#include "exchange/khintrastat/ui/IntrastatHooks.h"

#include "core/app/SatelliteStartup.h"
#include "core/ui/TFrm_Standard.h"

#include <QMap>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDM_DB;

namespace kh {
class DBGrid;
namespace db {
class DataSetModel;
}
} // namespace kh

namespace kh::khintrastat {

inline constexpr int IntrastatHelpContext = 10081;
// The program's entry in the main menu's rights list.
inline constexpr int IntrastatMenuEntry = 96;

class TFrm_INTRASTAT : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_INTRASTAT(TDM_DB& dm, QStringList arguments, IntrastatHooks hooks, QWidget* parent = nullptr);
    ~TFrm_INTRASTAT() override;

    bool created() const { return m_created; }
    // First activation: database, parameters, lists. False: the program ends.
    bool Aktivieren();

    TDMINTRASTAT& dm() { return *m_is; }
    kh::SatelliteStartup& start() { return m_start; }

    QPushButton *SB_DATEN = nullptr, *SB_DRUCKEN = nullptr, *SB_DISK = nullptr, *SB_EXPORT = nullptr,
                *SB_Online = nullptr, *SB_Speichern = nullptr, *SB_Warennummern = nullptr, *SB_Einlesen = nullptr,
                *SB_ProtSpeichern = nullptr;
    QComboBox* CB_Monat = nullptr;
    QSpinBox* SE_Jahr = nullptr;
    QListWidget* RxCLB_Art = nullptr;
    QLabel *LB_AnzahlEK = nullptr, *LB_AnzahlVK = nullptr, *Lb_Info = nullptr, *Lb_Spalte = nullptr;
    QTabWidget *PC_Intrastat = nullptr, *PC_Ergebnis = nullptr;
    QWidget *TS_PARAMTER = nullptr, *TS_Einkauf = nullptr, *TS_Verkauf = nullptr, *TS_Ergebnis = nullptr,
            *Ts_Protokoll = nullptr;
    kh::DBGrid *DBG_INTRAEK = nullptr, *DBG_INTRAVK = nullptr, *DBG_INTRAEKD = nullptr, *DBG_INTRAVKD = nullptr;
    QPlainTextEdit* MM_Prot = nullptr;
    QListWidget* LB_ISPDF = nullptr;
    QLabel *LB_Firma = nullptr, *LB_Strasse = nullptr, *LB_Ort = nullptr;
    QMap<QString, QLineEdit*> edits;      // KH_A1 .. (edit fields)
    QComboBox *DBC_Bundesland = nullptr, *DBC_Region = nullptr, *DBC_Verkehrszweig = nullptr;

    int anzahlEingang = 0, anzahlVersendung = 0;

    void SB_DATENClick();
    void SB_DRUCKENClick();
    void SB_DISKClick();
    void SB_EXPORTClick();
    void SB_OnlineClick();
    void SB_SpeichernClick();
    void PC_IntrastatChange();
    void LB_ISPDFDblClick();
    void DatenAufbereiten();

private:
    void build();
    void prot(const QString& line);
    void parameterLaden();
    void parameterSpeichern();
    kh::db::Query* aktiveQuelle(bool* einkauf);

    TDM_DB& m_dm;
    IntrastatHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<TDMINTRASTAT> m_is;
    std::unique_ptr<kh::db::DataSetModel> m_models[4];
    bool m_created = false;
    bool m_activated = false;
};

std::unique_ptr<TFrm_INTRASTAT> createIntrastatWindow(TDM_DB& dm, const QStringList& arguments, IntrastatHooks hooks);

} // namespace kh::khintrastat
