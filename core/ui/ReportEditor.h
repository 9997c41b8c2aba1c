#pragma once
// The template editor of the print dialogs: the template's XML text with a
// live preview of its first pages over the data the dialog has bound.

#include "core/report/ReportDocument.h"
#include "core/ui/TFrm_Standard.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kh {

class ReportPageView;
class TDMGLOBAL;

class ReportEditor : public TFrm_Standard
{
    Q_OBJECT
public:
    ReportEditor(TDMGLOBAL& dm, const QString& caption, QWidget* parent = nullptr);

    QPlainTextEdit* ED_Text = nullptr;
    ReportPageView* PV_Vorschau = nullptr;
    QLabel* LB_Status = nullptr;
    QPushButton* BB_Speichern = nullptr;

    // Asks for a file name when the template has none yet; tests put in their own.
    std::function<QString()> askName;

    // Loads the module's current template, or starts an empty one, before
    // the editor is first shown (its activation may come late or never, e.g.
    // when the window manager keeps the focus elsewhere).
    void FormActivate() override;
    void loadCurrent();
    // Reads the text and lays out the preview; false (and the reason in the
    // status line) when the text is no valid template.
    bool refreshPreview();
    // Writes the text to the template file; false when it is invalid or cannot be written.
    bool save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDMGLOBAL& m_dm;
    report::ReportDocument m_preview;
    QTimer* m_timer = nullptr;
    bool m_loaded = false;
};

void ZeigeReportEditor(TDMGLOBAL& dm, const QString& caption);

} // namespace kh
