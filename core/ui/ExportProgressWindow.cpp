/*
 * Supplies grid exports with callbacks that show, advance and hide the one shared window
 * Frm_Abbruch.
 */
#include "core/ui/ExportProgressWindow.h"

#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace kh {

GridExportProgress exportProgressWindow()
{
    GridExportProgress p;
    p.show = [](const QString& caption) {
        ShowAbbruch(caption, QString(), QString());
        if (Frm_Abbruch) {
            // A cancel left over from an earlier export would otherwise stop this one at its first
            // step.
            Frm_Abbruch->Abbruch = false;
            Frm_Abbruch->PB_Abbruch->setRange(0, 100);
            Frm_Abbruch->PB_Abbruch->setValue(0);
        }
    };
    p.step = [](const QString& text) {
        if (!Frm_Abbruch)
            return true;
        Frm_Abbruch->Lb_Abbruch->setText(text);
        QProgressBar* bar = Frm_Abbruch->PB_Abbruch;
        // The bar wraps before its maximum: 98 goes to 99, then 99 to 0.
        bar->setValue(bar->value() + 1 >= bar->maximum() ? 0 : bar->value() + 1);
        // Delivers a waiting click on cancel before the flag is read below.
        QApplication::processEvents();
        return !Frm_Abbruch->Abbruch;
    };
    p.hide = [] { HideAbbruch(); };
    return p;
}

} // namespace kh
