#pragma once
// KHBTRANS's main window: sending delivery notes (selection, exchange files,
// header XML file, marking as done, mail), receiving them (open, check, read,
// delete), the two protocols and the reconciliation of invoices made from
// transferred notes.

#include "exchange/khbtrans/rules/TDMBTRANS.h"
#include "exchange/khbtrans/ui/BTransHooks.h"

#include "core/app/SatelliteStartup.h"
#include "core/ui/TFrm_Standard.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDM_DB;

namespace kh {
class DBGrid;
class TCheckDBGrid;
namespace db { class DataSetModel; class Query; class Table; }
namespace exchange {
class DocumentBrowser;
class DocumentImportPane;
class ExchangeProtocolPane;
}
} // namespace kh

namespace kh::khbtrans {

// The program's entry in the main menu's rights list.
inline constexpr int BTransMenuEntry = 103;

class Tfrm_BTrans : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    Tfrm_BTrans(TDM_DB& dm, QStringList arguments, BTransHooks hooks, QWidget* parent = nullptr);
    ~Tfrm_BTrans() override;

    bool created() const { return m_created; }
    // First activation: database, notices, views, protocols. False: the program ends.
    bool Aktivieren();

    QTabWidget *PC1 = nullptr, *PageControl1 = nullptr, *PC_Protokoll = nullptr;
    QLabel *Lb_Main = nullptr, *Sh_Filter = nullptr, *Lb_Satz = nullptr;
    QLineEdit *DE_IMPORT = nullptr, *DE_EXPORT = nullptr, *Ed_vonBeleg = nullptr, *Ed_bisBeleg = nullptr;
    QPushButton *Bt_Filter = nullptr, *SB_LBADD = nullptr, *SB_LBDEL = nullptr, *SB_LBERASE = nullptr,
                *SB_EXPOpen = nullptr, *SB_XMLExport = nullptr, *sb_ok = nullptr, *SpeedButton3 = nullptr,
                *SB_IMPopen = nullptr, *SB_ImpClose = nullptr, *SB_IMPTest = nullptr, *SB_IMPLesen = nullptr,
                *SB_IMPerase = nullptr, *SB_SATZERASE = nullptr, *SB_PRLaden = nullptr, *SB_PRSave = nullptr,
                *SB_PRerase = nullptr, *SpeedButton1 = nullptr;
    QListWidget* Lb_belege = nullptr;
    QCheckBox *CB_EXP_ERA = nullptr, *CB_IMP_ERA = nullptr;
    kh::TCheckDBGrid* CDBG_Beleg = nullptr;
    kh::DBGrid *DBGrid2 = nullptr, *JvDBUltimGrid1 = nullptr;
    QTableWidget *DBGrid3 = nullptr, *DBGrid4 = nullptr;
    QPlainTextEdit *RE_PROTOKOLL_IMP = nullptr, *RE_Protokoll_EXP = nullptr;
    QDateEdit *DE_VONDATUM = nullptr, *DE_BISDATUM = nullptr;
    QButtonGroup* RG_SORT = nullptr;

    void Bt_FilterClick();
    void SB_LBADDClick();
    void SB_LBDELClick();
    void SB_LBERASEClick();
    void sb_okClick();
    void SB_EXPOpenClick();
    void SB_XMLExportClick();
    void SpeedButton3Click();
    void SB_IMPopenClick();
    void SB_ImpCloseClick();
    void SB_IMPeraseClick();
    void SB_SATZERASEClick();
    void SB_IMPTestClick();
    void SB_IMPLesenClick();
    void SB_PRLadenClick();
    void SB_PRSaveClick();
    void SB_PReraseClick();
    void SpeedButton1Click();
    void PC1Change();
    void CDBG_BelegSuche(const QString& text);

    // Appends a line to the import (0) or export (1) protocol.
    void Protokoll(int log, const QString& text);
    bool DatenVorhanden();
    bool filtered() const { return m_selection.filtered; }
    kh::db::Table* belege();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void viewOeffnen();
    bool verzeichnisOk(const QString& dir);
    // The question before an export, by whether the filter is on.
    bool exportBeginnen();
    void einstellungen(bool speichern);

    TDM_DB& m_dm;
    BTransHooks m_hooks;
    kh::SatelliteStartup m_start;
    kh::exchange::DocumentSelection m_selection;
    std::unique_ptr<kh::exchange::DocumentBrowser> m_belege;
    std::unique_ptr<kh::exchange::ExchangeProtocolPane> m_protokolle;
    std::unique_ptr<kh::exchange::DocumentImportPane> m_importFiles;
    std::unique_ptr<kh::db::Query> m_abgleich;
    std::unique_ptr<kh::db::DataSetModel> m_abgleichModel;
    bool m_created = false;
    bool m_activated = false;
};

std::unique_ptr<Tfrm_BTrans> createBTransWindow(TDM_DB& dm, const QStringList& arguments, BTransHooks hooks);

} // namespace kh::khbtrans
