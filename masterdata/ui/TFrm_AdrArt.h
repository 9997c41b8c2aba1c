#pragma once
// "Adress-Artikel-Informationen": customers and suppliers with the articles
// each buys or delivers. Articles are added from the article pick list; the
// partner's number, EAN, prices and percentages are edited in the relation
// grid; a customer's graduated prices open from "Staffelpreise".

#include "masterdata/ui/AdrArtDruck.h"

#include "core/ui/TFrm_Standard.h"

#include <QVariant>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kh::db { class DataSet; class DataSetModel; class Table; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMADRART;

class TFrm_AdrArt : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_AdrArt(TDMADRART& dm, QWidget* parent = nullptr);
    ~TFrm_AdrArt() override;

    // One page per side: the address list and the relations of its current address.
    struct Seite
    {
        DBGrid* Adressen = nullptr;
        DBGrid* Relationen = nullptr;
        DBNavigator* Zeilen = nullptr;
        QComboBox* Sortierung = nullptr;
        QLineEdit* ArtikelSuche = nullptr;
        kh::db::DataSetModel* AdressModell = nullptr;
        kh::db::DataSetModel* RelationModell = nullptr;
    };
    Seite Kunden, Lieferanten;
    DBNavigator* Navigator = nullptr;
    QLineEdit* ED_Suchen = nullptr;
    QPushButton *SB_Hinzufuegen = nullptr, *SB_Drucken = nullptr, *SB_Staffelpreise = nullptr;
    QTabWidget* PC_Seiten = nullptr;
    QAction* AdrArtPreise = nullptr;

    // Pick lists, the graduated-price dialog, the input box of F3 and the
    // print dialog; set by tests, the program's own by default.
    std::function<QVariant()> SucheKunde, SucheLieferant, SucheArtikel;
    std::function<int(kh::db::DataSet& adressen, kh::db::DataSet& relation)> Staffelpreise;
    std::function<std::optional<QString>(const QString& caption, const QString& prompt)> Eingabe;
    ListenDruck Drucken;

    bool kundenSeite() const;
    kh::db::Table& relationen();
    kh::db::Table& adressen();

    void FormActivate() override;
    void FormClose() override;
    void SeiteWechseln();
    void AdresseSuchen(bool auswahl);
    void ArtikelSuchen(bool auswahl);
    void Sortieren();
    void SpaltenSuche();
    void ArtikelHinzufuegenClick();
    void StaffelpreiseClick();
    void StaffelButtonSetzen();
    void DruckenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* seite(Seite& s, bool kunden);
    TDMADRART& m_dm;
    RelationenPipeline m_pipeline;
    bool m_aktiviert = false;
};

} // namespace kh
