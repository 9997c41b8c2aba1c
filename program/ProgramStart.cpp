/*
 * Starts the modules through createProgramModules and passes it a callback that, given the central
 * module, installs the services, then registers the procedures, and connects the report globals if
 * DMGLOBAL exists.
 */
#include "program/ProgramStart.h"

#include "core/app/TDM_DB.h"
#include "core/report/TDMGLOBAL.h"
#include "program/MasterDataWiring.h"
#include "program/ProgramWiring.h"

namespace kh {

bool startDataModules(QObject& owner, const ModuleFactories& factories)
{
    return createProgramModules(owner, factories, [](TDM_DB& dm) {
        installProgramServices(dm);
        registerProgramProcedures();
        registerMasterDataProcedures();
        if (DMGLOBAL)
            connectReportGlobals(*DMGLOBAL, dm);
    });
}

} // namespace kh
