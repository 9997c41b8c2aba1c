// The payments data module takes its place in the main program's start-up
// order on the central module's connection and is gone with the modules.
#include "program/PaymentWiring.h"
#include "program/tests/ProgramTenantFixture.h"
#include "documentflow/TDMOP.h"

using namespace kh;

namespace {

class ProgramPaymentModule : public test::ProgramTenantTest
{
};

TEST_P(ProgramPaymentModule, PaymentModuleTakesItsPlace)
{
    std::unique_ptr<QObject> modules;
    ASSERT_NO_FATAL_FAILURE(startDataModules(modules, addPaymentModules, QStringLiteral("TDMOP"), QStringLiteral("DMOP")));
    ASSERT_NE(DMOP, nullptr);
    EXPECT_EQ(&DMOP->DB(), &DM_DB->DB());
    modules.reset();
    EXPECT_EQ(DMOP, nullptr);
}

KH_INSTANTIATE_DB_TEST(ProgramPaymentModule);

} // namespace
