#pragma once
// "Währungen": the currencies. Number 1 is the home currency; a factor is
// the rate against it. "Test" shows what one unit of the current currency
// is worth in the home currency; "Hauswährungsumstellung" makes another
// currency the home currency.

#include "masterdata/ui/CodeTableForm.h"

class QLabel;
class QPushButton;

namespace kh {

class TDMBASIS;
class TDMSTAMM;

class TFrm_Waehrung : public CodeTableForm
{
    Q_OBJECT
public:
    // basis: the code-list module the home-currency change needs (null: the
    // change cannot be opened).
    TFrm_Waehrung(TDMSTAMM& stamm, TDMBASIS* basis, QWidget* parent = nullptr);

    QPushButton* SB_Umstellung = nullptr;
    QPushButton* SB_Test = nullptr;

    // "Test": the current row's factor against the home currency's; the
    // table stays on the home currency.
    void TestClick();
    // "Hauswährungsumstellung": the home-currency change, modally, over the
    // currency table this window keeps open.
    void UmstellungClick();

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
    TDMBASIS* m_basis = nullptr;
};

} // namespace kh
