#pragma once
// "Tagesstatistik": the purchase and sales lines, documents and payments of
// a day, the day closing per article, the lot commission settlement and the
// day summary, each printed with the templates "TAG*.rtm".

#include "core/ui/TFrm_Standard.h"

#include "stock/lists/TDMTGSTAT.h"

#include <QVariantList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh {

class DBGrid;

class TFrm_TgStatistik : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_TgStatistik(TDMTGSTAT& module, QWidget* parent = nullptr);
    ~TFrm_TgStatistik() override;

    enum Seite { Artikelstatistik, Belegstatistik, Zahlungen, Tagesabschluss, Kommissionsabrechnung, Tageszusammfassung };

    QDateEdit* DE_TAGESDATUM = nullptr;
    QPushButton* BB_Aufbereiten = nullptr;
    QPushButton* BB_Drucken = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // "Artikelstatistik"
    QTabWidget* PageControl2 = nullptr;   // "Einkauf", "Verkauf"
    QLineEdit *ED_VonE = nullptr, *ED_BisE = nullptr, *Ed_VonV = nullptr, *Ed_BisV = nullptr;
    QLineEdit *CE_VonAdrE = nullptr, *CE_BisAdrE = nullptr, *CE_VonAdrV = nullptr, *CE_BisAdrV = nullptr;
    QLineEdit *CE_VonBelegE = nullptr, *CE_BisBelegE = nullptr, *CE_VonBelegV = nullptr, *CE_BisBelegV = nullptr;
    QCheckBox *CB_LSE = nullptr, *CB_REE = nullptr, *CB_GUE = nullptr, *CB_REKE = nullptr;
    QCheckBox *CB_LSV = nullptr, *CB_REV = nullptr, *CB_GUV = nullptr, *CB_REKV = nullptr;
    QCheckBox* CB_Pfand = nullptr;
    QComboBox* CB_tgSort = nullptr;
    QGroupBox* RG_Datum = nullptr;
    DBGrid* DBG_Tages = nullptr;
    // "Belegstatistik"
    QComboBox* CB_SortBeleg = nullptr;
    QGroupBox* RG_ArtBeleg = nullptr;
    QGroupBox* RG_Belegdatum = nullptr;
    DBGrid* DBG_Belege = nullptr;
    // "Zahlungen"
    QComboBox* CB_SortKasse = nullptr;
    DBGrid* DBG_Kasse = nullptr;
    // "Tagesabschluss"
    QPushButton* SB_Abschluss = nullptr;
    QComboBox* Cb_AbsSort = nullptr;
    QLabel* ST_TEXT = nullptr;
    DBGrid* DBG_Abschluss = nullptr;
    // "Kommissionsabrechnung"
    QGroupBox* RG_DatumKomm = nullptr;
    QComboBox* CB_SORTKomm = nullptr;
    QPushButton* SB_EKUpdate = nullptr;
    DBGrid* DBG_Kommission = nullptr;
    // "Tageszusammfassung"
    DBGrid* DBG_GesamtBeleg = nullptr;
    DBGrid* DBG_GesamtKasse = nullptr;

    // What the window needs from the program.
    std::function<bool()> Partieverwaltung;   // purchase option 4
    std::function<QDate()> Heute;
    std::function<void(bool show, const QString& text)> Fortschritt;
    std::function<QVariant()> SucheLiefer, SucheKunden, SucheArtikel;
    std::function<void(const QString& kz, const QString& art, qint64 nummer)> BelegInfoZeigen;
    // The list print dialog: the data, the value dataset (or none), the values
    // of the report-values row, the mask and the title.
    std::function<void(kh::db::DataSet& daten, kh::db::DataSet* werte, const QVariantList& names,
                       const QVariantList& values, const QString& mask, const QString& title)>
        Drucken;

    void FormActivate() override;
    void FormClose() override;
    void BB_AufbereitenClick();
    void BB_DruckenClick();
    void SB_AbschlussClick();
    void SB_EKUpdateClick();
    void PageControl2Change();
    void RG_ArtBelegClick();

    // The choices as the controls hold them (throws for numbers that do not convert).
    TagesAuswahl auswahl(Tagesrichtung richtung) const;
    QDate tag() const;
    // The print title of the page shown ("" when there is nothing to print).
    QString druckTitel() const;

private:
    void aufbereiten();
    void abschlussAufbereiten();
    void werteSetzen(QVariantList& names, QVariantList& values) const;
    TDMTGSTAT& m_module;
    bool m_activated = false;
};

} // namespace kh
