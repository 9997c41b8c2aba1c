#pragma once
// The rules of the tenant and login dialog that need no window: the paths of
// an entry linked to an existing tenant database, the completeness check of
// an entry, the texts of the server kinds and the hint of a tenant row.

#include "core/app/TenantRecord.h"

#include <QString>

namespace kh {

// The paths an "ADD-Link" to an existing KISTENHOF.ADD gives: the file's
// directory (with a trailing separator) is the data path; when that directory
// is named DATEN, its parent (again with a trailing separator) is the tenant
// directory, otherwise the tenant directory stays empty and the entry cannot
// be saved until one is chosen.
struct LinkedTenantPaths
{
    QString verz;
    QString uncPfad;
};
LinkedTenantPaths linkedTenantPaths(const QString& databaseFile);

// The data path of a local tenant directory: its DATEN directory.
QString localDataPath(const QString& tenantDirectory);

// NR, NAME and VERZ are filled.
bool tenantEntryComplete(const TenantRecord& entry);

// "LOKAL - Connect", "REMOTE - Connect", "INTERNET - Connect".
QString serverKindText(int serverTyp);
// The grid's "Server" column.
QString serverKindName(int serverTyp);

// The hint of a tenant row, one item per line; the password shows one "*" per character.
QString tenantRowHint(const TenantRecord& entry);
// The data path as lists show it: a server's connection string without its password.
QString shownDataPath(const TenantRecord& entry);

} // namespace kh
