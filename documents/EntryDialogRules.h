#pragma once
// The arithmetic and rules of the document entry dialogs, without widgets:
// the price-kind change of one line, the change in the cash dialog and which
// line values the line information window lets the clerk change.

#include "core/base/Currency.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kh {

// --- price-kind change ---------------------------------------------------------

// What the calculator offers for a line of price kind preisart (0: per colli).
struct PreisartZiele
{
    QStringList ziele;      // target kinds, the first one preselected
    QString preisCaption;   // caption of the line's price
};
PreisartZiele preisartZiele(int preisart);

// The line's new values for St/kg stKg.
struct PreisartWechsel
{
    double menge = 0;
    Currency einzelpreis;
    Currency ekPreis;
};

// A unit-priced line (preisart not 0) multiplies its prices by St/kg, a
// colli-priced line divides them by it; the quantity is St/kg x colli.
// Prices are kept as currency (four decimals, halves to even). Empty for a
// colli-priced line with St/kg 0, which has no price per unit.
std::optional<PreisartWechsel> rechnePreisartWechsel(int preisart, double stKg, double kolli, Currency einzelpreis,
                                                     Currency ekPreis);

// The price kind stored for the chosen target (index into preisartZiele):
// a unit-priced line becomes colli-priced (0), a colli-priced line takes
// index + 1 (1 = kg, 2 = pieces).
int neuePreisart(int preisart, int zielIndex);

// --- cash dialog -------------------------------------------------------------------

// "Zurück" for what was given against what is due; OK only while it is not negative.
Currency kasseZurueck(Currency zahlbetrag, Currency gegeben);
bool kasseOkErlaubt(Currency zurueck);

// --- line information ----------------------------------------------------------------

// Whether the line information window lets the clerk change field (any case).
bool belegPosInfoAenderbar(const QString& feld);
// The stock flag may only be switched on: a stock-effective line stays so.
bool lagerKzAenderungErlaubt(bool vorher, bool nachher);

} // namespace kh
