#pragma once
// Values in German notation, as reports print them and grids show them:
// 1.234,56 and 17.12.2026. Number formats use the classic picture notation
// with "," for thousands and "." for decimals ("#,##0.00", "0.000", "0 kg");
// the output is German whatever the picture says. A picture may have a
// second section for negative and a third for zero values ("#,##0.00;-#,##0.00;0").
// Date and time formats are Qt's ("dd.MM.yyyy", "hh:mm").

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kh {

// Default formats: whole numbers plain ("4711"), other numbers with two
// decimals and thousands ("1.234,50"), dates "dd.MM.yyyy", times "hh:mm",
// booleans "Ja"/"Nein", NULL empty. A number format given for a text that
// reads as a number formats that number (value rows carry numbers as text).
QString formatValue(const QVariant& value, const QString& format = {});

// A number picture applied to a value with four decimals. A negative value
// keeps its minus sign unless its section writes a sign of its own ("-" or
// brackets).
QString formatNumber(qint64 tenThousandths, const QString& picture);

bool isNumeric(const QVariant& value);
// Whole numbers and decimals as ten-thousandths; false when no number.
bool toTenThousandths(const QVariant& value, qint64* out);

QString germanDate(const QDate& date);
QString germanTime(const QTime& time);

} // namespace kh
