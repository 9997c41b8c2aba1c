#pragma once
// The sales entry of the program: "Warenausgangsbeleg" for the sales menu
// entries and cash sale, connected to the searches, rights, password,
// protocol, numbering, payments and deposit summary.

class TDM_DB;

namespace kh {

struct VKBelegUmgebung;

// The services the program hands the sales entry window.
VKBelegUmgebung vkUmgebung(TDM_DB& dm);

// Registers the sales entry window for the menu; needs the sales document
// module (DMBelegVK).
void registerSalesEntryWindows(TDM_DB& dm);

} // namespace kh
