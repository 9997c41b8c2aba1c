// The document part of the main program's start-up, on both engines: the
// stored-procedure module takes its place in the start-up order, and the
// procedures of the document rules replace the catalogue's placeholders.
#include "core/app/ProcedureCatalog.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "program/DocumentWiring.h"
#include "program/ProgramWiring.h"
#include "program/tests/ProgramTenantFixture.h"
#include "documents/TDMPROCS.h"

using namespace kh;

namespace {

class ProgramDocumentModules : public test::ProgramTenantTest
{
};

TEST_P(ProgramDocumentModules, ProcedureModuleTakesItsPlace)
{
    std::unique_ptr<QObject> modules;
    ASSERT_NO_FATAL_FAILURE(startDataModules(modules, addDocumentModules, QStringLiteral("TDMPROCS"), QStringLiteral("DMPROCS")));
    ASSERT_NE(DMPROCS, nullptr);
    modules.reset();
    EXPECT_EQ(DMPROCS, nullptr);
}

TEST_P(ProgramDocumentModules, DocumentProceduresReplaceThePlaceholders)
{
    registerDatabaseProcedures(db::ProcedureRegistry::global());
    registerProgramProcedures();
    for (const char* name : {"GET_VKPREIS", "SET_POSNR", "SET_ARTIKELBESTAND"}) {
        SCOPED_TRACE(name);
        int code = db::ErrorCode::None;
        try {
            db::runProcedure(db(), QString::fromLatin1(name), {});
        } catch (const db::DbError& e) {
            code = e.code();
        }
        EXPECT_NE(code, db::ErrorCode::ProcedureNotFound);
    }
}

KH_INSTANTIATE_DB_TEST(ProgramDocumentModules);

} // namespace
