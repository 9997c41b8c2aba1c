#pragma once
// The document list module (DMBELEG) at its place in the start-up order.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

// Adds the document list module to the start-up factories; it is created on
// the central data module's connection, which comes first in the order.
void addDocumentListModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
