#pragma once
// The address-article module (DMADRART) at its place in the start-up order
// and the windows of the menu entries "Adress-Artikel-Info",
// "Artikel-Adress-Info" and "Lager/Partien".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

// Adds TDMADRART to the start-up factories (over the central data module's
// connection) and registers the three windows; each opens modally over the
// modules as they stand when the entry is chosen.
void addAddressArticleWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
