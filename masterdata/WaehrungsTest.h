#pragma once
// The text of the currency window's "Test" button: what one unit of a
// currency is worth in the home currency. A factor is read as home units per
// unit of the currency (a document price times its factor is the home price),
// so the value is the currency's factor over the home currency's factor.

#include <QString>

namespace kh {

// "1 " + kuerzel + " = " + value as "%10.4f" with a decimal comma + home
// short name, e.g. "1 $ =     0,8000€"; "Fehler" when either factor is 0
// or the value is no finite number.
QString waehrungsTestText(const QString& kuerzel, double faktor, const QString& hausKuerzel, double hausFaktor);

} // namespace kh
