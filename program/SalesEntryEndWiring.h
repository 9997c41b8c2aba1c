#pragma once
// The cash payment that ends a cash sale's line entry, booked by the
// payments module.

namespace kh {

struct VKBelegUmgebung;

// Fills umgebung.barZahlung: a payment row of the document's amount with the
// amount given, the document marked fully paid, in one transaction.
void vkBarZahlungAnschliessen(VKBelegUmgebung& umgebung);

} // namespace kh
