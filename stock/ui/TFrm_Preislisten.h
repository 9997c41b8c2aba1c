#pragma once
// "Preislisten": the prices of the main articles by article and product-group
// ranges, selection code, blocked articles and stock; the normal list, the
// weekly prices of one price list or the prices changed since a day; printed
// with a header and footer text, or exported to Excel.

#include "stock/PriceLists.h"

#include "core/ui/TFrm_Standard.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kh::db { class DataSet; class Query; }

namespace kh {

class DBGrid;
class DBNavigator;

class TFrm_Preislisten : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Preislisten(db::Query& liste, QWidget* parent = nullptr);
    ~TFrm_Preislisten() override;

    QPushButton* SB_Daten = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QPushButton* SB_Excel = nullptr;
    DBNavigator* Navigator = nullptr;   // first, prior, next, last over the list
    QLineEdit* ED_VonArtikel = nullptr;
    QLineEdit* ED_BisArtikel = nullptr;
    QLineEdit* ED_VonWGR = nullptr;
    QLineEdit* ED_BisWGR = nullptr;
    QComboBox* CB_Sortierung = nullptr;
    QCheckBox* CB_NurBestand = nullptr;
    QCheckBox* CB_OhneGesperrte = nullptr;
    QLineEdit* ED_Selektion = nullptr;
    QCheckBox* CB_Absolut = nullptr;
    QComboBox* CB_Kopftext = nullptr;
    QComboBox* CB_Fusstext = nullptr;
    QListWidget* LB_Preislisten = nullptr;
    QCheckBox* CB_Woche = nullptr;
    QCheckBox* CB_Aenderung = nullptr;
    QDateEdit* DE_Aenderung = nullptr;
    DBGrid* DBG_Preise = nullptr;

    // The list output dialog with the value row: data, names, values, mask, title.
    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                       const QString& title)>
        Drucken;
    // The article ("Artikel") and product-group ("WGR") pick lists: true with the picked value.
    std::function<bool(const QString& liste, QVariant& wert)> Suche;
    // The grid's Excel export (the save dialog is the export's own).
    std::function<void(QTableView* grid)> ExcelExport;
    // The kept settings (key, default) and their saving.
    std::function<QString(const QString& key, const QString& def)> Einstellung;
    std::function<void(const QString& key, const QString& value)> EinstellungSpeichern;

    void FormActivate() override;
    void FormClose() override;
    void SB_DatenClick();
    void SB_DruckenClick();
    void SB_ExcelClick();
    void WocheClick();
    void HistoryLoeschen();
    PreislistenAuswahl auswahl() const;

private:
    void einstellungenLaden();
    void einstellungenSpeichern();
    void zurHistory(QComboBox* box);
    db::Query& m_liste;
    bool m_aktiviert = false;
};

} // namespace kh
