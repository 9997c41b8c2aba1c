#include "core/ui/SatelliteLaunch.h"

#include "core/ui/GlobalWidgets.h"

namespace kh {

QStringList satelliteArguments(int tenantNumber, const QString& userName)
{
    return {QString::number(tenantNumber), userName};
}

void startSatellite(const QString& programDirectory, const QString& programFile,
                    int tenantNumber, const QString& userName)
{
    ExecuteFile(programFile, satelliteArguments(tenantNumber, userName), programDirectory);
}

} // namespace kh
