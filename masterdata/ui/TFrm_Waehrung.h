#pragma once
// "Währungen": the currencies. Number 1 is the home currency; a factor is
// the rate against it. "Test" shows what one unit of the current currency
// is worth in the home currency.

#include "masterdata/ui/CodeTableForm.h"

class QLabel;
class QPushButton;

namespace kh {

class TDMSTAMM;

class TFrm_Waehrung : public CodeTableForm
{
    Q_OBJECT
public:
    explicit TFrm_Waehrung(TDMSTAMM& stamm, QWidget* parent = nullptr);

    QPushButton* SB_Umstellung = nullptr;
    QPushButton* SB_Test = nullptr;

    // "Test": the current row's factor against the home currency's; the
    // table stays on the home currency.
    void TestClick();

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
