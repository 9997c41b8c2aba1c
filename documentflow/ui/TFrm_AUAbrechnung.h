#pragma once
// "Auftragsabrechnung": all orders with their values, computed for the
// current order or for all; sorted by order, customer, supplier or date and
// limited to a range of that key; the current order's purchase and sales
// documents with their lines, where the real purchase price of a line is
// entered (not in a locked purchase document); and the list print.

#include "documentflow/SettlementPrices.h"

#include "core/ui/TFrm_Standard.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace kh {

namespace db { class Query; }
namespace report { class DataSource; }
class TDMAUFAB;
class TDMBelegEK;
class TDMBelegVK;

class TFrm_AUAbrechnung : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_AUAbrechnung(TDMAUFAB& aufab, TDMBelegEK* ek, TDMBelegVK* vk, SettlementServices services,
                      QWidget* parent = nullptr);
    ~TFrm_AUAbrechnung() override;

    QTableView* DBG_Auftrag = nullptr;
    QTableView* DBG_EKPos = nullptr;
    QTableView* DBG_VKPos = nullptr;
    QLabel* LB_Gesperrt = nullptr;
    QCheckBox* CB_EKFilter = nullptr;
    QCheckBox* Cb_VKFilter = nullptr;
    QRadioButton* RB_Sort[4] = {};
    QLineEdit* ED_Von = nullptr;
    QLineEdit* ED_Bis = nullptr;
    QCheckBox* RS_Filter = nullptr;
    QRadioButton* RB_Alle = nullptr;

    // The list print dialog (data, mask, caption); default: ZeigeDruckDialog.
    std::function<void(report::DataSource* data, const QString& mask, const QString& caption)> DruckDialog;

    void FormActivate() override;
    void FormClose() override;
    void StartenExecute();
    void Start_AlleExecute();
    void DruckenExecute();
    void RG_SortClick(int sort);
    void RS_FilterClick();
    void DBG_AuftragDblClick();
    // The documents of the current order.
    void DokumenteZeigen();
    // The purchase price of the current purchase line.
    bool EKPreisSetzen(double preis);

private:
    TDMAUFAB& m_aufab;
    TDMBelegEK* m_ek;
    TDMBelegVK* m_vk;
    SettlementServices m_services;
    kh::db::Query* m_ekKopf = nullptr;
    kh::db::Query* m_ekPos = nullptr;
    kh::db::Query* m_vkPos = nullptr;
    int m_sort = 0;
    bool m_activated = false;
};

} // namespace kh
