#pragma once
// The purchase entry of the program: "Wareneingangsbeleg" for the purchase
// menu entries and the supplement window's connections to the searches,
// code lists and report pipelines.

class TDM_DB;

namespace kh {

// Registers the purchase entry window for the menu and fills the supplement
// window's program services; needs the purchase document module (DMBelegEK).
void registerPurchaseEntryWindows(TDM_DB& dm);

} // namespace kh
