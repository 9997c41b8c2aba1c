/*
 * Reads the structure version from the structure file and words the notice for a tenant database
 * whose version differs.
 */
#include "core/app/VersionNotice.h"

#include "core/base/IniFile.h"

namespace kh {

QString dbVersionText(int fileMajor, int fileMinor, int dbMajor, int dbMinor)
{
    if ((fileMajor == dbMajor && fileMinor == dbMinor) || (dbMajor == 0 && dbMinor == 0))
        return {};
    const QString fileVersion = QStringLiteral("%1.%2").arg(fileMajor).arg(fileMinor);
    const QString dbVersion = QStringLiteral("%1.%2").arg(dbMajor).arg(dbMinor);
    // The parts compare as whole numbers, the minor only when the majors are equal: 2.9 is older
    // than 3.1, and 3.10 is newer than 3.9.
    const bool older = fileMajor < dbMajor || (fileMajor == dbMajor && fileMinor < dbMinor);
    if (older)
        return QStringLiteral("Datenbankversion ") + fileVersion + QStringLiteral(" kleiner ") + dbVersion
            + QStringLiteral("\n Bitte den Support informieren !");
    return QStringLiteral("Datenbankversion ") + fileVersion + QStringLiteral(" größer ") + dbVersion
        + QStringLiteral("\n Bitte Datenbank updaten !");
}

StructureVersion readStructureFileVersion(const QString& dbsPath)
{
    // A file with neither entry yields 0.0, which dbVersionText reports as older than a database
    // at 3.1.
    const IniFile dbs(dbsPath);
    return {dbs.readInteger(QStringLiteral("DATENBANK"), QStringLiteral("MAV"), 0),
            dbs.readInteger(QStringLiteral("DATENBANK"), QStringLiteral("MIV"), 0)};
}

} // namespace kh
