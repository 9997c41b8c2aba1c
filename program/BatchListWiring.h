#pragma once
// The windows of the batch runs and lists on the document, payment and lot
// modules: "Belegdruck", "OP-Listen", "Zahlungsträgerdruck" with its edit
// dialog, "Partieverwaltung" with its archive and "QS-Management".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addBatchListWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
