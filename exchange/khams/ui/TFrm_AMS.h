#pragma once
// KHAMS's main window "AMS-System": the run's parameters, the producer list
// (visible entries and, index for index, the bare supplier numbers), the
// results, the run log, the switch-list editor and the query display. The
// files are the widget-free TDMAMS's; the window hands it the values of its
// controls and shows what comes back.

#include "exchange/khams/rules/TDMAMS.h"

#include "core/app/SatelliteStartup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
namespace kh { class DirectoryEdit; }
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QStatusBar;
class QTabWidget;
class QTableView;
class TDM_DB;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh::khams {

inline constexpr int AmsMenuEntry = 53;

// What talks to the outside; the program fills it, tests replace it.
struct AmsWindowHooks
{
    kh::SatelliteStartup::Login login;
    // The exchange mail dialog: subject, directory, recipient, attachment, text, mask.
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&)>
        mail;
    // The list print dialog over a dataset: template mask and caption.
    std::function<void(kh::db::DataSet& daten, const QString& mask, const QString& caption)> druck;
    // The file viewer on a directory.
    std::function<void(const QString& directory)> viewer;
    // File dialogs of the switch-list editor (directory, file name); empty: cancelled.
    std::function<QString(const QString& dir, const QString& name)> oeffnenDialog, speichernDialog;
};

class TFrm_AMS : public QDialog
{
    Q_OBJECT

public:
    TFrm_AMS(TDM_DB& dm, QStringList arguments, AmsWindowHooks hooks, QWidget* parent = nullptr);
    ~TFrm_AMS() override;

    bool created() const { return m_created; }
    // The first activation; false when the program ends.
    bool FormActivate();
    TDMAMS* dmams() { return m_ams.get(); }

    void Bt_StartenClick();
    void SB_MailClick();
    void SB_OnlineClick();
    void SB_AMSClick();
    void SB_DruckenClick();
    void ErzeugerUebernehmenClick();
    void AlleUebernehmenClick();
    void ErzeugerLoeschenClick();
    void AlleLoeschenClick();
    void SwitchOeffnenClick();
    void SwitchSpeichernClick();
    void SqlAnzeigen(bool ernte);
    void PageChange();
    void ArtClick();
    QString letztesVerzeichnis() const { return m_lastDir; }
    QStringList erzeugerNummern() const { return m_nummern; }

    QTabWidget* PageControl = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton *Bt_Starten = nullptr, *SB_Mail = nullptr, *SB_Online = nullptr, *SB_AMS = nullptr,
                *SB_Drucken = nullptr;
    QLabel* WartenLabel = nullptr;
    kh::DirectoryEdit* DE_OutputPath = nullptr;
    QStatusBar* SB1 = nullptr;   // the application's hints
    QDateEdit *DateTimePickerVon = nullptr, *DateTimePickerBis = nullptr;
    QListWidget* RxCLB_Art = nullptr;
    QGroupBox *RG_Einkauf = nullptr, *RG_Verkauf = nullptr;
    QRadioButton *RB_Vertrag = nullptr, *RB_NichtVertrag = nullptr, *RB_OhneVertrag = nullptr, *RB_MitVertrag = nullptr;
    QCheckBox* Cb_Switchliste = nullptr;
    QPushButton *SB_SqlErnte = nullptr, *SB_SqlVerkauf = nullptr;
    QTableView *dbgLiefer = nullptr, *dbgErnte = nullptr, *dbgVerkauf = nullptr;
    QPushButton *Bt_Uebernehmen = nullptr, *Bt_AlleUebernehmen = nullptr, *Bt_Loeschen = nullptr,
                *Bt_AlleLoeschen = nullptr, *Bt_ProtokollLoeschen = nullptr;
    QListWidget* LB_Erzeuger = nullptr;
    QPlainTextEdit *MM_Protokoll = nullptr, *RE_Switchliste = nullptr, *MM_SQL = nullptr;
    QPushButton *Bt_SwitchOeffnen = nullptr, *Bt_SwitchSpeichern = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QString iniPath() const;
    QString logPath() const;
    QString switchPath() const;
    void restoreSettings();
    void storeSettings();
    void guarded(const QString& tag, const std::function<void()>& fn);

    TDM_DB& m_dm;
    AmsWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<TDMAMS> m_ams;
    std::unique_ptr<kh::db::Query> m_liefer;
    std::unique_ptr<kh::db::DataSetModel> m_lieferModel, m_ernteModel, m_verkaufModel;
    QStringList m_nummern;   // the bare supplier numbers, parallel to LB_Erzeuger
    QString m_lastDir;
    bool m_created = false, m_activated = false, m_closed = false;
};

// The program's wiring: main() and the tests build the window the same way.
std::unique_ptr<TFrm_AMS> createAmsWindow(TDM_DB& dm, const QStringList& arguments, AmsWindowHooks hooks);
// The hooks of the real program (mail through the exchange mail dialog).
AmsWindowHooks programHooks();

// The viewer "AMS-Schnittstellendateien" on a directory, shown modally.
void ZeigeAMSDateien(const QString& directory);

} // namespace kh::khams
