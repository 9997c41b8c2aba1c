/*
 * Gathers start-up facts from an INI file, a product name, a printer list and the Qt application
 * object, by independent functions that fall back to defaults instead of reporting an error.
 */
#include "core/base/ProgramEnvironment.h"

#include "core/base/DwIniFiles.h"
#include "core/base/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kh {

SystemFlags readSystemFlags(const QString& iniFile)
{
    SystemFlags flags;
    try {
        const IniFile ini(iniPathNoCase(iniFile));
        const auto on = [&](const char* key) { return ini.readInteger("SYSTEM", QLatin1String(key), 0) == 1; };
        flags.schnellAnmeldung = on("SA");
        flags.aussendienst = on("AD");
        flags.win7Check = on("WIN7CHECK");
        flags.paintOff = on("PAINTOFF");
    } catch (...) {
        // An error midway may leave some switches already set; resetting them all avoids a
        // half-read state.
        flags = SystemFlags{};
    }
    return flags;
}

// Later matches overwrite earlier ones, so the order of the tests sets the priority: a name with
// both "WINDOWS 7" and "VISTA" gives "VISTA".
QString osTagFor(const QString& productName)
{
    const QString name = productName.trimmed().toUpper();
    QString tag = QStringLiteral("WIN?");
    if (name.contains(QLatin1String("WINDOWS 7")))
        tag = QStringLiteral("WIN7");
    if (name.contains(QLatin1String("WINDOWS XP")))
        tag = QStringLiteral("WINXP");
    if (name.contains(QLatin1String("WINDOWS 2000")))
        tag = QStringLiteral("WIN2000");
    if (name.contains(QLatin1String("VISTA")))
        tag = QStringLiteral("VISTA");
    return tag;
}

QStringList withStandardPrinter(const QStringList& printerNames)
{
    return QStringList{QString::fromLatin1(StandardPrinterEntry)} + printerNames;
}

QString Versionsinfo(int index)
{
    // The file path below needs an existing application object; without one every index reads as
    // empty.
    if (!QCoreApplication::instance())
        return {};
    switch (index) {
    case 1:
        return QCoreApplication::organizationName();
    case 3:
    case 9:
        return QCoreApplication::applicationVersion();
    case 7:
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    case 2:
    case 4:
    case 8:
        return QCoreApplication::applicationName();
    default:
        return {};
    }
}

} // namespace kh
