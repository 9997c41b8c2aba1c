#pragma once
// "Pfandkisten": the deposit types for returnable crates and pallets, their
// tax keys, accounts and price, the stock the documents keep, and the list
// print "Drucken".

#include "masterdata/ui/CodeTableForm.h"

#include <functional>

class QComboBox;
class QPushButton;

namespace kh {

namespace report { class DataSource; }
class TDMSTAMM;

class TFrm_Pfandart : public CodeTableForm
{
    Q_OBJECT
public:
    explicit TFrm_Pfandart(TDMSTAMM& stamm, QWidget* parent = nullptr);
    ~TFrm_Pfandart() override;

    QComboBox* CB_SSEK = nullptr;
    QComboBox* CB_SSVK = nullptr;
    QPushButton* SB_Drucken = nullptr;

    // The list print dialog (data, template mask, caption); default: ZeigeDruckDialog.
    std::function<void(report::DataSource* data, const QString& mask, const QString& caption)> DruckDialog;

    // "Drucken": the dialog over the deposit types with the templates "PF*.rtm";
    // an empty table: "Keine Daten vorhanden !".
    void DruckenClick();

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
