#pragma once
// What the main program is made of, in one place for the program and its
// tests: the data modules of every part after the base modules, and the
// windows behind the menu entries over the modules that came up.

#include "core/program/ProgramStart.h"

class TDM_DB;

namespace kh {

class ProgramSession;

// Adds the modules of every part of the program (master data, queries,
// documents, printing, orders, payments, purchase, lists, address-article
// windows, collective invoices) to the start-up factories.
void addProgramModules(ModuleFactories& factories);

// Registers the windows of the menu over the modules that were created; a
// module whose creation failed was reported and its entries keep the empty
// window.
void registerProgramWindows(TDM_DB& dm, ProgramSession& session);

} // namespace kh
