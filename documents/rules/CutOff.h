#pragma once
// The cut-off of a balance: a stock article counts the lines dated after its
// stocktaking (AR_INVDATUM), an address account the lines after its
// carry-over date (AA_VJDATUM). The bookings decide it so: a line dated on or
// before the cut-off belongs to the stocktaking or the carry-over, a line
// dated after it to the movements since; a balance without a cut-off counts
// every line, and a line without a date always counts (the booking
// procedures have no date to hold it back by). Whatever replays or sums the
// lines (the data check, the year-end carry-over, the stock figures) asks
// these two, so that it counts what was booked.

#include <QDate>
#include <QString>

namespace kh {

// Whether a line of that date counts into a balance with that cut-off.
bool countsAfterCutOff(const QDate& lineDate, const QDate& cutOff);

// The same as an SQL condition over two column expressions (program text,
// never user input).
QString countsAfterCutOffSql(const QString& lineDate, const QString& cutOff);

} // namespace kh
