#pragma once
// The brokerage orders in the program: the order module (DMAUFTRAG) and the
// settlement values module (DMAUFAB) at their places in the start-up order,
// the order procedure, and the windows "Auftrag" and "Provisionsabrechnung".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addOrders(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
