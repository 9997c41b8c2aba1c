#pragma once
// The article-price window "Artikelpreise": the purchase price and the ten
// sales price levels of all main articles in one grid, their recalculation
// from a calculation table or from one level into another, a filter that
// limits every bulk run, and the weekly price lists with their validity.

#include "core/ui/TFrm_Standard.h"

#include "masterdata/PriceCalculation.h"

#include "core/db/DataSet.h"

#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSetModel; }

namespace kh {

class ArtikelpreisSitzung;
class DBGrid;
class DBNavigator;
class DataBinder;
class TDMSTAMM;
struct ArtikelpreisFilter;

class TFrm_Artikelpreise : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    explicit TFrm_Artikelpreise(TDMSTAMM& stamm, QWidget* parent = nullptr);
    ~TFrm_Artikelpreise() override;

    // ---- hooks the program sets ---------------------------------------------------
    // Pick lists of product groups, articles and countries (key or null).
    std::function<void(QVariant&)> SucheWGR, SucheArtikel, SucheEGS;
    // TDM_DB.CloseAllADSDatasets; default: every dataset of the connection.
    std::function<void()> AlleSchliessen;

    ArtikelpreisSitzung* sitzung() const { return m_sitzung.get(); }

    // ---- operations ----------------------------------------------------------------
    void FormActivate() override;
    void FormClose() override;
    void FilterSetzenClick();
    void FilterAufhebenClick();
    void NeuBerechnenClick();
    void AusfuehrenClick();
    void WochenlistenAnlegenClick();
    void GeltungUebernehmenClick();
    void WochenpreiseUebernehmenClick();
    // The check list of the price lists was clicked.
    void ListenfilterGeaendert();
    // The calculation table as the controls show it.
    Preiskalkulation tabelleLesen() const;
    ArtikelpreisFilter filterLesen() const;

    // ---- controls ------------------------------------------------------------------
    DBNavigator* Navigator = nullptr;
    QLineEdit* ED_Suche = nullptr;
    QCheckBox* CB_Automatisch = nullptr;
    QFrame* SH_Filter = nullptr;
    QLabel* LB_Filter = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    DBGrid* GR_Preise = nullptr;
    QLineEdit *ED_WGRVon = nullptr, *ED_WGRBis = nullptr, *ED_ArtVon = nullptr, *ED_ArtBis = nullptr,
              *ED_ULand = nullptr, *ED_VersLand = nullptr, *ED_Herkunft = nullptr;
    QCheckBox* CB_OhneGesperrte = nullptr;
    QPushButton *SB_FilterSetzen = nullptr, *SB_FilterAufheben = nullptr;
    std::array<QCheckBox*, PreislistenAnzahl> CB_Liste{};
    std::array<QLineEdit*, PreislistenAnzahl> ED_Prozent{};
    std::array<QLineEdit*, PreislistenAnzahl> ED_Betrag{};
    QCheckBox *CB_Prozent = nullptr, *CB_Betrag = nullptr, *CB_Aufrunden = nullptr;
    QPushButton* SB_NeuBerechnen = nullptr;
    QComboBox *CB_Quelle = nullptr, *CB_Ziel = nullptr;
    QLineEdit *ED_AufProzent = nullptr, *ED_AufBetrag = nullptr;
    QPushButton* SB_Ausfuehren = nullptr;
    DBGrid* GR_Artikel = nullptr;
    std::array<QLineEdit*, PreislistenAnzahl> ED_PL{};
    DBGrid* GR_Wochen = nullptr;
    QLineEdit *ED_Von = nullptr, *ED_Bis = nullptr;
    QListWidget* LB_Listen = nullptr;
    QPushButton *SB_Anlegen = nullptr, *SB_Geltung = nullptr, *SB_Uebernehmen = nullptr;
    QLabel* LB_Tasten = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    QWidget* preisSeite();
    QWidget* kalkulationSeite();
    QWidget* wochenSeite();
    void tabelleZeigen(const Preiskalkulation& kalk);
    void tabelleUebernehmen();
    void modusFarben();
    void filterAnzeige(bool gesetzt);
    void statusZeigen();
    void spaltenRechte();
    void suchen(const QString& text);
    void picken(const std::function<void(QVariant&)>& suche, QLineEdit* edit);

    TDMSTAMM& m_stamm;
    std::unique_ptr<ArtikelpreisSitzung> m_sitzung;
    DataBinder* m_binder = nullptr;
    kh::db::DataSetModel* m_preisModel = nullptr;
    kh::db::DataSetModel* m_artikelModel = nullptr;
    kh::db::DataSetModel* m_wochenModel = nullptr;
    bool m_zeigen = false;
};

} // namespace kh
