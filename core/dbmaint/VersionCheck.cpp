/*
 * Compares the structure version of a database with that of the structure file and reports in
 * German which is newer. The file's parts become numbers first; then both versions and one of
 * three verdicts are appended, and the verdict sets updatePossible.
 */
#include "core/dbmaint/VersionCheck.h"

#include "core/base/GlobalText.h"

#include <stdexcept>

namespace kh {

namespace {
int toVersionNumber(const QString& text)
{
    return StrToInt(text);
}
} // namespace

void Versionsvergleich(bool equalMeansNoUpdate, const DatabaseVersion& database, const QString& fileMajor,
                       const QString& fileMinor, bool& updatePossible, QString& report)
{
    // Converted before the first append, so a text that raises leaves report and updatePossible
    // untouched.
    const int major = toVersionNumber(fileMajor);
    const int minor = toVersionNumber(fileMinor);
    const QString stars(36, u'*');

    report += QStringLiteral("\nIhre Datenbank-Version: %1.%2").arg(database.major).arg(database.minor);
    report += QStringLiteral("\nAktuelle Datenbank-Version: %1.%2").arg(fileMajor, fileMinor);
    report += u'\n';
    report += u'\n' + stars;

    // The minor part counts only between equal majors. Numbers are compared, not texts, so
    // database 1.10 is newer than file 1.9.
    if (database.major == major && database.minor == minor) {
        report += QStringLiteral("\nEs ist kein Update notwendig.");
        updatePossible = !equalMeansNoUpdate;
    } else if (database.major > major || (database.major == major && database.minor > minor)) {
        report += QStringLiteral("\nIhre Datenbankversion ist größer als die aktuelle.\nBitte wenden sie sich an den Support!");
        updatePossible = false;
    } else {
        report += QStringLiteral("\nEs ist eine neuere Version vorhanden.\n Ein Datenbankupdate wird empfohlen.");
        updatePossible = true;
    }
    report += u'\n' + stars + u'\n';
}

} // namespace kh
