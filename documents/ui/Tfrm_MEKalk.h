#pragma once
// "Mengenkalkulator": changes the price kind of one article line between
// per colli and per unit, converting quantity, sales and purchase price by
// the line's St/kg.

#include "core/ui/TFrm_Standard.h"

#include "documents/EntryDialogRules.h"

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;

class Tfrm_MEKalk : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit Tfrm_MEKalk(kh::db::DataSet& zeilen, QWidget* parent = nullptr);

    QComboBox* CB_Preisart = nullptr;      // the line's price kind, shown only
    QGroupBox* GB_Preisartenwechsel = nullptr;
    QListWidget* LB_Ziel = nullptr;
    QLineEdit* ED_StKg = nullptr;
    QLineEdit* ED_Menge = nullptr;
    QLabel* LA_Preis = nullptr;
    QLineEdit* ED_Preis = nullptr;
    QLineEdit* ED_EKPreis = nullptr;
    QPushButton* BB_Uebernehmen = nullptr;
    QPushButton* BB_Abbruch = nullptr;

    void FormShow() override;
    void FormActivate() override;
    void reject() override;

    // Leaving the St/kg field: the new quantity and prices; false (with a
    // message) when St/kg cannot convert the line.
    bool StKgExit();
    void UebernehmenClick();

private:
    // Fills the working fields and the target list from the line.
    void aktivieren();
    kh::db::DataSet& m_zeilen;
    DataBinder* m_binder = nullptr;
    bool m_aktiviert = false;
    int m_preisart = 0;
    double m_menge = 0;
    // The St/kg text the working values were last computed for; empty: not yet.
    std::optional<QString> m_gerechnetFuer;
};

} // namespace kh
