#pragma once
// KHKASSE's main window "Kassenbuch": the current cash day with its figures,
// the entry mask for bookings, the take-over of cash payments, the calendar
// of earlier days, recompute and print. Opening and closing of days go
// through the data module; this window only collects input and shows.

#include "office/khkasse/rules/TDMKASSE.h"
#include "office/khkasse/rules/Textverlauf.h"

#include "core/app/SatelliteStartup.h"
#include "core/ui/TFrm_Standard.h"

#include <functional>
#include <memory>

class QAction;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TDM_DB;

namespace kh {
class DBNavigator;
class RechnerEdit;
namespace db { class DataSetModel; }
namespace report { class DataSource; }
}

namespace kh::kasse {

inline constexpr int KasseHelpContext = 10078;
// The cash book's entry in the main menu's rights list.
inline constexpr int KasseMenuEntry = 91;

// What talks to the outside; the program fills it, tests replace it.
struct KasseHooks
{
    kh::SatelliteStartup::Login login;
    std::function<void(const QString& text)> notice;   // the framed notice window
    // The list print dialog over the bookings (the day in the first pipeline).
    std::function<void(kh::report::DataSource* buchungen, const QString& mask, const QString& caption)> druck;
    // The text editor on a file; true when saved.
    std::function<bool(const QString& path)> textDatei;
    // The customer (true) or supplier pick list; null when nothing was chosen.
    std::function<QVariant(bool kunden)> adresseSuchen;
};
KasseHooks programHooks();

// The colours of a booking row: a receipt black on yellow, others maroon on white.
struct ZeilenFarben { QColor text, grund; };
ZeilenFarben zeilenFarben(const QString& art);

class TFrm_Kasse : public kh::TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Kasse(TDM_DB& dm, QStringList arguments, KasseHooks hooks, QWidget* parent = nullptr);
    ~TFrm_Kasse() override;

    bool created() const { return m_created; }
    // The first activation: database, tables, settings, the day steps.
    // False when the program ends.
    bool ErsteAktivierung();
    TDMKASSE* dmkasse() { return m_kasse.get(); }
    void setTextDatei(decltype(KasseHooks::textDatei) editor) { m_hooks.textDatei = std::move(editor); }
    void setDruck(decltype(KasseHooks::druck) druck) { m_hooks.druck = std::move(druck); }
    Textverlauf& textverlauf() { return m_verlauf; }

    // Tool bar
    kh::DBNavigator* DBNavigator1 = nullptr;
    QPushButton *BB_Open = nullptr, *BB_Close = nullptr, *BB_Print = nullptr, *BB_Neu = nullptr;
    QTabWidget* PG = nullptr;
    // "Maskenansicht"
    QWidget* Panel8 = nullptr;
    QComboBox* DBC_EA = nullptr;
    QLabel* DBT_Lfd = nullptr;
    QLineEdit* DBE_BelegNr = nullptr;
    QDateEdit* DBD_Belegdatum = nullptr;
    kh::RechnerEdit* DBC_Betrag = nullptr;
    QLineEdit* DBC_Text = nullptr;
    QPushButton* DBC_TextButton = nullptr;
    QLineEdit* DBE_Datum = nullptr;
    QLineEdit* DBE_GeldKonto = nullptr;
    QLineEdit* DBE_Gegenkonto = nullptr;
    QComboBox* DBL_Zahlart = nullptr;
    QLineEdit* DBE_Hinweis = nullptr;
    QPushButton* SB_Save = nullptr;
    QLabel *ST_Anfang = nullptr, *ST_Ende = nullptr, *ST_Einnahmen = nullptr, *ST_Ausgaben = nullptr,
           *ST_Bestand = nullptr, *ST_Waehrung = nullptr, *ST_Kurs = nullptr;
    QCheckBox* CB_OK = nullptr;
    QTableView* DBG_KASSE = nullptr;
    // "Zahlungen"
    QRadioButton* RG_ZahlArt[3] = {};
    QGroupBox* GB_ADR = nullptr;
    QLabel *ST_Von = nullptr, *ST_Bis = nullptr;
    QLineEdit *ED_VON = nullptr, *ED_BIS = nullptr;
    // The pick buttons of the range fields (F4 does the same).
    QAction *ED_VONButton = nullptr, *ED_BISButton = nullptr;
    QCheckBox* CB_NurDatum = nullptr;
    QListWidget* CB_Zahlarten = nullptr;
    QPushButton *BB_Ansicht = nullptr, *BB_Uebernahme = nullptr, *SB_CheckALL = nullptr, *SB_uncheckALL = nullptr;
    QTableView* DBU_Zahlungen = nullptr;
    // Its hint is the listing statement as it last ran.
    QToolButton* SpeedButton1 = nullptr;
    kh::DBNavigator* DBNavigator2 = nullptr;
    // "Übersicht"
    QCalendarWidget* MC1 = nullptr;
    QLabel* ST1 = nullptr;
    QTableView* DBG_Kasse1 = nullptr;
    QLabel *ST_Anfang1 = nullptr, *ST_Ende1 = nullptr, *ST_Bestand1 = nullptr;

    void SetButtons();
    void BB_OpenClick();
    void BB_CloseClick();
    void BB_NeuClick();
    void SB_SaveClick();
    void DBC_TextExit();
    void DBC_TextButtonClick();
    void Neurechnen1Click();
    void BB_PrintClick();
    void PGChange(int page);
    void MC1Click(const QDate& date);
    void RG_ZahlArtClick(int auswahl);
    void ED_VONButtonClick();
    void ED_BISButtonClick();
    void BB_AnsichtClick();
    void BB_UebernahmeClick();
    void FormClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMask(QWidget* page);
    void buildPayments(QWidget* page);
    void buildOverview(QWidget* page);
    bool tagesSchritte();
    // A new day as at start: the earlier open day closed, the opening dialog. False when cancelled.
    bool neuerTag(StartSchritt schritt, Currency vortag);
    // The customer or supplier pick list by the selection; a chosen number replaces the field's text.
    void adresseWaehlen(QLineEdit* feld);
    void maskeInDatensatz();
    void maskeLeeren();
    void zeigeTag();
    void abbrechenBuchung();
    void beenden();

    TDM_DB& m_dm;
    KasseHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<TDMKASSE> m_kasse;
    Textverlauf m_verlauf;
    std::unique_ptr<kh::db::DataSetModel> m_bookings, m_bookings1, m_payments;
    bool m_created = false;
    bool m_open = false;
    bool m_closed = false;
};

std::unique_ptr<TFrm_Kasse> createKasseWindow(TDM_DB& dm, const QStringList& arguments, KasseHooks hooks);

} // namespace kh::kasse
