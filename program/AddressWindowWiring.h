#pragma once
// The customer and supplier windows behind their menu entries.

namespace kh {

class TDMSTAMM;

// The menu entries "Kunden" and "Lieferanten" open their window modally over
// the master-data module, with the tenant's document and export directories.
void registerAddressWindows(TDMSTAMM& stamm);

} // namespace kh
