#include "masterdata/PriceCalculation.h"

#include "core/base/GlobalRounding.h"

namespace kh {

namespace {

// a x (100 + p) / 100 with one rounding to four decimals, halves away from zero.
Currency mitProzent(Currency a, Currency p)
{
    constexpr __int128 hundred = __int128(100) * Currency::Scale;
    const __int128 num = __int128(a.raw()) * (hundred + p.raw());
    __int128 q = num / hundred;
    const __int128 r = num % hundred;
    if (2 * (r < 0 ? -r : r) >= hundred)
        q += num < 0 ? -1 : 1;
    return Currency::fromRaw(std::int64_t(q));
}

} // namespace

Currency vkPreis(Currency ekPreis, Currency prozent, Currency betrag, bool prozentModus, bool aufrunden)
{
    Currency preis = Bereinigt2NK(prozentModus ? mitProzent(ekPreis, prozent) : ekPreis + betrag);
    if (aufrunden)
        preis = RoundUpToNULL(preis);
    return preis;
}

void vkPreiseRechnen(Currency ekPreis, const Preiskalkulation& kalk, std::array<Currency, PreislistenAnzahl>& preise)
{
    for (int n = 0; n < PreislistenAnzahl; ++n)
        if (kalk.listen[size_t(n)])
            preise[size_t(n)] =
                vkPreis(ekPreis, kalk.prozent[size_t(n)], kalk.betrag[size_t(n)], kalk.prozentModus, kalk.aufrunden);
}

Currency preisAusPreis(Currency quelle, Currency prozent, Currency betrag)
{
    // mitProzent gives source x (100 + p) / 100; the markup alone is that minus the source.
    return quelle + Bereinigt2NK(mitProzent(quelle, prozent) - quelle) + betrag;
}

} // namespace kh
