#pragma once
// The maintenance windows behind their menu entries ("Reorganisation",
// "Datenpruefung", "Archivierung") and the data modules TDMABSCHLUSS and
// TDMCHECK at their places in the start-up order, over the central data
// module's connection.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class TDM_DB;

namespace kh {

void addMaintenanceModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);
void registerMaintenanceWindows(TDM_DB& dm);
// The procedures of the data check, the closing, the turnover runs and the clearing.
void registerMaintenanceProcedureBodies();

} // namespace kh
