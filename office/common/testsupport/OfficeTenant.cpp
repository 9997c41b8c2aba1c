/*
 * Lays out a program directory, a tenant directory and a tenant register below root, then builds a
 * TDM_DB over them for a test.
 */
#include "office/common/testsupport/OfficeTenant.h"

#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace kh::test {

OfficeTenant makeOfficeTenant(const QString& root, const QString& database)
{
    OfficeTenant t;
    const QDir dir(root);
    dir.mkpath(QStringLiteral("prog"));
    dir.mkpath(QStringLiteral("mandant4/REPORTS"));
    t.programDir = dir.filePath(QStringLiteral("prog"));
    t.tenantDir = dir.filePath(QStringLiteral("mandant4"));
    QFile dbs(dir.filePath(QStringLiteral("prog/KISTENHOF.DBS")));
    if (!dbs.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write KISTENHOF.DBS");
    dbs.write("[DATENBANK]\r\nMAV=1\r\nMIV=0\r\n");
    dbs.close();
    TenantRecord tenant = newTenantRecord(4);
    tenant.name = QStringLiteral("Obsthof Müller");
    tenant.verz = t.tenantDir;
    // A database name selects ServerInternet and goes into uncPfad. Without one, uncPfad is root
    // and the server type stays as newTenantRecord set it.
    if (!database.isEmpty()) {
        tenant.serverTyp = ServerInternet;
        tenant.uncPfad = database;
    } else {
        tenant.uncPfad = root;
    }
    // The register is written before TDM_DB is built over the same directory; a failed write
    // throws, so no half-prepared tenant is returned.
    if (!TenantRegisterFile(t.programDir).writeAll({tenant}))
        throw std::runtime_error("cannot write the tenant register");
    t.dm = std::make_unique<TDM_DB>(t.programDir);
    t.dm->LastTenantIni = dir.filePath(QStringLiteral("cfg/KHLMD.INI"));
    return t;
}

} // namespace kh::test
