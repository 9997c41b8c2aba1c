// Taking a record lock together with the statement that reads the record
// (one round trip where the engine allows): the statement sees what was
// committed before the lock, a refused lock leaves nothing held, and a
// failing statement gives the lock back.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Locks.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

using namespace kh::db;

namespace {

class RecordLockThenTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE KASTEN (NR %1, MENGE %1)").arg(TypeMap::columnType(engine(), "INTEGER", 0)));
        db().exec("INSERT INTO KASTEN (NR, MENGE) VALUES (1, 10)");
    }
    int menge() { return db().selectValue("SELECT MENGE FROM KASTEN WHERE NR = 1").toInt(); }
};

TEST_P(RecordLockThenTest, TheStatementRunsUnderTheLockAndARefusalOrFailureLeavesNothingHeld)
{
    auto other = openSecondConnection();
    auto& mine = db().locks();
    auto& theirs = other->locks();

    // taken: the statement read the committed row, the other user is kept out
    other->exec("UPDATE KASTEN SET MENGE = 11 WHERE NR = 1");
    int read = 0;
    ASSERT_TRUE(mine.lockRecordThen("KASTEN", "1", [&] { read = menge(); }));
    EXPECT_EQ(read, 11);
    EXPECT_FALSE(theirs.lockRecord("KASTEN", "1"));
    mine.unlockRecord("KASTEN", "1");
    EXPECT_EQ(db().selectValue("SELECT 7").toInt(), 7) << "the connection is usable after the combined round trip";

    // refused: false, and neither the record nor the table is left held here
    ASSERT_TRUE(theirs.lockRecord("KASTEN", "1"));
    EXPECT_FALSE(mine.lockRecordThen("KASTEN", "1", [&] { read = menge(); }));
    theirs.unlockRecord("KASTEN", "1");
    EXPECT_TRUE(theirs.openTable("KASTEN", true)) << "the refused lock kept the table open";
    theirs.closeTable("KASTEN", true);

    // the statement fails (PostgreSQL: while it runs, after the lock was
    // granted): its error comes through and the lock is given back
    const QString failing = isPostgres() ? "SELECT MENGE / (MENGE - 11) FROM KASTEN" : "SELECT NICHTDA FROM KASTEN";
    EXPECT_THROW(mine.lockRecordThen("KASTEN", "1", [&] { db().selectValue(failing); }), DbError);
    EXPECT_TRUE(theirs.lockRecord("KASTEN", "1"));
    theirs.unlockRecord("KASTEN", "1");
    EXPECT_TRUE(theirs.openTable("KASTEN", true));
    theirs.closeTable("KASTEN", true);

    // inside a transaction that has sent nothing yet, and with no statement at all
    {
        Transaction t(db());
        ASSERT_TRUE(mine.lockRecordThen("KASTEN", "1", [&] { read = menge(); }));
        EXPECT_EQ(read, 11);
        t.commit();
    }
    EXPECT_FALSE(theirs.lockRecord("KASTEN", "1"));
    mine.unlockRecord("KASTEN", "1");
    ASSERT_TRUE(mine.lockRecordThen("KASTEN", "1", [] {}));
    EXPECT_FALSE(theirs.lockRecord("KASTEN", "1"));
    mine.unlockRecord("KASTEN", "1");
    EXPECT_TRUE(theirs.lockRecord("KASTEN", "1"));
    theirs.unlockRecord("KASTEN", "1");
}

KH_INSTANTIATE_DB_TEST(RecordLockThenTest);

} // namespace
