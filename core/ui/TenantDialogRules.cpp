/*
 * Derives paths, texts and checks from a tenant entry, using nothing but the arguments. The path
 * functions share one convention: directories use "/" and end with it, while an empty directory
 * stays empty. The row hint is built from the same texts that the grid shows.
 */
#include "core/ui/TenantDialogRules.h"

#include "core/db/ConnectionString.h"

#include <QDir>
#include <QFileInfo>

namespace kh {

namespace {
// An empty path is returned unchanged, since adding "/" would turn it into the root directory.
QString withSeparator(const QString& dir)
{
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
} // namespace

LinkedTenantPaths linkedTenantPaths(const QString& databaseFile)
{
    LinkedTenantPaths paths;
    const QString dir = QDir::cleanPath(QFileInfo(databaseFile).absolutePath());
    paths.uncPfad = withSeparator(dir);
    // "C:/KH/Muster/Daten" matches in any case and gives the tenant directory "C:/KH/Muster/". The
    // size test demands that something is left after the five characters are cut off.
    if (dir.right(5).toUpper() == QLatin1String("DATEN") && dir.size() > 5)
        paths.verz = dir.left(dir.size() - 5); // keeps the separator before DATEN
    return paths;
}

QString localDataPath(const QString& tenantDirectory)
{
    return tenantDirectory.isEmpty() ? QString() : withSeparator(tenantDirectory) + QStringLiteral("DATEN/");
}

// Fields holding nothing but blanks count as empty.
bool tenantEntryComplete(const TenantRecord& entry)
{
    return !entry.nr.trimmed().isEmpty() && !entry.name.trimmed().isEmpty() && !entry.verz.trimmed().isEmpty();
}

QString serverKindText(int serverTyp)
{
    switch (serverTyp) {
    case ServerRemote: return QStringLiteral("REMOTE - Connect");
    case ServerInternet: return QStringLiteral("INTERNET - Connect");
    // Covers the local kind and also any number outside the known kinds.
    default: return QStringLiteral("LOKAL - Connect");
    }
}

QString serverKindName(int serverTyp)
{
    switch (serverTyp) {
    case ServerRemote: return QStringLiteral("Remote");
    case ServerInternet: return QStringLiteral("Internet");
    default: return QStringLiteral("Local");
    }
}

QString shownDataPath(const TenantRecord& entry)
{
    // For the server kinds uncPfad holds a connection string, which is masked before it is shown.
    return entry.serverTyp == ServerLocal ? entry.uncPfad : kh::db::maskedConnectionString(entry.uncPfad);
}

QString tenantRowHint(const TenantRecord& entry)
{
    return QStringList{
        QStringLiteral("Nr   :") + entry.nr,
        QStringLiteral("Name :") + entry.name,
        QStringLiteral("Mandantenverzeichnis :") + entry.verz,
        QStringLiteral("UNC-Pfad :") + shownDataPath(entry),
        QStringLiteral("DB-User  :") + entry.user,
        QStringLiteral("DB-Passwort:") + QString(entry.passwort.size(), QLatin1Char('*')),
        QStringLiteral("DB-Server  :") + serverKindName(entry.serverTyp),
        QStringLiteral("Host ( Internet ):") + entry.host,
        QStringLiteral("PORT( Internet ):") + QString::number(entry.port),
    }.join(QLatin1Char('\n'));
}

} // namespace kh
