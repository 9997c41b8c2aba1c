// The document list module takes its place in the main program's start-up
// order on the central module's connection and is gone with the modules.
#include "program/DocumentListWiring.h"
#include "program/tests/ProgramTenantFixture.h"
#include "documents/TDMBELEG.h"

using namespace kh;

namespace {

class ProgramDocumentListModule : public test::ProgramTenantTest
{
};

TEST_P(ProgramDocumentListModule, TakesItsPlaceOnTheCentralConnection)
{
    std::unique_ptr<QObject> modules;
    ASSERT_NO_FATAL_FAILURE(startDataModules(modules, addDocumentListModules, QStringLiteral("TDMBELEG"), QStringLiteral("DMBELEG")));
    ASSERT_NE(DMBELEG, nullptr);
    EXPECT_EQ(DMBELEG->TB_Beleg.connection(), &DM_DB->DB());
    modules.reset();
    EXPECT_EQ(DMBELEG, nullptr);
}

KH_INSTANTIATE_DB_TEST(ProgramDocumentListModule);

} // namespace
