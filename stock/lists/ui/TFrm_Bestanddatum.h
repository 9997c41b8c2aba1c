#pragma once
// "Bestandsliste nach Datum": the stock of a range of articles recomputed up
// to a date from their movements beside the stored stock, shown and printed.

#include "core/ui/TFrm_Standard.h"

#include "stock/lists/StockByDate.h"

#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMQUERY;

class TFrm_Bestanddatum : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Bestanddatum(TDMQUERY& module, QWidget* parent = nullptr);
    ~TFrm_Bestanddatum() override;

    QAction* Aufbereiten = nullptr;
    QAction* Drucker = nullptr;
    QPushButton* BB_Aufbereiten = nullptr;
    QPushButton* BB_Drucker = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QDateEdit* DE_Bis = nullptr;
    QLineEdit* Ed_ArtVon = nullptr;
    QLineEdit* Ed_ARtBis = nullptr;
    QGroupBox* RG_DatARt = nullptr;
    QRadioButton* RB_Lieferdatum = nullptr;
    QRadioButton* RB_Belegdatum = nullptr;
    QCheckBox* CB_NurLager = nullptr;
    QCheckBox* CB_OhneNULL = nullptr;
    DBGrid* DBG_Bestand = nullptr;

    // What the window needs from the program.
    std::function<bool()> ekOption19;   // quantities beside the packages
    std::function<void(bool show)> Fortschritt;
    // The list with the choice it was prepared with as the value row.
    std::function<void(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values,
                       const QString& mask, const QString& title)>
        Drucken;

    void FormActivate() override;
    void FormClose() override;
    void AufbereitenExecute();
    void DruckerExecute();

    // The choice as the controls hold it.
    BestanddatumAuswahl auswahl() const;

    // Whether the grid shows the quantity columns (set at the first activation).
    bool mengenSichtbar() const { return m_mengen; }

private:
    void zeigeMengen();
    TDMQUERY& m_module;
    BestanddatumAuswahl m_aufbereitet;   // the choice the open list was prepared with
    bool m_activated = false;
    bool m_mengen = false;
};

} // namespace kh
