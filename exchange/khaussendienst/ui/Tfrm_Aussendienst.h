#pragma once
// KHAUSSENDIENST's main window. Two pages, one per role: the head office
// reads a representative's master data and invoices and sends him the
// payments it received; the representative sends his invoices, payments and
// master data and reads the payments sent to him. The role comes from
// KISTENHOF.INI ([SYSTEM] AD=1: representative); only its page is usable.

#include "exchange/khaussendienst/rules/TDMAUSSENDIENST.h"
#include "exchange/khaussendienst/ui/AussendienstHooks.h"

#include "core/app/SatelliteStartup.h"
#include "core/ui/TFrm_Standard.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class TDM_DB;

namespace kh {
class DBGrid;
class TCheckDBGrid;
class TDMOP;
namespace db { class Table; }
namespace exchange {
class DocumentBrowser;
class DocumentImportPane;
class ExchangeProtocolPane;
}
} // namespace kh

namespace kh::khaussendienst {

// The program's entry in the main menu's rights list.
inline constexpr int AussendienstMenuEntry = 104;

class Tfrm_Aussendienst : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    Tfrm_Aussendienst(TDM_DB& dm, QStringList arguments, AussendienstHooks hooks, QWidget* parent = nullptr);
    ~Tfrm_Aussendienst() override;

    bool created() const { return m_created; }
    // First activation: database, notices, views, protocols. False: the program ends.
    bool Aktivieren();
    bool aussendienst() const { return m_aussendienst; }

    QLabel *Lb_Main = nullptr, *Lb_Satz = nullptr;
    QLineEdit *DE_IMPORT = nullptr, *DE_EXPORT = nullptr, *Ed_vonBeleg = nullptr, *Ed_bisBeleg = nullptr;
    QTabWidget *PC1 = nullptr, *pgcZentrale = nullptr, *pgcAussendienst = nullptr, *PageControl1 = nullptr;
    QWidget *TS_1 = nullptr, *TS_2 = nullptr, *TS_ZentraleExport = nullptr, *TS_ZentraleImportBelege = nullptr,
            *TS_AussendienstExport = nullptr, *TS_AussendienstImportZahlungen = nullptr;
    QStackedWidget* Protokolle = nullptr;
    QPushButton *SpeedButton3 = nullptr, *btnImpStammdaten = nullptr, *SB_ZahlExport = nullptr, *btnExportZahlungen = nullptr,
                *SB_IMPopen = nullptr, *SB_ImpClose = nullptr, *SB_IMPTest = nullptr, *SB_IMPLesen = nullptr,
                *SB_IMPerase = nullptr, *SB_SATZERASE = nullptr, *bt_Filter = nullptr, *SB_EXPOpen = nullptr, *sb_ok = nullptr,
                *SB_LBADD = nullptr, *SB_LBDEL = nullptr, *SB_LBERASE = nullptr, *SB_ImpZahlungen = nullptr,
                *btnAussendienstImportZahlungen = nullptr, *SB_ZAErase = nullptr, *DBN_ZahlungLoeschen = nullptr, *SB_PRLaden = nullptr, *SB_PRSave = nullptr,
                *SB_PRerase = nullptr;
    QComboBox* DBLC_ZahlungExportMitarbeiter = nullptr;
    QCheckBox *cb_aLLE = nullptr, *CB_Stammdaten = nullptr, *CB_EXP_ERA = nullptr, *CB_IMP_ERA = nullptr;
    QListWidget* Lb_belege = nullptr;
    kh::TCheckDBGrid* CDBG_Beleg = nullptr;
    kh::DBGrid* DBGrid2 = nullptr;
    QTableWidget *DBGrid3 = nullptr, *DBGrid4 = nullptr, *DBGU_ZAHLUNGEN = nullptr, *DBG_ImpZahlungen = nullptr;
    QPlainTextEdit *RE_PROTOKOLL_IMP = nullptr, *RE_Protokoll_EXP = nullptr;

    // Selection, marking, import files and protocols.
    void bt_FilterClick();
    void cb_aLLEClick();
    void SB_LBADDClick();
    void SB_LBDELClick();
    void SB_LBERASEClick();
    void sb_okClick();
    void SB_IMPopenClick();
    void SB_ImpCloseClick();
    void SB_IMPeraseClick();
    void SB_SATZERASEClick();
    void SB_IMPTestClick();
    void SB_PRLadenClick();
    void SB_PRSaveClick();
    void SB_PReraseClick();
    // The representative's export and the mail.
    void SB_EXPOpenClick();
    void SpeedButton3Click();
    // The head office's imports.
    void btnImpStammdatenClick();
    void SB_IMPLesenClick();
    // Payments.
    void SB_ZahlExportClick();
    void btnExportZahlungenClick();
    void SB_ImpZahlungenClick();
    void btnAussendienstImportZahlungenClick();
    void SB_ZAEraseClick();
    // The payment grid's navigator: deletes the current payment from the file.
    void DBN_ZahlungLoeschenClick();
    void pgcAussendienstChange();

    void Protokoll(int log, const QString& text);
    bool DatenVorhanden();
    bool ZahlungsdateiVorhanden();
    // "***<date>/<time> " followed by text.
    static QString Zeitstempel(const QString& text);
    bool filtered() const { return m_selection.filtered; }
    kh::db::Table* belege();
    // F3 in the invoice grid: the first invoice whose value in the current column starts with text.
    void CDBG_BelegSuche(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void viewOeffnen();
    bool verzeichnisOk(const QString& dir);
    QString importDir() const;
    QString exportDir() const;
    void mitarbeiterLaden();
    QString salesOptions();

    TDM_DB& m_dm;
    AussendienstHooks m_hooks;
    kh::SatelliteStartup m_start;
    kh::exchange::DocumentSelection m_selection;
    std::unique_ptr<kh::exchange::DocumentBrowser> m_belege;
    std::unique_ptr<kh::exchange::ExchangeProtocolPane> m_protokolle;
    std::unique_ptr<kh::exchange::DocumentImportPane> m_importFiles;
    std::unique_ptr<kh::TDMOP> m_op;
    bool m_aussendienst = false;
    bool m_created = false;
    bool m_activated = false;
};

std::unique_ptr<Tfrm_Aussendienst> createAussendienstWindow(TDM_DB& dm, const QStringList& arguments, AussendienstHooks hooks);

} // namespace kh::khaussendienst
