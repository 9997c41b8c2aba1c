/*
 * Adds three structure tables to the document test database and registers the database and
 * document procedures in the global registry, so that run can call one by name. SetUp has to get
 * through before insert or run is used.
 */
#include "documents/tests/ProcedureFixture.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void ProcedureDbTest::SetUp()
{
    DocumentsDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), {QStringLiteral("ADRARTIKEL"), QStringLiteral("PREISE"), QStringLiteral("PFANDART")});
    kh::registerDatabaseProcedures(kh::db::ProcedureRegistry::global());
    kh::registerDocumentProcedures(kh::db::ProcedureRegistry::global());
}

void ProcedureDbTest::insert(const QString& table, const QVariantMap& values)
{
    insertRow(db(), table, values);
}

QVariantMap ProcedureDbTest::run(const QString& procedure, const QVariantMap& inputs)
{
    return kh::db::runProcedure(db(), procedure, inputs).outputs();
}

} // namespace kh::test
