#pragma once
// The tenant of the office programs' window tests: tenant 4 "Obsthof
// Müller" in the program directory's tenant register, its data on the test's
// database, and the central data module over that program directory.

#include <QString>

#include <memory>

class TDM_DB;

namespace kh::test {

struct OfficeTenant
{
    QString programDir;
    QString tenantDir;
    std::unique_ptr<TDM_DB> dm;
};

// root: the test's temporary directory; database: the PostgreSQL database
// of the test (empty on SQLite, whose file lies in root).
OfficeTenant makeOfficeTenant(const QString& root, const QString& database);

} // namespace kh::test
