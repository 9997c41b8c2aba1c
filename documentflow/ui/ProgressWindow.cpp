/*
 * Builds the callbacks through which a run reports to the shared progress window. They hold no
 * window of their own but look at the global Frm_Abbruch on each call, so start has to come before
 * the others show anything.
 */
#include "documentflow/ui/ProgressWindow.h"

#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace kh {

RunProgress progressWindow(const QString& caption)
{
    RunProgress p;
    p.start = [caption](int maximum) {
        ShowAbbruch(caption, QString(), QString());
        if (Frm_Abbruch) {
            Frm_Abbruch->Abbruch = false;
            // At least 1, because a range of 0 to 0 turns a QProgressBar into a busy indicator.
            Frm_Abbruch->PB_Abbruch->setRange(0, std::max(1, maximum));
            Frm_Abbruch->PB_Abbruch->setValue(0);
        }
    };
    p.step = [](int position, const QString& text) {
        // Window messages once per unit: the window repaints and takes the cancel button.
        QApplication::processEvents();
        if (!Frm_Abbruch)
            return false;
        if (position >= 0)
            Frm_Abbruch->PB_Abbruch->setValue(position);
        if (!text.isEmpty())
            Frm_Abbruch->Lb_Abbruch->setText(text);
        // True asks the run to stop.
        return Frm_Abbruch->Abbruch;
    };
    p.detail = [](const QString& text) {
        if (Frm_Abbruch)
            Frm_Abbruch->Lb_Abbruch1->setText(text);
    };
    p.finish = [] { HideAbbruch(); };
    return p;
}

} // namespace kh
