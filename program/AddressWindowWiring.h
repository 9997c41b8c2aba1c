#pragma once
// The customer and supplier windows behind their menu entries.

#include <QString>

namespace kh {

class TDMSTAMM;

// "Alle Dateien|*.*|WORD|*.DOC" as the file dialog writes it.
QString dialogFilter(const QString& filter);

// The menu entries "Kunden" and "Lieferanten" open their window modally over
// the master-data module, with the tenant's document and export directories.
void registerAddressWindows(TDMSTAMM& stamm);

} // namespace kh
