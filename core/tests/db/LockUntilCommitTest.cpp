// A row posted inside a longer transaction stays locked until that
// transaction ends: another user can neither lock it nor read it as it was
// before the uncommitted write. The commit gives the lock up (in its own round
// trip on PostgreSQL), a rollback of the whole or of the level that posted
// gives it up as well, and a lock held before the transaction stays held.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

class LockUntilCommitTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Engine e = engine();
        db().exec(QString("CREATE TABLE KOPF (KO_NR %1, KO_SUMME %1)").arg(TypeMap::columnType(e, "INTEGER")));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON KOPF (KO_NR)").arg(db().dialect().physicalIndexName("KOPF", "PRIMARY")));
        db().exec("INSERT INTO KOPF (KO_NR, KO_SUMME) VALUES (1, 0)");
        db().exec("INSERT INTO KOPF (KO_NR, KO_SUMME) VALUES (2, 0)");
        m_other = openSecondConnection();
    }
    // Whether the other user may edit the row now (taking and giving up its lock).
    bool otherMayEdit(int nr)
    {
        Table t(*m_other, "KOPF");
        t.setIndexFieldNames("KO_NR");
        t.Open();
        if (!t.Locate("KO_NR", nr)) return false;
        try {
            t.Edit();
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::RecordLocked);
            return false;
        }
        t.Cancel();
        return true;
    }
    void postSum(Table& t, int nr, int summe)
    {
        ASSERT_TRUE(t.Locate("KO_NR", nr));
        t.Edit();
        t.FieldByName("KO_SUMME").setValue(summe);
        t.Post();
    }
    std::unique_ptr<Connection> m_other;
};

TEST_P(LockUntilCommitTest, ThePostedRowStaysLockedUntilTheTransactionEnds)
{
    Table t(db(), "KOPF");
    t.setIndexFieldNames("KO_NR");
    t.AfterPost = [](DataSet&) {};   // a post with handlers runs in a transaction of its own
    t.Open();

    struct Case
    {
        const char* what;
        std::function<void(Transaction&)> end;
        int stored;   // KO_SUMME of row 1 afterwards
    };
    const Case cases[] = {
        {"commit", [](Transaction& tx) { tx.commit(); }, 5},
        {"rollback", [](Transaction& tx) { tx.rollback(); }, 5},   // the 5 of the case before stays
        {"transaction left by an error", [](Transaction&) {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Transaction tx(db());
            postSum(t, 1, 5);
            EXPECT_FALSE(otherMayEdit(1)) << "row locked while its write is not committed";
            EXPECT_TRUE(otherMayEdit(2));
            // the same user edits the row again in the same transaction
            postSum(t, 1, 5);
            EXPECT_FALSE(otherMayEdit(1));
            c.end(tx);
        }
        EXPECT_TRUE(otherMayEdit(1)) << "lock given up with the end of the transaction";
        EXPECT_EQ(m_other->selectValue("SELECT KO_SUMME FROM KOPF WHERE KO_NR = 1").toInt(), c.stored);
        EXPECT_EQ(db().selectValue("SELECT 7").toInt(), 7) << "the connection is usable after the combined round trip";
    }

    // Rolled back to the savepoint the post ran in: the lock goes with it,
    // the outer transaction goes on; posted in a level that was released: the
    // lock stays until the outer end.
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            postSum(t, 1, 6);
            inner.rollback();
        }
        EXPECT_TRUE(otherMayEdit(1));
        {
            Transaction inner(db());
            postSum(t, 2, 7);
            inner.commit();
        }
        EXPECT_FALSE(otherMayEdit(2));
        outer.commit();
    }
    EXPECT_TRUE(otherMayEdit(2));
    EXPECT_EQ(m_other->selectValue("SELECT KO_SUMME FROM KOPF WHERE KO_NR = 1").toInt(), 5);
    EXPECT_EQ(m_other->selectValue("SELECT KO_SUMME FROM KOPF WHERE KO_NR = 2").toInt(), 7);

    // A lock this user held before (another of its datasets in edit) outlives the transaction.
    Table held(db(), "KOPF");
    held.setIndexFieldNames("KO_NR");
    held.Open();
    ASSERT_TRUE(held.Locate("KO_NR", 2));
    held.Edit();
    {
        Transaction tx(db());
        postSum(t, 2, 8);
        tx.commit();
    }
    EXPECT_FALSE(otherMayEdit(2)) << "the earlier hold stays";
    held.Cancel();
    EXPECT_TRUE(otherMayEdit(2));
}

// A commit that fails gives the locks up all the same.
TEST_P(LockUntilCommitTest, AFailedCommitGivesTheLocksUp)
{
    if (!isPostgres()) GTEST_SKIP() << "a deferred constraint makes the commit fail on PostgreSQL";
    db().exec("CREATE TABLE PRUEF (P_NR INTEGER UNIQUE DEFERRABLE INITIALLY DEFERRED)");
    Table t(db(), "KOPF");
    t.setIndexFieldNames("KO_NR");
    t.AfterPost = [](DataSet&) {};
    t.Open();
    {
        Transaction tx(db());
        postSum(t, 1, 9);
        db().exec("INSERT INTO PRUEF (P_NR) VALUES (1), (1)");
        EXPECT_FALSE(otherMayEdit(1));
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_TRUE(otherMayEdit(1));
    EXPECT_EQ(m_other->selectValue("SELECT KO_SUMME FROM KOPF WHERE KO_NR = 1").toInt(), 0);
    EXPECT_EQ(db().selectValue("SELECT 7").toInt(), 7);
}

KH_INSTANTIATE_DB_TEST(LockUntilCommitTest);

} // namespace
