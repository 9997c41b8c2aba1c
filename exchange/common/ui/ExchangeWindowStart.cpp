/*
 * Covers what an exchange window does at creation and first activation: panels, single-instance
 * check, satellite start, then the notices. addStatusPanels has to run before startExchangeWindow,
 * which writes the user into panel 0.
 */
#include "exchange/common/ui/ExchangeWindowStart.h"

#include "exchange/common/ui/ExchangeWindowHooks.h"

#include "core/app/Prompts.h"
#include "core/app/SatelliteStartup.h"
#include "core/app/TDM_DB.h"
#include "core/ui/StatusBar.h"

#include <QWidget>

namespace kh::exchange {

void addStatusPanels(kh::StatusBar& bar)
{
    bar.addPanel(120);
    bar.addPanel(400, Qt::AlignLeft | Qt::AlignVCenter, kh::StatusBar::PanelWidth::Yields);
}

bool startExchangeWindow(QWidget& window, kh::SatelliteStartup& start, const ExchangeWindowHooks& hooks, kh::StatusBar& bar,
                         TDM_DB& dm)
{
    // Comes before Erstellen, so a second start ends here without going through the satellite
    // start. The callback holds window and hooks by reference and may run long after this function
    // has returned.
    if (hooks.einzigeInstanz
        && !start.EinzigeInstanz(hooks.instanzName, [&window, &hooks](const QStringList& arguments) {
               window.showNormal();
               window.raise();
               window.activateWindow();
               if (hooks.zweiterStart)
                   hooks.zweiterStart(arguments);
           }))
        return false;
    if (!start.Erstellen())
        return false;
    bar.setPanelText(0, start.user());
    dm.DatenVerzeichnisSetzen();
    return true;
}

void greetExchangeWindow(const ExchangeWindowHooks& hooks, const QString& notice)
{
    // The backup reminder is skipped where no hinweis is set; the directory notice is shown either
    // way.
    if (hooks.hinweis)
        hooks.hinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
    kh::prompts().show(kh::PromptKind::Information, QString(), notice, kh::PromptOk);
}

} // namespace kh::exchange
