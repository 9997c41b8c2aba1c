#pragma once
// The daily and monthly statistics: the data module TDMTGSTAT at its place
// in the start-up order, the procedure SET_EKINVK, and the windows of the
// menu entries "Tagesstatistik" and "Monatsstatistik".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addDailyStatistics(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
