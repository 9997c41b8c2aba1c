/*
 * Runs the procedure SET_PROTOKOLL directly on a context and reads back the single row it writes
 * to PROTOKOLL. The test uses a registry of its own, so it does not depend on what other tests
 * have registered.
 */
#include "core/app/ProcedureCatalog.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDateTime>

namespace {

class ProtocolProcedureTest : public kh::test::DbEngineTest
{
};

TEST_P(ProtocolProcedureTest, WritesOneRowWithCutTextsAndTheTime)
{
    kh::test::createTables(db(), {QStringLiteral("PROTOKOLL")});
    kh::db::ProcedureRegistry registry;
    kh::registerDatabaseProcedures(registry);
    const kh::db::ProcedureFn* fn = registry.find(QStringLiteral("SET_PROTOKOLL"));
    ASSERT_NE(fn, nullptr);

    // One second of slack, so that a stored time without its fraction of a second does not count
    // as earlier than the start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    kh::db::ProcedureContext ctx(db(), {{QStringLiteral("IUSER"), QStringLiteral("Sachbearbeiterin")},
                                        {QStringLiteral("IAKTION"), QStringLiteral("PARAMETERSAVE")},
                                        {QStringLiteral("IBELEG"), 4711},
                                        {QStringLiteral("ITEXT"), QString(130, u'ä')}});
    (*fn)(ctx);

    kh::db::Rows rows = db().select(QStringLiteral("SELECT PR_USER, PR_AKTION, PR_BELEG, PR_TEXT, PR_DATUM FROM PROTOKOLL"));
    ASSERT_TRUE(rows.next());
    // User and action are cut to ten characters rather than refused.
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("Sachbearbe"));
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("PARAMETERS"));
    EXPECT_EQ(rows.value(2).toLongLong(), 4711);
    // The limit counts characters, not bytes: 100 of these letters take 200 bytes in UTF-8.
    EXPECT_EQ(rows.value(3).toString(), QString(100, u'ä'));
    EXPECT_GE(rows.value(4).toDateTime(), before);
    EXPECT_FALSE(rows.next());
}

KH_INSTANTIATE_DB_TEST(ProtocolProcedureTest);

} // namespace
