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
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), params);
}

QVariantMap ProcedureDbTest::run(const QString& procedure, const QVariantMap& inputs)
{
    return kh::db::runProcedure(db(), procedure, inputs).outputs();
}

} // namespace kh::test
