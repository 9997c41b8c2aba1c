#pragma once
// Document printing in the program: the report data module (DMREPORT) at its
// place in the start-up order, the document modules' datasets offered to the
// print dialog, and the dialog's services.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addDocumentPrintModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
