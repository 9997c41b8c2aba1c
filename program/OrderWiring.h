#pragma once
// The brokerage orders in the program: the order module (DMAUFTRAG) and the
// settlement values module (DMAUFAB) at their places in the start-up order,
// the order procedure, and the windows "Auftrag" and "Provisionsabrechnung".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace kh {

void addOrders(QHash<QString, std::function<QObject*(QObject*)>>& factories);

// The order window on the program's modules (also the whole of KHAGENTUR).
std::unique_ptr<QDialog> createOrderWindow(QWidget* owner);

} // namespace kh
