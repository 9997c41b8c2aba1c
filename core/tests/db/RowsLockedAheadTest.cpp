// Record locks of several rows taken ahead of their edits: the rows are read
// anew under the locks, an edit of one of them starts from that read, and
// only while the locks are held and nothing of this connection was rolled
// back since. For a table found by a key of one column (the rows read in one
// statement), by a key of two columns and by its row identity only.

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

using namespace kh::db;

namespace {

struct Kind
{
    const char* name;
    const char* keyColumns;   // of a unique index; nullptr: none
};
const Kind Kinds[] = {{"key of one column", "K_NR"}, {"key of two columns", "K_NR, K_NAME"}, {"no key", nullptr}};

class RowsLockedAheadTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    void makeTable(const Kind& kind)
    {
        db().execScript("DROP TABLE IF EXISTS KISTE");
        db().exec(QString("CREATE TABLE KISTE (K_NR %1 NOT NULL, K_NAME %2 NOT NULL, K_MENGE %3)")
                      .arg(type("INTEGER"), type("CHAR", 20), type("INTEGER")));
        if (kind.keyColumns)
            db().exec(QString("CREATE UNIQUE INDEX %1 ON KISTE (%2)")
                          .arg(db().dialect().physicalIndexName("KISTE", "PRIMARY"), kind.keyColumns));
        for (int nr : {1, 2, 3})
            db().exec("INSERT INTO KISTE (K_NR, K_NAME, K_MENGE) VALUES (?, ?, 0)", {nr, QString("Kiste %1").arg(nr)});
        db().invalidateMetadata();
    }
    // How many rows a table of the other connection can go into edit with.
    static int editable(Connection& other)
    {
        Table t(other, "KISTE");
        t.Open();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            try {
                t.Edit();
                t.Cancel();
                ++n;
            } catch (const DbError& e) {
                EXPECT_EQ(e.code(), ErrorCode::RecordLocked);
            }
        }
        return n;
    }
    QVariant stored(const char* column, int nr)
    {
        return db().selectValue(QString("SELECT %1 FROM KISTE WHERE K_NR = ?").arg(column), {nr});
    }
    std::function<void(const QString&)> plainSend()
    {
        return [this](const QString& sql) {
            if (!sql.isEmpty()) db().execScript(sql);
        };
    }
};

TEST_P(RowsLockedAheadTest, EditsStartFromTheRowsAsReadUnderTheLocksWhichGoWithTheCommit)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        makeTable(kind);
        auto second = openSecondConnection();
        Table t(db(), "KISTE");
        t.setIndexFieldNames("K_NR");
        t.Open();
        // after the rows were read, before the locks: another user changes
        // one (a row found by its identity only is then gone for an edit on
        // PostgreSQL, as without locks ahead) and deletes one
        const int changed = kind.keyColumns ? 20 : 0;
        if (changed)
            second->exec("UPDATE KISTE SET K_MENGE = ? WHERE K_NR = 2", {changed});
        second->exec("DELETE FROM KISTE WHERE K_NR = 3");
        t.First();
        ASSERT_TRUE(t.lockRowsAhead(10));
        EXPECT_EQ(editable(*second), 0);

        Transaction tx(db());
        t.Edit();
        t.FieldByName("K_MENGE").setValue(1);
        t.Post();
        t.Next();
        t.Edit();
        EXPECT_EQ(t.FieldByName("K_MENGE").asInteger(), changed);
        t.FieldByName("K_MENGE").setValue(t.FieldByName("K_MENGE").asInteger() + 1);
        t.Post();   // the row version read under the lock is the one replaced
        // posted, the rows stay locked until the locks are given up
        EXPECT_EQ(editable(*second), 0);
        t.Next();
        try {
            t.Edit();
            ADD_FAILURE() << "the deleted row went into edit";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
        }
        t.releaseRowsAhead([&](const QString& sql) { tx.commitThen(sql); });
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(stored("K_MENGE", 1).toInt(), 1);
        EXPECT_EQ(stored("K_MENGE", 2).toInt(), changed + 1);
        EXPECT_EQ(editable(*second), 2) << "a lock outlived the commit";
    }
}

TEST_P(RowsLockedAheadTest, RefusedWithNothingTakenWhenAnotherUserHoldsOne)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        makeTable(kind);
        auto second = openSecondConnection();
        Table theirs(*second, "KISTE");
        theirs.Open();
        ASSERT_TRUE(theirs.Locate("K_NR", 3));
        theirs.Edit();

        Table t(db(), "KISTE");
        t.setIndexFieldNames("K_NR");
        t.Open();
        EXPECT_FALSE(t.lockRowsAhead(10));
        EXPECT_FALSE(t.rowsLockedAhead());
        theirs.Cancel();
        EXPECT_EQ(editable(*second), 3);
        // fewer rows than asked for: the ones from the current row to the end
        t.Next();
        ASSERT_TRUE(t.lockRowsAhead(10));
        EXPECT_EQ(editable(*second), 1);
        t.releaseRowsAhead(plainSend());
        EXPECT_EQ(editable(*second), 3);
    }
}

TEST_P(RowsLockedAheadTest, WithoutTheLocksOrAfterARollbackTheEditReadsTheRowAgain)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        makeTable(kind);
        auto second = openSecondConnection();
        Table t(db(), "KISTE");
        t.setIndexFieldNames("K_NR");
        t.Open();
        ASSERT_TRUE(t.lockRowsAhead(3));
        {
            Transaction tx(db());
            t.Edit();
            t.FieldByName("K_MENGE").setValue(5);
            t.Post();
            tx.rollback();
        }
        // found by its identity only, the row is gone for the edit on
        // PostgreSQL (its identity came from the undone post), as without
        // locks ahead
        const bool byIdentity = !kind.keyColumns && engine() == Engine::PostgreSQL;
        if (byIdentity) {
            EXPECT_THROW(t.Edit(), DbError);
        } else {
            t.Edit();
            EXPECT_EQ(t.FieldByName("K_MENGE").asInteger(), 0) << "the post undone by the rollback";
            t.Cancel();
        }

        t.releaseRowsAhead(plainSend());
        EXPECT_EQ(editable(*second), 3);
        second->exec("UPDATE KISTE SET K_MENGE = 7 WHERE K_NR = 2");
        t.Next();
        if (byIdentity) {
            EXPECT_THROW(t.Edit(), DbError);
        } else {
            t.Edit();
            EXPECT_EQ(t.FieldByName("K_MENGE").asInteger(), 7) << "the lock is given up: what others wrote since";
            t.Cancel();
        }

        // Close gives the locks up as well
        t.First();
        ASSERT_TRUE(t.lockRowsAhead(3));
        t.Close();
        EXPECT_EQ(editable(*second), 3);
    }
}

} // namespace

KH_INSTANTIATE_DB_TEST(RowsLockedAheadTest);
