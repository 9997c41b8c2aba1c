/*
 * Builds a complete small tenant around the test database: tables, program directory, tenant
 * register, data module and one user. The register entry points at the database the fixture has
 * already opened, so rows written through db() belong to the tenant dm works with.
 */
#include "core/testsupport/tables/SatelliteTenant.h"

#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>

namespace kh::test {

SatelliteTenantTest::SatelliteTenantTest() = default;
SatelliteTenantTest::~SatelliteTenantTest() = default;

void SatelliteTenantTest::setUpTenant(const QStringList& tables, const QString& rights, int structureVersion)
{
    QStringList all{QStringLiteral("USERTABLE"), QStringLiteral("PARAMETER")};
    // USERTABLE and PARAMETER are already in the list; a table named twice is created once.
    for (const QString& t : tables)
        if (!all.contains(t))
            all << t;
    createTables(db(), all);
    const QDir root(tempDir());
    root.mkpath(QStringLiteral("prog"));
    root.mkpath(QStringLiteral("mandant4"));
    prog = root.filePath(QStringLiteral("prog"));
    QFile dbs(root.filePath(QStringLiteral("prog/KISTENHOF.DBS")));
    ASSERT_TRUE(dbs.open(QIODevice::WriteOnly));
    dbs.write(QStringLiteral("[DATENBANK]\r\nMAV=1\r\nMIV=%1\r\n").arg(structureVersion).toLatin1());
    dbs.close();
    TenantRecord tenant = newTenantRecord(4);
    tenant.name = QStringLiteral("Obsthof Müller");
    tenant.verz = root.filePath(QStringLiteral("mandant4"));
    if (isPostgres()) {
        tenant.serverTyp = ServerInternet;
        // On PostgreSQL the path field carries the connection string, on SQLite the directory
        // holding the database file.
        tenant.uncPfad = dbParams().database;
    } else {
        tenant.uncPfad = tempDir();
    }
    ASSERT_TRUE(TenantRegisterFile(prog).writeAll({tenant}));
    dm = std::make_unique<TDM_DB>(prog);
    dm->LastTenantIni = root.filePath(QStringLiteral("cfg/KHLMD.INI"));
    insertRow(db(), QStringLiteral("USERTABLE"),
              {{"US_BEDNAME", "ANNA"}, {"US_NAME", "Anna Berg"}, {"US_STATUS", 1}, {"US_PCNAME", computerName().left(30)},
               {"US_RECHTE", rights}});
}

void SatelliteTenantTest::TearDown()
{
    // The data module goes first, before the base class closes and removes the database.
    dm.reset();
    DbEngineTest::TearDown();
}

} // namespace kh::test
