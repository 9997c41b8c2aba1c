#pragma once
// The start-up steps every program of the suite takes, the main program and
// the satellites alike: German texts on the standard dialogs, the
// application's name and the program's message boxes; the data modules every
// program has (the central data module, the report globals and the table
// maintenance) created in the fixed order together with the program's own;
// then what the program plugs in over them (services, procedures).

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QApplication;
class TDM_DB;

namespace kh {

using ModuleFactories = QHash<QString, std::function<QObject*(QObject*)>>;

// Before the first window: the buttons of standard dialogs speak German, the
// application has its name, questions and messages show as message boxes
// until the program ends, and the printer names come from the system.
void prepareApplication(QApplication& app, const QString& name);

// The factories of TDM_DB, TDMGLOBAL and TDMREORG; the program adds its own.
ModuleFactories baseModuleFactories();

// Creates the modules in their fixed order, owned by owner (the
// application), then lets the program plug in its services over the central
// data module. False, with nothing plugged in, when the central data module
// or the table maintenance could not be created.
bool createProgramModules(QObject& owner, const ModuleFactories& factories, const std::function<void(TDM_DB&)>& plugIn);

} // namespace kh
