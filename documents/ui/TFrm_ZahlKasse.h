#pragma once
// "Kasse": the amount due, the amount given and the change at the end of a
// cash sale. OK only while the change is not negative; aborting gives 0.

#include "core/ui/TFrm_Standard.h"

#include "core/base/Currency.h"

class QLineEdit;
class QPushButton;

namespace kh {

class TFrm_ZahlKasse : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_ZahlKasse(Currency zahlbetrag, QWidget* parent = nullptr);

    QLineEdit* ED_Zahlbetrag = nullptr;
    QLineEdit* ED_Gegeben = nullptr;
    QLineEdit* ED_Zurueck = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Abbruch = nullptr;

    // The amount given: what was typed, 0 after an abort.
    Currency gegeben() const { return m_gegeben; }

    void reject() override;

private:
    void GegebenChange();

    Currency m_zahlbetrag;
    Currency m_gegeben;
};

} // namespace kh
