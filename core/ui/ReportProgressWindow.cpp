#include "core/ui/ReportProgressWindow.h"

#include "core/report/ReportProgress.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>

namespace kh {

namespace {

// Pages come far faster than a window repaints; the page number shows at
// this pace, the cancel request is asked at every page.
constexpr int RepaintMs = 100;

struct ReportRun
{
    std::optional<AbbruchLauf> lauf;
    QElapsedTimer shown;
};

} // namespace

void installReportProgress()
{
    auto run = std::make_shared<ReportRun>();
    report::OutputProgress& service = report::outputProgress();
    service.begin = [run](const QString& caption) {
        run->lauf.emplace(caption, QStringLiteral("Seiten werden erzeugt"));
        run->shown.start();
    };
    service.step = [run](int pages) {
        if (!run->lauf)
            return false;
        if (run->shown.elapsed() < RepaintMs)
            return run->lauf->Abgebrochen();
        run->shown.restart();
        run->lauf->Text(QStringLiteral("Seite %1").arg(pages));
        return run->lauf->Schritt(-1);
    };
    service.end = [run] { run->lauf.reset(); };
}

} // namespace kh
