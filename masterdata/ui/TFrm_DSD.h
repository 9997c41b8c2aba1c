#pragma once
// "DSD-Stammdaten": the packaging materials of the packaging-levy scheme
// with their rate per kilogram or piece, and a page "Information" on who
// has to take part.

#include "masterdata/ui/CodeTableForm.h"

class QPlainTextEdit;
class QTabWidget;

namespace kh {

class TDMSTAMM;

class TFrm_DSD : public CodeTableForm
{
    Q_OBJECT
public:
    explicit TFrm_DSD(TDMSTAMM& stamm, QWidget* parent = nullptr);

    QTabWidget* Seiten = nullptr;
    QPlainTextEdit* ME_Information = nullptr;

    // The text of the page "Information".
    static QString informationsText();

protected:
    void Oeffnen() override;
    void Schliessen() override;

private:
    TDMSTAMM& m_stamm;
};

} // namespace kh
