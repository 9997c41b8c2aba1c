#pragma once
// "Steuerschlüssel": the tax keys with their VAT rates and the accounting
// contra accounts. Numbers come from the master-data module.

#include "masterdata/ui/CodeTableForm.h"

namespace kh {

class TDMSTAMM;

class TFrm_Steuer : public CodeTableForm
{
    Q_OBJECT
public:
    explicit TFrm_Steuer(TDMSTAMM& stamm, QWidget* parent = nullptr);

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
