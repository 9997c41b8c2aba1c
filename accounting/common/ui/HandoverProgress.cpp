/*
 * Runs one step of a HandoverRun and passes its percentages and texts to the progress window;
 * without a window the step runs just the same.
 */
#include "accounting/common/ui/HandoverProgress.h"

#include "accounting/common/handover/HandoverRun.h"

#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <memory>

namespace kh::fibu {

void underProgress(HandoverRun& run, const QString& tag, const std::function<void()>& step)
{
    std::unique_ptr<kh::AbbruchLauf> lauf;
    if (kh::Frm_Abbruch)
        lauf = std::make_unique<kh::AbbruchLauf>(QStringLiteral("FIBU-Übernahme"), QStringLiteral("FIBU - Übergabe"));
    run.fortschritt = [&lauf](int percent, const QString& text) {
        if (lauf) {
            lauf->Text(text);
            lauf->Schritt(percent);
        }
    };
    kh::runTagged(tag, step);
    // Emptied because the callback refers to the local lauf, which ends with this function.
    run.fortschritt = {};
}

} // namespace kh::fibu
