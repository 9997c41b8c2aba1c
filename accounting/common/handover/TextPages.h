#pragma once
// Plain text (the transfer protocol, the interface file) laid out as pages
// for the print preview: fixed pitch, no word wrap (a line longer than the
// page is cut at its edge), the page number at the foot. Margins are in
// millimetres, 0 to 50 each.

#include "core/report/ReportDocument.h"

#include <QStringList>

namespace kh::fibu {

struct TextMargins
{
    int links = 10, rechts = 10, oben = 10, unten = 10;
};

// Whether a margin value is accepted (0..50 mm).
bool marginValid(int mm);

// Throws std::invalid_argument for a margin outside 0..50 mm.
kh::report::ReportDocument textPages(const QStringList& lines, const TextMargins& margins);

} // namespace kh::fibu
