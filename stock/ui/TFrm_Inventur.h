#pragma once
// "Inventur": prepares the stocktaking rows for a range, takes the counted
// figures in the grid (F5 IST = SOLL, F6 zero), books and empties the table.

#include "core/ui/TFrm_Standard.h"

#include <QModelIndex>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; class StoredProc; }

namespace kh {

class DBGrid;
class TDMBESTAND;

class TFrm_Inventur : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Inventur(TDMBESTAND& module, kh::db::StoredProc& invDaten, kh::db::StoredProc& invBuchen,
                  QWidget* parent = nullptr);
    ~TFrm_Inventur() override;

    QPushButton* InBuchen = nullptr;
    QPushButton* INVDaten = nullptr;
    QPushButton* INErase = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QPushButton* NeuArtikel = nullptr;
    QLineEdit* CE_VART = nullptr;
    QLineEdit* CE_BART = nullptr;
    QLineEdit* CE_VWGR = nullptr;
    QLineEdit* CE_BWGR = nullptr;
    QDateEdit* DE_INVENTUR = nullptr;
    QLineEdit* ME_SELEKT = nullptr;
    QComboBox* CB_SORT = nullptr;
    QCheckBox* CB_NULL = nullptr;
    QCheckBox* CB_EKPREISE = nullptr;
    QCheckBox* CB_AutoMENGE = nullptr;
    QLineEdit* Ed_Suchen = nullptr;   // "Suchen nach Artikel-Nr."
    QLabel* ST_KEY = nullptr;
    DBGrid* DBG_INventur = nullptr;
    DBGrid* DBG_Artikel = nullptr;

    // CheckBelegdatum: false for a date before the business year.
    std::function<bool(const QDate&)> CheckBelegdatum;
    // The article and product-group pick lists: the chosen key, null when none.
    std::function<QVariant()> SucheArtikel;
    std::function<QVariant()> SucheWGR;
    // The text F3 searches the current column for; empty when cancelled.
    std::function<QString(const QString& field)> Suchtext;
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;
    // The range fields kept between runs ("Frm_Inventur\").
    std::function<QString(const QString& key, const QString& fallback)> iniLesen;
    std::function<void(const QString& key, const QString& value)> iniSchreiben;

    void FormActivate() override;
    void FormClose() override;
    void INVDatenExecute();
    void InBuchenExecute();
    void INEraseExecute();
    void NeuArtikelExecute();
    // F3: the current column searched for a text from the first row.
    void Suchen();
    // The incremental search on the article number.
    void SuchenNachArtikel(const QString& text);
    void IstGleichSoll();   // F5 on the current row
    void NullSetzen();      // F6

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMBESTAND& m_module;
    kh::db::StoredProc& m_daten;
    kh::db::StoredProc& m_buchen;
    bool m_activated = false;
    void showCurrentRow();
    void columnLeft(const QModelIndex& now, const QModelIndex& before);
    void rangeButton(QLineEdit* field, const std::function<QVariant()>& suche);
};

} // namespace kh
