#pragma once
// The master-data lists' module TDMSTDRUCK at its place in the start-up
// order, and the windows of the menu entries "Stammdaten" (with its
// "Selektionslisten"), "Tourenplanung", "Preislisten" and "Sockelbeträge".

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kh {

void addMasterListWindows(QHash<QString, std::function<QObject*(QObject*)>>& factories);

} // namespace kh
