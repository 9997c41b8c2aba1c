#pragma once
// KHEDI's main window: the EDI customer, the run's parameters, the prepared
// documents, the protocol and the export pane, and the six steps of a run.
// The steps are the widget-free run's; the window only hands it the values
// of its controls and shows what it writes.

#include "exchange/khedi/edi/EdiRun.h"
#include "exchange/khedi/edi/TDMEDI.h"

#include "core/app/SatelliteStartup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class TDM_DB;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh::khedi {

// The program's entry in the main menu.
inline constexpr int EdiMenuEntry = 102;

// What talks to the outside; the program fills it, tests replace it.
struct EdiWindowHooks
{
    kh::SatelliteStartup::Login login;
    std::function<void(const QString& text)> notice;                       // ShowHinweis
    std::function<void(const EdiMail& mail)> mail;                         // MailVersenden
    // The list print dialog over the documents: template mask, caption and the value row.
    std::function<void(kh::db::DataSet& belege, const QString& mask, const QString& caption, const QVariantMap& values)>
        listDruck;
    // A protocol pane printed under a title.
    std::function<void(const QString& title, const QStringList& lines)> textDruck;
    // The parameter dialog of a customer (number, name).
    std::function<void(qint64 kundenNr, const QString& name)> parameter;
    // The customer pick list; 0 when nobody was chosen.
    std::function<qint64()> sucheKunde;
    std::function<void()> info;                                            // Tfrm_info
    EdiProgress progress;
};

class TFrm_EDI : public QDialog
{
    Q_OBJECT

public:
    TFrm_EDI(TDM_DB& dm, QStringList arguments, EdiWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_EDI() override;

    bool created() const { return m_created; }
    // The first activation; false when the program ends.
    bool FormActivate();

    TDMEDI& dmedi() { return *m_edi; }
    EdiRun& run() { return *m_run; }

    // Left bar: pages 0..4.
    void showPage(int page);
    int page() const;
    void SB_datenClick();
    void SB_CheckClick();
    void SB_EdiClick();
    void SB_DruckenClick();
    void SB_AbschlussClick();
    void SB_MailClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void cb_XMLClick();
    void DS_KundenDataChange();
    // The values of the controls as the run reads them.
    EdiEingaben eingaben() const;

    QPushButton* bar[5] = {};
    QPushButton *SB_daten = nullptr, *SB_Check = nullptr, *SB_Edi = nullptr, *SB_Drucken = nullptr,
                *SB_Abschluss = nullptr, *SB_Mail = nullptr, *SB_Info = nullptr, *bt_xml = nullptr,
                *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QStackedWidget* PC1 = nullptr;
    QTableView *DBG_Kunden = nullptr, *DBG_Belege = nullptr, *DBG_Pos = nullptr, *DBG_Summen = nullptr;
    QCheckBox* cb_XML = nullptr;
    QLabel *LB_Header = nullptr, *LB_Kunde = nullptr, *LB_Detail = nullptr;
    QLineEdit *Ed_Firma = nullptr, *Ed_UstId = nullptr, *Ed_ILN = nullptr, *Ed_StNr = nullptr, *Ed_ExportDir = nullptr,
              *Ed_EDIName = nullptr, *Ed_Konverter = nullptr, *Ed_ReliTyp = nullptr;
    QLabel* LB_Suffix = nullptr;
    QSpinBox* SE_RLNummer = nullptr;
    QDateEdit *DE_VonDat = nullptr, *DE_BisDat = nullptr, *DE_RLDAT = nullptr;
    QPlainTextEdit *RE_PROT = nullptr, *RE_EDI = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void PC1Change();
    void showPanes();
    void fillBelege();
    bool currentKunde(EdiKunde& out);
    void restoreSettings();
    void storeSettings();
    QString iniPath() const;
    void runGuarded(const char* tag, const std::function<void()>& fn);

    TDM_DB& m_dm;
    EdiWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<TDMEDI> m_edi;
    std::unique_ptr<EdiRun> m_run;
    std::unique_ptr<kh::db::DataSetModel> m_kundenModel, m_belegModel, m_posModel, m_summenModel;
    bool m_created = false, m_activated = false, m_closed = false;
};

// The program's wiring: main() and the tests build the window the same way.
std::unique_ptr<TFrm_EDI> createEdiWindow(TDM_DB& dm, const QStringList& arguments, EdiWindowHooks hooks);
// The hooks of the real program.
EdiWindowHooks programHooks(TDM_DB& dm);

} // namespace kh::khedi
