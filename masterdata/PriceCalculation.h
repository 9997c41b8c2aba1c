#pragma once
// The sales prices of a main article from its purchase price: per price list
// a markup in percent or as an amount, rounded to whole cents, optionally up
// to the next 5 cents. The article-price window, its automatic calculation on
// post and the database procedure SET_EKPREISINHA all compute with this one
// function, so a price never depends on where it was recalculated.

#include "core/base/Currency.h"

#include <array>

namespace kh {

constexpr int PreislistenAnzahl = 10;

struct Preiskalkulation
{
    // Lists whose price is recalculated; the others keep theirs.
    std::array<bool, PreislistenAnzahl> listen{true, true, true, true, true, true, true, true, true, true};
    std::array<Currency, PreislistenAnzahl> prozent{}; // markup in percent per list
    std::array<Currency, PreislistenAnzahl> betrag{};  // markup as an amount per list
    bool prozentModus = true; // true: percent markups, false: amounts
    bool aufrunden = false;   // up to the next multiple of 0.05
};

// One list: percent mode EK x (100 + p) / 100, amount mode EK + amount, both
// computed to four decimals and rounded to two (halves away from zero), then
// rounded up to 5 cents when asked.
Currency vkPreis(Currency ekPreis, Currency prozent, Currency betrag, bool prozentModus, bool aufrunden);

// All ten lists: prices holds the current prices and gets the new ones of the checked lists.
void vkPreiseRechnen(Currency ekPreis, const Preiskalkulation& kalk, std::array<Currency, PreislistenAnzahl>& preise);

// Price from price ("Ausführen"): source + (source x percent / 100 rounded to
// two decimals) + amount. Only the percentage part is rounded.
Currency preisAusPreis(Currency quelle, Currency prozent, Currency betrag);

} // namespace kh
