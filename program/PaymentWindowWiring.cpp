/*
 * Registers the payments window under one class name and lets the action of the menu entry choose
 * between suppliers and customers. The payments module is looked up when the entry is opened, not
 * at registration.
 */
#include "program/PaymentWindowWiring.h"

#include "program/HookList.h"
#include "program/WindowHooks.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Mahnung.h"
#include "documentflow/ui/TFrm_Zahlungen.h"

#include <memory>
#include <stdexcept>

namespace kh {

void registerPaymentWindows()
{
    // Registered directly instead of through openModal, whose create callback receives the owner
    // but not the entry. The comparison ignores case, so "opek" also selects the suppliers; every
    // other action selects the customers.
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Zahlungen"), [](QWidget* owner, const MenuEntryDef& entry) {
        // The purchase entry ("OPEK") shows the suppliers, the sales entry the customers.
        const int modus = entry.action.compare(QLatin1String("OPEK"), Qt::CaseInsensitive) == 0
            ? TFrm_Zahlungen::Lieferanten
            : TFrm_Zahlungen::Kunden;
        std::unique_ptr<TFrm_Zahlungen> window;
        if (!runTagged(QStringLiteral("ZA-(1)"), [&] {
                if (!DMOP)
                    throw std::runtime_error("Das Zahlungsmodul fehlt.");
                window = std::make_unique<TFrm_Zahlungen>(*DMOP, modus, owner);
            })
            || !window)
            return;
        TFrm_Zahlungen* w = window.get();
        w->MahnungDialog = [w](const QList<GridColumnState>& layout) {
            std::unique_ptr<TFrm_Mahnung> mahnung = MahnFenster(*DMOP, layout, w);
            reportHooks(QStringLiteral("TFrm_Mahnung"), hooksOf(*mahnung));
            mahnung->exec();
            return 0;
        };
        // Follows the assignment of MahnungDialog so that the report covers it.
        reportHooks(entry.windowClass, hooksOf(*window));
        window->setWindowTitle(entry.windowCaption);
        window->exec();
    });
}

} // namespace kh
