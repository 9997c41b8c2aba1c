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

KH_INSTANTIATE_DB_TEST(SelectAheadTest);

} // namespace
