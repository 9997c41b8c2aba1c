// Several record locks taken and given up in one go: all or none, counted
// together with the single locks of the same connection, and kept out of
// other users' reach exactly as single locks are.

#include "core/db/Connection.h"
#include "core/db/Locks.h"
#include "core/testsupport/DbTest.h"

using namespace kh::db;
using Records = QList<detail::LockManager::RecordRef>;

namespace {

class RecordLocksTogetherTest : public kh::test::DbEngineTest
{
};

const Records Document{{"BELEG", "7"}, {"BELEGPOS", "70"}, {"BELEGPOS", "71"}, {"belegpos", "72"}};

// How many of records the other connection could take (it gives them back).
int free(detail::LockManager& other, const Records& records)
{
    int n = 0;
    for (const auto& r : records) {
        if (other.lockRecord(r.first, r.second)) {
            ++n;
            other.unlockRecord(r.first, r.second);
        }
    }
    return n;
}

TEST_P(RecordLocksTogetherTest, AllOrNoneAndGivenUpTogether)
{
    auto second = openSecondConnection();
    auto& mine = db().locks();
    auto& theirs = second->locks();

    ASSERT_TRUE(mine.lockRecords(Document));
    EXPECT_EQ(free(theirs, Document), 0);
    mine.unlockRecords(Document);
    EXPECT_EQ(free(theirs, Document), 4);

    // one line held by another user: nothing of the document is taken
    for (qsizetype held = 0; held < Document.size(); ++held) {
        SCOPED_TRACE(held);
        ASSERT_TRUE(theirs.lockRecord(Document[held].first, Document[held].second));
        EXPECT_FALSE(mine.lockRecords(Document));
        theirs.unlockRecord(Document[held].first, Document[held].second);
        EXPECT_EQ(free(theirs, Document), 4);
        EXPECT_TRUE(theirs.openTable("BELEGPOS", true)) << "a refused lock kept the table open";
        theirs.closeTable("BELEGPOS", true);
    }
    EXPECT_EQ(db().selectValue("SELECT 7").toInt(), 7) << "the connection is usable after a refusal";
}

TEST_P(RecordLocksTogetherTest, ALockHeldAlsoSinglyStaysUntilItsOwnRelease)
{
    auto second = openSecondConnection();
    auto& mine = db().locks();
    auto& theirs = second->locks();

    // a line in edit here, then the whole document (twice the same line too)
    ASSERT_TRUE(mine.lockRecord("BELEGPOS", "71"));
    const Records twice = Document + Records{{"BELEGPOS", "70"}};
    ASSERT_TRUE(mine.lockRecords(twice));
    mine.unlockRecords(twice);
    EXPECT_EQ(free(theirs, Document), 3);
    EXPECT_FALSE(theirs.lockRecord("BELEGPOS", "71"));
    mine.unlockRecord("BELEGPOS", "71");
    EXPECT_EQ(free(theirs, Document), 4);
    EXPECT_TRUE(theirs.openTable("BELEG", true));
    EXPECT_TRUE(theirs.openTable("BELEGPOS", true));
}

KH_INSTANTIATE_DB_TEST(RecordLocksTogetherTest);

} // namespace
