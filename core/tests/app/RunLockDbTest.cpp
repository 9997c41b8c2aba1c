/*
 * Checks a named lock in the database that one connection at a time can hold. Two connections in
 * this process show the refusal and the ways to free it, by release() or by closing the
 * connection. A child process that takes the lock and kills itself shows that it also comes free
 * when no code gets to release it.
 */
#include "core/app/RunLock.h"

#include "core/testsupport/DbTest.h"

#include <QThread>

#include <csignal>

using namespace kh;

namespace {

class RunLockTest : public test::DbEngineTest {};

} // namespace

TEST_P(RunLockTest, OneHolderPerNameUntilReleasedOrGone)
{
    auto other = openSecondConnection();
    RunLock mine(db(), "FIBU");
    // Differs from the first name only in case and must still mean the same lock.
    RunLock theirs(*other, "fibu");
    RunLock otherName(*other, "DTAUS");
    ASSERT_TRUE(mine.acquire());
    // The holder may take the lock again, and this is not counted: one release() below frees it.
    EXPECT_TRUE(mine.acquire());
    EXPECT_FALSE(theirs.acquire());
    EXPECT_TRUE(otherName.acquire());
    mine.release();
    EXPECT_TRUE(theirs.acquire());
    EXPECT_FALSE(mine.acquire());
    // The holder's connection ends (its program ended): the lock is free.
    other->close();
    EXPECT_TRUE(mine.acquire());
}

TEST_P(RunLockTest, KilledHolderFreesTheLock)
{
    // The full name of the parameterised test, so the child runs on the same engine as this test.
    const QString name = QStringLiteral("Engines/RunLockTest.DISABLED_HoldAndDie/")
                         + (isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    const auto results = test::runChildTests(name, 1, test::childDbSettings(dbParams()));
    ASSERT_EQ(results.size(), 1u);
    // The kill shows in the exit code, and "HELD" proves that the child had the lock before it
    // died.
    EXPECT_NE(results[0].exitCode, 0);
    EXPECT_TRUE(results[0].output.contains("HELD")) << results[0].output.constData();
    // The server ends the dead program's session a moment after the kill.
    RunLock mine(db(), "FIBU");
    bool taken = false;
    // Tries up to 100 times with 50 ms between, about five seconds in all, and stops at the first
    // success.
    for (int i = 0; i < 100 && !(taken = mine.acquire()); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(taken);
}

TEST_P(RunLockTest, DISABLED_HoldAndDie)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    db::Connection conn;
    conn.open(test::childDbParams());
    RunLock lock(conn, "FIBU");
    if (lock.acquire()) {
        std::fputs("HELD\n", stdout);
        // SIGKILL does not flush the output buffers, so without this the parent would never see
        // the line.
        std::fflush(stdout);
    }
    // This signal cannot be caught and no destructor runs, so neither the lock nor the connection
    // is given up by the program itself.
    std::raise(SIGKILL);
}

KH_INSTANTIATE_DB_TEST(RunLockTest);
