#pragma once
// The stock modules (TDMLAGER, TDMLAGERST, TDMBESTAND) at their places in
// the start-up order, the stock procedures, and the windows of the menu
// entries "Lagerbuchung", "Pfandbuchung", "Inventur", "Kontoauszuege",
// "KontoauszugPfand" and "Verfuegbarkeit".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addStockWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
