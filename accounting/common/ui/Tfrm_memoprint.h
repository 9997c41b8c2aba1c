#pragma once
// The print preview of plain text ("Drucken"): the text as pages with
// adjustable margins in millimetres, page buttons, refresh and print. It
// prints through the suite's printer access, like every other print.

#include "accounting/common/handover/TextPages.h"

#include <QDialog>

class QPrintPreviewWidget;
class QPushButton;
class QSpinBox;

namespace kh::fibu {

class Tfrm_memoprint : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_memoprint(QStringList lines, QWidget* parent = nullptr);

    QPrintPreviewWidget* Preview = nullptr;
    QPushButton *SB_1 = nullptr, *SB_2 = nullptr, *SB_3 = nullptr, *SB_4 = nullptr;
    QPushButton *btn1 = nullptr, *btn2 = nullptr;
    QSpinBox *SE_1 = nullptr, *SE_2 = nullptr, *SE_3 = nullptr, *SE_4 = nullptr;   // links, rechts, oben, unten

    const kh::report::ReportDocument& document() const { return m_doc; }
    void btn1Click();   // "Aktualisieren"
    void btn2Click();   // "Drucken"

private:
    QStringList m_lines;
    kh::report::ReportDocument m_doc;
};

// Shows the text in the preview modally.
void ZeigeTextDruck(const QStringList& lines, QWidget* parent = nullptr);

} // namespace kh::fibu
