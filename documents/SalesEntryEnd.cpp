/*
 * Runs the closing steps of line entry in a fixed order: first the print question for any sale,
 * then the payment for a cash sale with a current header. BarZahlungSofort decides whether the
 * payment is booked here or only offered through the payment command.
 */
#include "documents/SalesEntryEnd.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSet.h"

namespace kh {

namespace {
} // namespace

void VKErfassungBeenden(VKGrid grid, const DocumentRulesContext& ctx, kh::db::DataSet& kopf, const VKEndeDienste& d)
{
    if (ctx.vkOption(VkOpt::SofortDrucken) && d.druckenMoeglich && askYesNo(QStringLiteral("Beleg drucken ?")) && d.drucken)
        d.drucken();
    if (!ctx.barverkauf || !kopf.Active() || kopf.IsEmpty())
        return;
    withTag(QStringLiteral("VK-(21) "), [&] {
        if (!ctx.vkOption(VkOpt::BarZahlungSofort)) {
            if (d.zahlungMoeglich && askYesNo(QStringLiteral("Zahlung erfassen ?")) && d.zahlungErfassen)
                d.zahlungErfassen();
            return;
        }
        // A document already marked paid is not booked a second time.
        if (kopf.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean() || !d.zahlungBuchen)
            return;
        const Currency brutto = kopf.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency();
        if (grid == VKGrid::Erweitert) {
            d.zahlungBuchen(brutto, Currency());
            return;
        }
        if (brutto == Currency())
            return;
        Currency gegeben;
        // Without the Kasse option or a dialog, gegeben stays zero and the payment is still
        // booked; only a cancelled dialog stops it.
        if (ctx.vkOption(VkOpt::Kasse) && d.kasse && !d.kasse(brutto, gegeben)) {
            if (d.protokoll)
                d.protokoll(QStringLiteral("Abbruch Barkasse"));
            return;
        }
        d.zahlungBuchen(brutto, gegeben);
    });
}

} // namespace kh
