#pragma once
// "Auftragsabrechnung": all orders with their values, computed for the
// current order or for all; sorted by order, customer, supplier or date and
// limited to a range of that key; the current order's purchase and sales
// documents with their lines, where the real purchase price of a line is
// entered (not in a locked purchase document); and the list print.

#include "documentflow/SettlementPrices.h"

#include "core/ui/TFrm_Standard.h"

#include <functional>
#include <memory>
#include <vector>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace kh {

namespace db { class Query; }
class DBNavigator;
class RoutedEditModel;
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
    // The order's purchase and sales documents, one at a time.
    DBNavigator* NAV_EK = nullptr;
    DBNavigator* NAV_VK = nullptr;
    QPushButton* SB_Lieferinfo = nullptr;
    QPushButton* SB_LFBelegInfo = nullptr;
    QPushButton* sb_kdInfo = nullptr;
    QPushButton* SB_BEInfo = nullptr;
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
    // A click on a column title: the order number, customer, supplier and
    // date columns select their sort option; the others do nothing.
    void DBG_AuftragTitleBtnClick(int column);
    // F3: "Suchen nach : <field>" for the current column, then the first
    // order whose value starts with the text (case ignored).
    void DBG_AuftragKeyDown(int key);

    // The input box of the column search; nullopt when cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt)> Eingabe;
    // The documents of the current order.
    void DokumenteZeigen();
    // The lines of the current purchase or sales document.
    void EKPositionenZeigen();
    void VKPositionenZeigen();
    // Moving along the purchase lines: the sales line with the same reference number.
    void DS_EK_PosDataChange();
    // The purchase price of the current purchase line.
    bool EKPreisSetzen(kh::Currency preis);
    // A value typed into the current purchase line (P-Nr, St/kg, quantity,
    // purchase price), posted with its follow-ups.
    bool EKPositionSetzen(const QString& field, const QVariant& value);
    bool EKPositionUebernehmen(const EinkaufsPositionsWerte& werte);
    // Freight, extra costs and revenue typed into the order list.
    void AuftragWertSetzen(const QString& field, const QVariant& value);
    void SB_LieferinfoClick();
    void sb_kdInfoClick();
    void SB_LFBelegInfoClick();
    void SB_BEInfoClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMAUFAB& m_aufab;
    TDMBelegEK* m_ek;
    TDMBelegVK* m_vk;
    SettlementServices m_services;
    kh::db::Query* m_ekKopf = nullptr;
    kh::db::Query* m_ekPos = nullptr;
    kh::db::Query* m_vkPos = nullptr;
    kh::db::Query* m_vkKopf = nullptr;
    RoutedEditModel* m_ekModel = nullptr;
    std::vector<std::unique_ptr<report::DataSource>> m_pipelineSources;
    // Binds the module's pipelines and makes them reachable (or not) for the reports.
    void pipelinesZeigen(bool on);
    int m_sort = 0;
    bool m_activated = false;
};

} // namespace kh
