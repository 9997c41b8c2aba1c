#pragma once
// The payments data module (DMOP) at its place in the start-up order, fed
// from the central data module.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addPaymentModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
