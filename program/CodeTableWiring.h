#pragma once
// The code-table windows behind their menu entries (deposit types, tax
// keys, currencies, packaging materials, address and product groups) and
// the query and search modules (DMQUERY, DMSUCHEN) at their places in the
// start-up order.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class TDM_DB;

namespace kh {

class TDMSTAMM;

// Adds TDMQUERY and TDMSUCHEN to the start-up factories; both connect
// through the central data module's connection.
void addQueryModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

// The menu entries "Pfandarten", "Steuerschlüssel", "Währungen",
// "DSD-Stammdaten", "Adressgruppen" and "Warengruppen" open their windows
// modally over the master-data module.
void registerCodeTableWindows(TDMSTAMM& stamm, TDM_DB& dm);

} // namespace kh
