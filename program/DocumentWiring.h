#pragma once
// The document part of the program: the stored-procedure module (DMPROCS) at
// its place in the start-up order.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

// Adds the stored-procedure module to the start-up factories; it is created
// on the central data module's connection, which comes first in the order.
void addDocumentModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
