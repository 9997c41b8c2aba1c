#pragma once
// "Hauswährung umstellen": another currency becomes the home currency. The
// memo shows the instructions and then the log of the run; the status text
// at the bottom repeats its last line. One run per window.

#include "masterdata/HWUmstellung.h"

#include "core/ui/TFrm_Standard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kh {

class DBGrid;
class TDMBASIS;
class TDMSTAMM;

class TFrm_HWUM : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_HWUM(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    // "Aktuelle Hauswährung"
    QLineEdit* ED_AltNummer = nullptr;
    QLineEdit* ED_AltBezeichnung = nullptr;
    QLineEdit* ED_AltKuerzel = nullptr;
    QLineEdit* ED_AltKurs = nullptr;
    QCheckBox* CB_Kunden = nullptr;
    QCheckBox* CB_Lieferanten = nullptr;
    DBGrid* DBG_Waehrung = nullptr;
    // "Neue Hauswährung"
    QLineEdit* ED_NeuNummer = nullptr;
    QLineEdit* ED_NeuBezeichnung = nullptr;
    QLineEdit* ED_NeuKuerzel = nullptr;
    QLineEdit* ED_NeuKurs = nullptr;
    QCheckBox* CB_NeuEuro = nullptr;
    QLabel* LB_Status = nullptr;
    QPushButton* SB_Start = nullptr;

    HWUmstellung& umstellung() { return m_umstellung; }

    void FormActivate() override;
    void FormClose() override;
    // A double click in the grid: the row becomes the new home currency.
    void WaehrungWaehlen();
    // "Hauswährung umstellen"
    void SB_StartClick();

private:
    void neueZeigen(const WA_REC& w);

    TDMSTAMM& m_stamm;
    HWUmstellung m_umstellung;
    bool m_aktiviert = false;
};

} // namespace kh
