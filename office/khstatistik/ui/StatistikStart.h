#pragma once
// KHSTATISTIK's start: the data modules in their fixed order (the central
// data module, the report globals and the grid service of every program) and
// the grid service tied to the tenant's user, who is settled on the first
// activation.

#include "core/ui/ProgramStartup.h"

class TDM_DB;

namespace kh::statistikpaket {

ModuleFactories statistikModuleFactories();

// Per-user column settings in the user's directory of the tenant (USER/<name>/),
// the export rights and directory of the central data module, exports under
// the shared progress window.
void installStatistikServices(TDM_DB& dm);

} // namespace kh::statistikpaket
