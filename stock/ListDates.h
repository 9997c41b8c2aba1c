#pragma once
// A date typed into a list's date field ("31.12.2026", day and month with one
// digit, a two-digit year is 20yy, as DatumOK checks it); invalid for any
// other text.

#include <QDate>
#include <QString>

namespace kh {

QDate listenDatum(const QString& text);

} // namespace kh
