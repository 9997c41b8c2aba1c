/*
 * Opens and closes the tenant database; a false result and an exception from OpenDatenbank both
 * end in the same message and false.
 */
#include "office/common/start/OfficeStart.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"

namespace kh::office {

bool openTenantDatabase(TDM_DB& dm)
{
    bool open = false;
    try {
        open = dm.OpenDatenbank();
    } catch (const std::exception&) {
        open = false;
    }
    if (!open)
        kh::showInformation(QStringLiteral("Programm wird beendet !"));
    return open;
}

void closeTenantDatabase(TDM_DB& dm)
{
    // The datasets are closed before the database they use.
    dm.CloseAllADSDatasets();
    dm.CloseDatenbank();
}

} // namespace kh::office
