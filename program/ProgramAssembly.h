#pragma once
// What the main program is made of: the factories of its data modules in the
// start-up order's table, and the windows its menu opens. main.cpp runs both;
// the program's wiring tests run the same.

#include "program/ProgramStart.h"

namespace kh {

class ProgramSession;

// The base modules and every module of the main program (adding them also
// registers the windows that need nothing but their module).
ModuleFactories programModuleFactories();

// Registers the menu's windows over the started modules (DM_DB first of
// all). A module whose creation failed was reported; its entries keep the
// empty window.
void registerProgramWindows(ProgramSession& session);

} // namespace kh
