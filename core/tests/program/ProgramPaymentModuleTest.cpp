// The payments data module takes its place in the main program's start-up
// order on the central module's connection and is gone with the modules.
#include "core/program/PaymentWiring.h"
#include "core/tests/program/ProgramTenantFixture.h"
#include "core/ui/DataModuleStart.h"
#include "documentflow/TDMOP.h"

#include <QHash>

using namespace kh;

namespace {

class ProgramPaymentModule : public test::ProgramTenantTest
{
};

TEST_P(ProgramPaymentModule, PaymentModuleTakesItsPlace)
{
    auto modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addPaymentModules(factories);
    const QList<QObject*> created = createDataModules(modules.get(), dataModuleSlots(factories));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const qsizetype at = dataModuleClassNames().indexOf(QStringLiteral("TDMOP"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(created.at(at)->objectName(), QStringLiteral("DMOP"));
    ASSERT_NE(DMOP, nullptr);
    EXPECT_EQ(&DMOP->DB(), &DM_DB->DB());
    modules.reset();
    EXPECT_EQ(DMOP, nullptr);
}

KH_INSTANTIATE_DB_TEST(ProgramPaymentModule);

} // namespace
