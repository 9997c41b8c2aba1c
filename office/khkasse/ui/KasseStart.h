#pragma once
// The data modules KHKASSE starts with: the base ones (central data module,
// report globals, table maintenance) and the code-list module, each at its
// place in the start-up order. The cash book's own module comes with the
// window's first activation.

#include "core/ui/ProgramStartup.h"

namespace kh::kasse {

ModuleFactories kasseModuleFactories();

} // namespace kh::kasse
