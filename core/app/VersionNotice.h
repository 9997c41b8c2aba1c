#pragma once
// Comparison of the structure version that the installed programs expect
// (KISTENHOF.DBS [DATENBANK] MAV/MIV) with the version of the tenant database.

#include <QString>

namespace kh {

// Empty when the versions fit or the database reports 0.0; otherwise the
// notice shown after connecting (connecting goes on either way).
QString dbVersionText(int fileMajor, int fileMinor, int dbMajor, int dbMinor);

struct StructureVersion
{
    int major = 0;
    int minor = 0;
};
// MAV and MIV of the structure file; 0 for anything missing.
StructureVersion readStructureFileVersion(const QString& dbsPath);

} // namespace kh
