#pragma once
// The global data modules of the main program, created once at start-up in
// a fixed order, each owned by the application object and named after its
// class without the leading "T" (TDMSTAMM -> DMSTAMM).

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kh {

// The class names in creation order.
const QStringList& dataModuleClassNames();

struct DataModuleSlot
{
    QString className;
    // Creates the module with the owner; an unset factory gives an empty
    // module that the module's own code replaces once it is part of the program.
    std::function<QObject*(QObject* owner)> create;
};

// The order in creation order; factories for the modules the program already has.
std::vector<DataModuleSlot> dataModuleSlots(
    const QHash<QString, std::function<QObject*(QObject*)>>& factories);

// Creates the modules in order. An error raised by one creation is handed to
// the application's error handler and the next creation follows.
QList<QObject*> createDataModules(QObject* owner, const std::vector<DataModuleSlot>& order);

} // namespace kh
