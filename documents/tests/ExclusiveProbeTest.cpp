// The probe whether a table can be had exclusively (collective invoices need
// every document to themselves): it answers, holds nothing afterwards, and
// never leaves the table set to exclusive opening.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/ExclusiveOpen.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::Table;

namespace {

class ExclusiveProbe : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("BELEG")});
    }
};

TEST_P(ExclusiveProbe, AnswersAndLeavesTheTableSharedInEveryCase)
{
    auto other = openSecondConnection();
    Table mine(db(), QStringLiteral("BELEG"));

    // nobody else: yes, and the other user can open the table right after
    EXPECT_TRUE(opensExclusively(mine));
    EXPECT_FALSE(mine.exclusive());
    Table theirs(*other, QStringLiteral("BELEG"));
    theirs.Open();

    // the other user has it open: no, and opening it shared still works
    EXPECT_FALSE(opensExclusively(mine));
    EXPECT_FALSE(mine.exclusive());
    EXPECT_NO_THROW(mine.Open());
    mine.Close();
    theirs.Close();

    // an error other than a lock comes through, and the table is not left exclusive
    Table missing(db(), QStringLiteral("GIBTESNICHT"));
    EXPECT_THROW(opensExclusively(missing), kh::db::DbError);
    EXPECT_FALSE(missing.exclusive());
}

} // namespace

KH_INSTANTIATE_DB_TEST(ExclusiveProbe);
