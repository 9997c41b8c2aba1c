/*
 * Looks for the program file in the program directory before running it, so that a program that is
 * not there ends in a notice and false.
 */
#include "core/ui/SatelliteLaunch.h"

#include "core/base/DwApplication.h"
#include "core/base/DwFiles.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/NotYetAvailable.h"

#include <QFileInfo>

namespace kh {

QStringList satelliteArguments(int tenantNumber, const QString& userName)
{
    return {QString::number(tenantNumber), userName};
}

QString satelliteName(const QString& programFile)
{
    // QFileInfo splits at backslashes only on Windows, so they become slashes first.
    QString name = QFileInfo(QString(programFile).replace(u'\\', u'/')).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool satelliteAvailable(const QString& programDirectory, const QString& programFile)
{
    return !resolveProgramFile(withTrailingSlash(programDirectory) + programFile).isEmpty();
}

bool startSatellite(const QString& programDirectory, const QString& programFile,
                    int tenantNumber, const QString& userName)
{
    if (!satelliteAvailable(programDirectory, programFile)) {
        reportNotYetAvailable(QStringLiteral("Das Programm ") + satelliteName(programFile));
        return false;
    }
    // The true that follows says that the program file was found, not that the program ran without
    // an error.
    ExecuteFile(programFile, satelliteArguments(tenantNumber, userName), programDirectory);
    return true;
}

} // namespace kh
