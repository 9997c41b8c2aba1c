#pragma once
// The document takeover and the collective invoices: their modules (DMWANDELN,
// DMSAMMEL, DMSAMMELEK) at their places in the start-up order, and the two
// collective-invoice windows of the sales and purchase menus.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addCollectiveModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
