#pragma once
// The main-article window "Hauptartikel": the catalogue entry of a product on
// four pages (master data, additional data, prices and stock, turnover), the
// grid of all main articles, the number entry that finds or creates an
// article, duplicating, deleting and the sales-price calculation.

#include "core/ui/TFrm_Standard.h"

#include "core/db/DataSet.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kh::db { class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;
class DataBinder;
class TDMBASIS;
class TDMSTAMM;

class TFrm_Hauptartikel : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    TFrm_Hauptartikel(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent = nullptr);
    ~TFrm_Hauptartikel() override;

    // ---- hooks the program sets ---------------------------------------------------
    // KISTENHOF.INI (placement and page kept under "HAUPTARTIKEL\<user>"); empty: not kept.
    QString IniDatei;
    QString Benutzer;
    // The input box of "Duplizieren" (caption, prompt); nullopt when cancelled.
    std::function<std::optional<QString>(const QString&, const QString&)> Eingabe;
    // TDM_DB.CloseAllADSDatasets; default: every dataset of the connection.
    std::function<void()> AlleSchliessen;

    // ---- operations ----------------------------------------------------------------
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void NeuClick();
    void LoeschenClick();
    void DuplizierenClick();
    void VKPreiseRechnenClick();
    // The number entry field left by Enter (true) or otherwise.
    void NummerVerlassen(bool perEnter);
    // The saving question of Esc and of leaving the master-data page.
    void SpeichernFragen();

    // ---- controls ------------------------------------------------------------------
    DBNavigator* Navigator = nullptr;
    QPushButton *SB_Loeschen = nullptr, *SB_Neu = nullptr, *SB_Duplizieren = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    QLineEdit* ED_Nummer = nullptr;
    QLabel* LB_Hinweis = nullptr;
    QComboBox *CB_Art = nullptr, *CB_Region = nullptr, *CB_ME = nullptr, *CB_Preisart = nullptr,
              *CB_Preisart2 = nullptr;
    QComboBox *CB_WGR = nullptr, *CB_VersLand = nullptr, *CB_ULand = nullptr, *CB_Pfand = nullptr,
              *CB_SSEK = nullptr, *CB_SSVK = nullptr, *CB_GPMaterial = nullptr, *CB_VPMaterial = nullptr,
              *CB_GPModell = nullptr, *CB_Kulturcode = nullptr, *CB_Frachtgruppe = nullptr;
    QLineEdit* ED_Selekt = nullptr;
    QCheckBox *CB_Lager = nullptr, *CB_Sperre = nullptr;
    QPushButton* SB_VKRechnen = nullptr;
    QGroupBox* GB_Lagerwerte = nullptr;
    QLineEdit* ED_Suche = nullptr;
    QLabel* LB_Suche = nullptr;
    DBGrid* Grid = nullptr;
    // Entry fields by column (upper case) for the tests and the focus rules.
    QMap<QString, QWidget*> Felder;
    // Stock values by column of ARTIKEL.
    QMap<QString, QLabel*> Lagerwerte;
    QVBoxLayout* UmsatzPanels = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    QWidget* stammSeite();
    QWidget* zusatzSeite();
    QWidget* preisSeite();
    QWidget* umsatzSeite();
    QLineEdit* feld(const QString& column, int maxLength = 0);
    QComboBox* auswahl(const QString& column);
    QCheckBox* haken(const QString& column, const QString& caption);
    void auswahlFuellen();
    void seitenButtons();
    void nummerZeigen();
    void lagerwerteZeigen();
    void umsatzZeigen();
    void suchen(const QString& text);
    void warengruppeGewechselt();
    void formularSpeichern();

    TDMSTAMM& m_stamm;
    TDMBASIS& m_basis;
    DataBinder* m_binder = nullptr;
    kh::db::DataSetModel* m_model = nullptr;
    QVariant m_wgrVorher;
    bool m_geoeffnet = false;
    bool m_nummerPerEnter = false;
    bool m_wgrPerTaste = false; // a key in the product group is being handled
    int m_seite = 0; // page shown before the current one
};

} // namespace kh
