#pragma once
// The smallest currency factor the system takes. Amounts are converted with
// the factor as typed, and a factor at or below half a millionth makes the
// converted amounts meaningless (a division by it leaves every money range);
// the currency window and the document header refuse it when it is entered.

#include <QString>

namespace kh {

inline constexpr double kKleinsterWaehrungsfaktor = 0.0000005;

inline bool waehrungsfaktorZulaessig(double faktor) { return faktor > kKleinsterWaehrungsfaktor; }

inline QString waehrungsfaktorZuKlein()
{
    return QStringLiteral("Der Währungsfaktor muss größer als 0,0000005 sein !");
}

} // namespace kh
