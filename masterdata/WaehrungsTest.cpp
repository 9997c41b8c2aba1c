/*
 * Formats the quotient of two currency factors, with an early return for zero factors and
 * non-finite results.
 */
#include "masterdata/WaehrungsTest.h"

#include <cmath>

namespace kh {

QString waehrungsTestText(const QString& kuerzel, double faktor, const QString& hausKuerzel, double hausFaktor)
{
    if (faktor == 0 || hausFaktor == 0)
        return QStringLiteral("Fehler");
    const double kurs = faktor / hausFaktor;
    if (!std::isfinite(kurs))
        return QStringLiteral("Fehler");
    // Width 10 pads on the left: 0.8 becomes four blanks and "0,8000".
    const QString zahl = QString::asprintf("%10.4f", kurs).replace(u'.', u',');
    return QStringLiteral("1 ") + kuerzel + QStringLiteral(" = ") + zahl + hausKuerzel;
}

} // namespace kh
