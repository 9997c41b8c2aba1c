#pragma once
// "Stammdatendruck" with stored selections: a table, selection rows and sort
// rows, stored per table under a name, turned into the list and printed.

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;
class TCheckDBGrid;
class TDMSTDRUCK;

class Tfrm_Stammdruck : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit Tfrm_Stammdruck(TDMSTDRUCK& dm, QWidget* parent = nullptr);
    ~Tfrm_Stammdruck() override;

    QPushButton* SB_Aufbereiten = nullptr;
    QPushButton* SB_Drucken = nullptr;
    QComboBox* CB_Tabellen = nullptr;
    QLineEdit* Ed_Selektion = nullptr;
    QPushButton* BT_NeueSelektion = nullptr;
    QPushButton* BT_Speichern = nullptr;
    QPushButton* BT_Leer = nullptr;
    QLabel* LB_Satz = nullptr;
    DBGrid* DBG_Basis = nullptr;
    TCheckDBGrid* DBG_SELEKT = nullptr;
    QPushButton* SB_SQL = nullptr;
    QPlainTextEdit* ME_SQL = nullptr;
    DBGrid* DBG_SORT = nullptr;
    QGroupBox* RG_ART = nullptr;
    QButtonGroup* RG_Wahl = nullptr;

    // The list output dialog: data, mask, title.
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> Drucken;

    void FormActivate() override;
    void FormClose() override;
    void CB_TabellenChange();
    void NeueSelektionClick();
    void SpeichernClick();
    void LeerClick();
    void SB_SQLClick();
    void SB_AufbereitenClick();
    void SB_DruckenClick();
    int wahl() const;

private:
    bool bauen();
    void zeigeSatz();
    TDMSTDRUCK& m_dm;
    bool m_offen = false;
};

} // namespace kh
