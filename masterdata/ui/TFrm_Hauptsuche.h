#pragma once
// The article searches of document entry: the main-article search
// "Suchen nach Hauptartikeln" (articles, their prices, stock and, where lots
// are chosen here, the article's lots) and the stock-article search
// "Suchen in Lagertabelle". Both work on the caller's tables and leave them
// on the chosen rows.

#include "core/app/DocumentContext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; class Table; }

namespace kh {

class DBGrid;

// The option strings of the parameter row and the run's lot management.
struct SuchOptionen
{
    QString st;   // PA_ST, general options
    QString vk;   // PA_VK, sales options
    bool partieverwaltung = false;   // purchase option 4, as the central module took it over
};

// The lot pick dialog (lots of the main-article table's current article);
// answers 1 and the chosen PA_NUMMER on OK.
using PartieWahl = std::function<int(kh::db::DataSet& haupt, kh::db::DataSet& partien, qint64& partie)>;
void setPartieWahl(PartieWahl wahl);

// The mask "Neuerfassung Hauptartikel" on the main-article table's new row;
// answers its modal result (QDialog::Accepted to create the article).
using NeuerHauptartikel = std::function<int(kh::db::DataSet& haupt)>;
void setNeuerHauptartikel(NeuerHauptartikel maske);

class TFrm_Hauptsuche : public QDialog
{
    Q_OBJECT
public:
    TFrm_Hauptsuche(kh::db::Table& haupt, kh::db::DataSet& lager, kh::db::DataSet* partien, const SuchOptionen& opt,
                    DocumentContext& beleg, QWidget* parent = nullptr);

    QLineEdit* Ed_Suchfeld = nullptr;
    QLabel* Lb_Suchen = nullptr;
    QLabel* Lb_Tasten = nullptr;
    QCheckBox* CB_Gesperrt = nullptr;   // "Nur nicht gesperrte Artikel anzeigen"
    QCheckBox* CB_Filter = nullptr;     // "Suchen nach Artikelnummer mit Filter"
    DBGrid* ArtikelGrid = nullptr;
    DBGrid* PartieGrid = nullptr;       // null when the lots are not shown
    DBGrid* PreisGrid = nullptr;        // the current article's price levels
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;
    QPushButton* BB_Duplizieren = nullptr;   // F8

    void OK();
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tasteGedrueckt(QObject* watched, QKeyEvent* key);
    void losgelassen(int key, const QString& text);
    void filterSetzen();
    void partieWahl();
    void duplizieren();
    kh::db::Table& m_haupt;
    kh::db::DataSet& m_lager;
    kh::db::DataSet* m_partien;
    SuchOptionen m_opt;
    DocumentContext& m_beleg;
    bool m_nummer = true;
};

// Modal result 1 (OK) or 2; on OK the main-article table stands on the
// article and beleg.gewaehltePartie holds the chosen lot (0: none).
int SucheHauptArtikel(kh::db::Table& haupt, kh::db::DataSet& lager, kh::db::DataSet* partien,
                      const SuchOptionen& opt, DocumentContext& beleg);

class TFrm_Haupt1Suche : public QDialog
{
    Q_OBJECT
public:
    TFrm_Haupt1Suche(kh::db::Table& lager, kh::db::DataSet& haupt, const SuchOptionen& opt,
                     QWidget* parent = nullptr);

    QLineEdit* Ed_Suchfeld = nullptr;
    QLabel* Lb_Suchen = nullptr;
    QCheckBox* CB_Gesperrt = nullptr;   // "Nur nicht gesperrte anzeigen"
    QCheckBox* CB_Bestand = nullptr;    // "Nur Artikel mit Bestand anzeigen"
    QCheckBox* CB_Filter = nullptr;     // "Suchen nach Artikelnummer mit Filter"
    DBGrid* LagerGrid = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bedingungSetzen();
    kh::db::Table& m_lager;
    SuchOptionen m_opt;
    bool m_nummer = true;
};

// Modal result 1 (OK) or 2; the stock-article table stands on the choice.
// The boxes' conditions are removed again when the search closes.
int SucheHaupt1Artikel(kh::db::Table& lager, kh::db::DataSet& haupt, const SuchOptionen& opt);

} // namespace kh
