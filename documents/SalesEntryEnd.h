#pragma once
// Ending the entry of a sales document's lines (Esc in a line grid): the
// print question, and in cash sale the payment booked at once or asked for.
// The window hands in its dialogs and commands; the rules here need no widgets.

#include "documents/rules/DocumentRulesContext.h"
#include "documents/SalesLineEntry.h"

#include "core/base/Currency.h"

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

struct VKEndeDienste
{
    bool druckenMoeglich = false;   // the print button is enabled
    bool zahlungMoeglich = false;   // the payment button is enabled
    std::function<void()> drucken;  // the print dialog
    // The cash dialog for an amount; false when cancelled, else the amount given.
    std::function<bool(Currency betrag, Currency& gegeben)> kasse;
    // Appends and posts the payment row (amount, amount given) and marks the document paid.
    std::function<void(Currency betrag, Currency gegeben)> zahlungBuchen;
    // The payment command.
    std::function<void()> zahlungErfassen;
    // The protocol entry of a cancelled cash dialog (action "KASSE").
    std::function<void(const QString& text)> protokoll;
};

// Runs the end of entry on the current header. Errors of the payment step: "VK-(21) ".
void VKErfassungBeenden(VKGrid grid, const DocumentRulesContext& ctx, kh::db::DataSet& kopf, const VKEndeDienste& d);

} // namespace kh
