// The document list module takes its place in the main program's start-up
// order on the central module's connection and is gone with the modules.
#include "core/program/DocumentListWiring.h"
#include "core/tests/program/ProgramTenantFixture.h"
#include "core/ui/DataModuleStart.h"
#include "documents/TDMBELEG.h"

#include <QHash>

using namespace kh;

namespace {

class ProgramDocumentListModule : public test::ProgramTenantTest
{
};

TEST_P(ProgramDocumentListModule, TakesItsPlaceOnTheCentralConnection)
{
    auto modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addDocumentListModules(factories);
    const QList<QObject*> created = createDataModules(modules.get(), dataModuleSlots(factories));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const qsizetype at = dataModuleClassNames().indexOf(QStringLiteral("TDMBELEG"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(created.at(at)->objectName(), QStringLiteral("DMBELEG"));
    ASSERT_NE(DMBELEG, nullptr);
    EXPECT_EQ(DMBELEG->TB_Beleg.connection(), &DM_DB->DB());
    modules.reset();
    EXPECT_EQ(DMBELEG, nullptr);
}

KH_INSTANTIATE_DB_TEST(ProgramDocumentListModule);

} // namespace
