#pragma once
// The print layout of the year-end closing's protocol.

#include <QStringList>

namespace kh::report { class Report; }

namespace kh {

// A4, the page header "Protokoll Jahresabschluss" with the closing year and
// the print date, the protocol text growing over as many pages as it needs,
// and the page footer "Seite n von m". The report is set to the screen.
void jahresabschlussReport(report::Report& report, const QStringList& protokoll, int jahr);

} // namespace kh
