/*
 * Stateless rules for the entry dialogs: callers pass the current values in and store the results
 * themselves. The three price-kind functions belong together and each branches on preisart being
 * zero or not, so targets, converted prices and stored kind agree only when all get the same old
 * preisart.
 */
#include "documents/EntryDialogRules.h"

#include "core/base/Money.h"

namespace kh {

PreisartZiele preisartZiele(int preisart)
{
    if (preisart != 0)
        return {{QStringLiteral("Kolli")}, QStringLiteral("Stck/Kg-Preis")};
    return {{QStringLiteral("kg"), QStringLiteral("stück")}, QStringLiteral("Kolli-Preis")};
}

std::optional<PreisartWechsel> rechnePreisartWechsel(int preisart, double stKg, double kolli, Currency einzelpreis,
                                                     Currency ekPreis)
{
    PreisartWechsel w;
    w.menge = stKg * kolli;
    if (preisart != 0) {
        w.einzelpreis = einzelpreis.times(stKg, Rounding::HalfEven, 4);
        w.ekPreis = ekPreis.times(stKg, Rounding::HalfEven, 4);
        return w;
    }
    if (stKg == 0)
        return std::nullopt;
    // The rounding can cost the last decimal on a round trip: 10.00 per colli at 3 kg gives
    // 3.3333, and 3.3333 times 3 gives 9.9999.
    w.einzelpreis = einzelpreis.dividedBy(stKg, Rounding::HalfEven, 4);
    w.ekPreis = ekPreis.dividedBy(stKg, Rounding::HalfEven, 4);
    return w;
}

int neuePreisart(int preisart, int zielIndex)
{
    // The offset keeps 0 for colli: "stück" at index 1 is stored as 2.
    return preisart != 0 ? zielIndex : zielIndex + 1;
}

Currency kasseZurueck(Currency zahlbetrag, Currency gegeben)
{
    return gegeben - zahlbetrag;
}

bool kasseOkErlaubt(Currency zurueck)
{
    return zurueck >= Currency();
}

bool belegPosInfoAenderbar(const QString& feld)
{
    static const QStringList aenderbar{
        "BP_HANDELSKLASSE", "BP_HERKUNFT", "BP_ULAND",   "BP_VERSLAND", "BP_REGION",  "BP_KALIBER",  "BP_MASSE",
        "BP_EKPREIS",       "BP_FRACHTGR", "BP_KULTURCODE", "BP_QUALISTUFE", "BP_SOCKELHALLE", "BP_KJEP",
        "BP_VKDATUM",       "BP_KST",      "BP_KTR",     "BP_KART",     "BP_LAGERART", "BP_WGR",     "BP_PREISART",
        "BP_EZOK",          "BP_LAGER"};
    return aenderbar.contains(feld.toUpper());
}

bool lagerKzAenderungErlaubt(bool vorher, bool nachher)
{
    return !vorher || nachher;
}

} // namespace kh
