/*
 * Adds the cash payment callback to the sales window's structure, handing the window's payment,
 * document and customer tables to the payments module.
 */
#include "program/SalesEntryEndWiring.h"

#include "core/app/Prompts.h"
#include "documentflow/SalesPayment.h"
#include "documentflow/TDMOP.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"

namespace kh {

void vkBarZahlungAnschliessen(VKBelegUmgebung& umgebung)
{
    // The context callback is copied here, so it must be set before this call; if it is empty, a
    // default context is used.
    umgebung.barZahlung = [kontext = umgebung.context](TDMBelegVK& vk, Currency betrag, Currency gegeben) {
        if (!DMOP) {
            showInformation(QStringLiteral("Die Zahlungserfassung ist in diesem Programmstand noch nicht vorhanden !"));
            return;
        }
        VKBarZahlung(*DMOP, vk.Tb_ZahlungVK, vk.TB_BelegVK, vk.Tb_KdVK, betrag, gegeben,
                     kontext ? kontext() : DocumentRulesContext{});
    };
}

} // namespace kh
