// A SELECT sent ahead of the statements that follow it (one round trip where
// the engine allows): both give their rows, a failure of either comes
// through, and the connection stays usable.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/SelectAhead.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

using namespace kh::db;

namespace {

class SelectAheadTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString integer = TypeMap::columnType(engine(), "INTEGER", 0);
        db().exec(QString("CREATE TABLE KASTEN (NR %1, MENGE %1)").arg(integer));
        db().exec("INSERT INTO KASTEN (NR, MENGE) VALUES (1, 10)");
        db().exec("INSERT INTO KASTEN (NR, MENGE) VALUES (2, 20)");
    }
    static int first(Rows& r) { return r.next() ? r.value(0).toInt() : -1; }
};

TEST_P(SelectAheadTest, BothGiveTheirRowsAndAFailureOfEitherComesThrough)
{
    // committed by another user before: both statements see it
    auto other = openSecondConnection();
    other->exec("UPDATE KASTEN SET MENGE = 11 WHERE NR = 1");
    int next = 0;
    Rows ahead = selectAhead(db(), "SELECT MENGE FROM KASTEN WHERE NR = ?", {1},
                             [&] { next = db().selectValue("SELECT MENGE FROM KASTEN WHERE NR = ?", {2}).toInt(); });
    EXPECT_EQ(first(ahead), 11);
    EXPECT_FALSE(ahead.next());
    EXPECT_EQ(next, 20);

    // next runs no statement: the SELECT runs by itself
    Rows alone = selectAhead(db(), "SELECT MENGE FROM KASTEN WHERE NR = ?", {2}, [] {});
    EXPECT_EQ(first(alone), 20);

    // next fails: its error, and the rows sent ahead are not left for a later statement
    EXPECT_THROW(selectAhead(db(), "SELECT MENGE FROM KASTEN WHERE NR = ?", {1},
                             [&] { db().selectValue("SELECT NICHTDA FROM KASTEN"); }),
                 DbError);
    EXPECT_EQ(db().selectValue("SELECT MENGE FROM KASTEN WHERE NR = ?", {2}).toInt(), 20);

    // the SELECT ahead fails: its error, whatever next did
    EXPECT_THROW(selectAhead(db(), "SELECT NICHTDA FROM KASTEN", {}, [&] { db().selectValue("SELECT 1"); }), DbError);
    EXPECT_EQ(db().selectValue("SELECT 7").toInt(), 7) << "the connection is usable after a failed pair";

    // inside a transaction still to begin: its own writes are seen, its rollback undoes them
    {
        Transaction t(db());
        Rows inside = selectAhead(db(), "SELECT MENGE FROM KASTEN WHERE NR = ?", {1},
                                  [&] { db().exec("UPDATE KASTEN SET MENGE = 12 WHERE NR = 1"); });
        EXPECT_EQ(first(inside), 11);
        Rows after = selectAhead(db(), "SELECT MENGE FROM KASTEN WHERE NR = ?", {1}, [] {});
        EXPECT_EQ(first(after), 12);
        t.rollback();
    }
    EXPECT_EQ(other->selectValue("SELECT MENGE FROM KASTEN WHERE NR = 1").toInt(), 11);
}

TEST_P(SelectAheadTest, InsideATransactionToBeginTheSelectAheadGoesAlongWithBothBeforeAndAfter)
{
    // The same statements each time: from the second round on they are
    // prepared and travel with the transaction's BEGIN in one pipeline.
    const QString read = "SELECT MENGE FROM KASTEN WHERE NR = ?";
    const QString failsOnZero = "SELECT _KH_ROUND_RATIO(MENGE, 1, ?, 2, 0) FROM KASTEN WHERE NR = 1";
    const QString write = "UPDATE KASTEN SET MENGE = MENGE + 1 WHERE NR = ?";
    auto other = openSecondConnection();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // both run inside the transaction: the SELECT sees the row before the write, the rollback undoes the write
        {
            Transaction t(db());
            Rows ahead = selectAhead(db(), read, {1}, [&] { db().exec(write, {1}); });
            EXPECT_EQ(first(ahead), 10);
            EXPECT_EQ(db().selectValue(read, {1}).toInt(), 11);
            t.rollback();
        }
        EXPECT_EQ(other->selectValue(read, {1}).toInt(), 10);

        // committed: both writes of the transaction are there, the SELECT's answer too
        {
            Transaction t(db());
            Rows ahead = selectAhead(db(), failsOnZero, {1}, [&] { db().exec(write, {2}); });
            EXPECT_EQ(first(ahead), 10);
            db().exec(write, {2});
            t.commit();
        }
        EXPECT_EQ(other->selectValue(read, {2}).toInt(), 22 + 2 * round);

        // the SELECT ahead fails when it runs: its error, and the write sent with it never counts
        {
            Transaction t(db());
            EXPECT_THROW(selectAhead(db(), failsOnZero, {0}, [&] { db().exec(write, {2}); }), DbError);
            EXPECT_EQ(other->selectValue(read, {2}).toInt(), 22 + 2 * round) << "nothing ran outside the transaction";
            t.rollback();
        }
        EXPECT_EQ(other->selectValue(read, {2}).toInt(), 22 + 2 * round);

        // the statement after it fails: its error, the SELECT's rows are not left for a later statement
        {
            Transaction t(db());
            EXPECT_THROW(selectAhead(db(), read, {1}, [&] { db().selectValue(failsOnZero, {0}); }), DbError);
            t.rollback();
        }
        EXPECT_EQ(db().selectValue(read, {1}).toInt(), 10) << "the connection is usable after a failed pair";
    }
}

KH_INSTANTIATE_DB_TEST(SelectAheadTest);

} // namespace
