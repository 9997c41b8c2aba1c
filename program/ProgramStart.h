#pragma once
// The start-up of the programs built from the main program's modules: the
// steps every program takes (core/ui/ProgramStartup.h), then the main
// program's services, the database procedures and the report globals.

#include "core/ui/ProgramStartup.h"

namespace kh {

// Creates the modules in their fixed order, owned by owner (the
// application), and plugs in the program's services, the procedures and the
// report globals. False, with nothing plugged in, when the central data
// module or the table maintenance could not be created.
bool startDataModules(QObject& owner, const ModuleFactories& factories);

} // namespace kh
