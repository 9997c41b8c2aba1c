#pragma once
// The columns of the payments window's open-items grid. The dunning list
// takes that grid's layout and shows its columns under the same captions.

#include <QString>

#include <cstddef>

namespace kh {

struct OffenePostenSpalte
{
    const char* feld;
    const char* titel;
};

inline constexpr OffenePostenSpalte kOffenePostenSpalten[] = {
    {"BE_BELEGART", "Art"},       {"BE_NUMMER", "Belegnummer"}, {"BE_DATUM", "Belegdatum"},
    {"BE_FALLDAT", "fällig am"},  {"BE_NAME1", "Name"},         {"BE_BRUTTO", "Brutto"},
    {"BE_ZAHLBETRAG", "bezahlt"}, {"BE_SKBETRAG", "Skonto"},    {"BE_OP", "OP"}};

// The caption of an open-items column; empty for a field the grid does not show.
inline QString offenePostenTitel(const QString& feld)
{
    for (const OffenePostenSpalte& s : kOffenePostenSpalten)
        if (feld.compare(QLatin1String(s.feld), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(s.titel);
    return {};
}

} // namespace kh
