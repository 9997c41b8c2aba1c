#pragma once
// "Adressgruppen": the address groups with the default conditions their
// customers and suppliers take (price list, discounts, commission, flags).
// Group 0 is "<ohne>".

#include "masterdata/ui/CodeTableForm.h"

class QComboBox;

namespace kh {

class TDMSTAMM;

class TFrm_AdressGr : public CodeTableForm
{
    Q_OBJECT
public:
    explicit TFrm_AdressGr(TDMSTAMM& stamm, QWidget* parent = nullptr);

    QComboBox* CB_Preisliste = nullptr;

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
