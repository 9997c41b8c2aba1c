#pragma once
// The turnover statistics and customer/supplier turnover modules
// (TDMSTATISTIK, TDMKLUMSATZ) at their places in the start-up order, and
// the windows of the menu entries "Umsatzstatistik", "Erlösauswertung",
// "Belegjournal", "Umsatz Kunden" and "Umsatz Lieferanten".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addStatisticsListWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
