#pragma once
// KHSTATISTIK's window "Statistik": the preparation page "Statistiktabelle ",
// the company overview and the sales, purchase and article pages with their
// filters, grids, printing and charts.

#include "office/khstatistik/rules/TDMSTATISTIK.h"

#include "core/app/SatelliteStartup.h"
#include "core/base/FormStorage.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDM_DB;

namespace kh { class DBGrid; class DBNavigator; }
namespace kh::db { class DataSet; class DataSetModel; }

namespace kh::statistikpaket {

inline constexpr int MenuEntry = 75;

// What talks to the outside; the program fills it, tests replace it.
struct StatistikHooks
{
    kh::SatelliteStartup::Login login;
    std::function<QString()> mandStart;                     // ShowMandStart
    // The list print dialog: data set, template mask, window title.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> drucken;
    std::function<void(int kind, kh::db::DataSet& data)> grafik;   // ShowGrafik
    // The pick lists: 0 customers, 1 suppliers, 2 articles, 3 goods groups,
    // 4 address groups; an invalid value when nothing was chosen.
    std::function<QVariant(int list)> pickList;
    // The report-parameter row (TDMGLOBAL::SetSQLWerte).
    std::function<void(const QStringList& names, const QStringList& values)> sqlWerte;
};

class TFrm_Statistik : public QMainWindow
{
    Q_OBJECT
public:
    TFrm_Statistik(TDM_DB& dm, QStringList arguments, StatistikHooks hooks, QWidget* parent = nullptr);
    ~TFrm_Statistik() override;

    bool created() const { return m_created; }
    // First activation: the tenant database and the user. False: the program ends.
    bool FormActivate();
    void FormClose();

    TDMSTATISTIK* dmstatistik() { return m_dmst.get(); }
    QString user() const { return m_start ? m_start->user() : QString(); }

    void AufbereitenExecute();
    void ZeigeTabellenInfo();
    void SB_DatenClick();
    void SetReportParameter(int page);
    void DruckenExecute();
    void GrafikExecute();
    void AutoSizeExecute();
    void PC_MainChange();
    void rangeButtonClick(QLineEdit* field);
    // The data set the navigator follows.
    kh::db::DataSet* navigatorSource() const { return m_navigator; }
    kh::db::DataSet* currentDataSet() const;
    kh::DBGrid* currentGrid() const;
    void WMSysCommandRestore();

    QTabWidget *PC_Main = nullptr, *PC_Kunden = nullptr, *PC_Liefer = nullptr, *PC_Artikel = nullptr;
    QLabel *ST1 = nullptr, *ST2 = nullptr, *ST3 = nullptr, *ST4 = nullptr, *status = nullptr, *userDir = nullptr,
           *exportDir = nullptr;
    QCheckBox* cb_gesamteDB = nullptr;
    QListWidget* CB_TABELLEN = nullptr;
    QLineEdit *DE_VDATUM = nullptr, *DE_BDATUM = nullptr;
    QPushButton *BB_StatNeu = nullptr, *SB_Daten = nullptr, *BB_DRUCKEN = nullptr, *BB_GRAFIK = nullptr, *BB_Ende = nullptr;
    QComboBox *CB_MonatVON = nullptr, *CB_MonatBIS = nullptr;
    QSpinBox *SE_JAHRVON = nullptr, *SE_JahrBIS = nullptr;
    QButtonGroup* RG_ZEIT = nullptr;
    kh::DBNavigator* DBN = nullptr;
    QMap<QString, QLineEdit*> fields;            // CE_* and DE_* of pages 2 to 4 by name
    QMap<QString, kh::DBGrid*> grids;            // DBG_* by name
    QAction *actDrucken = nullptr, *actGrafik = nullptr, *actAutoSize = nullptr;
    // The progress window of a preparation ("Statistik aufbereiten").
    QDialog* STThreadDialog = nullptr;
    QLabel* STThreadInfo = nullptr;
    QPushButton* STThreadCancel = nullptr;
    // The progress window of the page loading and the summary, centred on
    // the main window; its cancel button stops the statement being read.
    QDialog* PB = nullptr;
    QProgressBar* PB_Bar = nullptr;
    QLabel* PB_Text = nullptr;
    QPushButton* PB_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Restoring the window from the task bar restores the progress window too.
    void changeEvent(QEvent* event) override;

private:
    void build();
    void restore();
    void remember(QLineEdit* edit);
    QWidget* buildPreparationPage();
    QWidget* buildFirmPage();
    QWidget* buildPartnerPage(bool sales);
    QWidget* buildArticlePage();
    QLineEdit* field(const QString& name, bool number, QWidget* parent);
    kh::DBGrid* grid(const QString& name, kh::db::DataSet& ds, QWidget* parent);
    void InitGrids();
    void bindGridService();
    void exportCurrentGrid();
    void applyGridSettings();
    void setupFirmColumns(int zeit);
    FilterFields readFields(int page) const;
    int currentTab() const;

    TDM_DB& m_dm;
    StatistikHooks m_hooks;
    std::unique_ptr<kh::SatelliteStartup> m_start;
    kh::FormStorage m_storage;
    std::unique_ptr<TDMSTATISTIK> m_dmst;
    std::vector<kh::db::DataSetModel*> m_models;
    kh::db::DataSet* m_navigator = nullptr;
    bool m_created = false, m_activated = false, m_closed = false, m_restored = false, m_gridsBound = false;
    bool m_loadCancel = false;   // set by the cancel of the page loading
    void buildProgressWindow();
    // Hides the progress window when a step ends, however it ends.
    struct PBHide
    {
        QDialog* window;
        ~PBHide();
    };

public:
    // Shows the progress window with a text at position 0 and clears the cancel flag.
    void PBShow(const QString& text);
    void PBCancel() { m_loadCancel = true; }
    bool loadCancelled() const { return m_loadCancel; }
};

std::unique_ptr<TFrm_Statistik> createStatistikWindow(TDM_DB& dm, const QStringList& arguments, StatistikHooks hooks);
StatistikHooks programHooks(TDM_DB& dm);

} // namespace kh::statistikpaket
