/*
 * Draws numbers from the ranges in NUMMERNNEU through the procedure GET_NUMMER and checks both the
 * numbers and the counter LFD they leave behind. The fixture registers the procedures and creates
 * the tables; then range() stores a row, draw() runs the procedure by name and lfd() reads the
 * counter back. The registration has to come before the first draw, because procedures are looked
 * up by name in a registry that belongs to the process. The concurrency test therefore starts
 * child processes that register for themselves, draw from one shared range and hand their numbers
 * back on standard output.
 */
#include "core/app/NumberProcedures.h"
#include "core/app/NumberRanges.h"
#include "core/app/ProcedureCatalog.h"
#include "TenantTables.h"

#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

using namespace kh;

namespace {

// The number comes back in the output FNummer; 0 means that none was drawn.
qint64 draw(kh::db::Connection& db, const QString& typ, const QString& art)
{
    const kh::db::ProcedureContext ctx =
        kh::db::runProcedure(db, QStringLiteral("GET_NUMMER"), {{"FTYP", typ}, {"FART", art}});
    return ctx.outputs().value(QStringLiteral("FNummer")).toLongLong();
}

class NumberingDbTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerDatabaseProcedures(kh::db::ProcedureRegistry::global());
        test::createTenantTables(db());
    }
    // An lfd of 0 means nothing has been drawn yet; a bis of 0 leaves the range without an upper
    // end.
    void range(const char* typ, const char* art, qint64 von, qint64 bis, qint64 lfd)
    {
        db().exec("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES (?, ?, ?, ?, ?)",
                  {QString(typ), QString(art), von, bis, lfd});
    }
    qint64 lfd(const char* typ, const char* art)
    {
        return db().selectValue("SELECT LFD FROM NUMMERNNEU WHERE TYP = ? AND ART = ?", {QString(typ), QString(art)})
            .toLongLong();
    }
};

} // namespace

TEST_P(NumberingDbTest, ChangeNummerFillsOnlyAnEmptyTable)
{
    kh::db::runProcedure(db(), "CHANGE_NUMMER", {});
    const qint64 count = db().selectValue("SELECT COUNT(*) FROM NUMMERNNEU").toLongLong();
    EXPECT_EQ(count, standardNumberRanges().size());
    // The second run finds rows and must add none, or each range would stand there twice.
    kh::db::runProcedure(db(), "CHANGE_NUMMER", {});
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM NUMMERNNEU").toLongLong(), count);
    EXPECT_EQ(draw(db(), "V", "R"), 300000);
    EXPECT_EQ(draw(db(), "K", ""), 10000);
}

TEST_P(NumberingDbTest, DrawsInOrderAndSkipsNumbersAlreadyTaken)
{
    // Both kinds get the same bounds, so a number taken by one kind would show up as a gap in the
    // other if kinds were mixed.
    range("V", "L", 100, 110, 0);
    range("V", "R", 100, 110, 0);
    db().exec("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER) VALUES ('V','L',101), ('V','L',102), "
              "('V','L',104), ('V','R',103), ('E','L',103)");
    EXPECT_EQ(draw(db(), "V", "L"), 100);
    EXPECT_EQ(draw(db(), "V", "L"), 103); // 101 and 102 exist; 103 only as another kind
    EXPECT_EQ(draw(db(), "v", "l"), 105);
    // LFD holds the last number given out, not the next one: 104 was skipped, 105 was drawn.
    EXPECT_EQ(lfd("V", "L"), 105);
    EXPECT_EQ(draw(db(), "V", "R"), 100);
}

TEST_P(NumberingDbTest, NoNumberAnswersZero)
{
    // LFD is 11 and the end is 12, so exactly one number is left.
    range("E", "R", 10, 12, 11);
    range("P", "", 1, 0, 0); // a range starting at 1 and without upper end
    EXPECT_EQ(draw(db(), "E", "R"), 12);
    EXPECT_EQ(draw(db(), "E", "R"), 0); // used up
    // A draw that finds nothing leaves the counter where it was.
    EXPECT_EQ(lfd("E", "R"), 12);
    EXPECT_EQ(draw(db(), "E", "G"), 0); // no such range
    EXPECT_EQ(draw(db(), "", ""), 0);
    // 0 and 1 would read as "no number": the first number drawn is 2.
    EXPECT_EQ(draw(db(), "P", "X"), 2);
    // P/X has no row of its own and drew 2 from the row without kind, so this draw goes on with 3
    // from the same counter.
    EXPECT_EQ(draw(db(), "P", ""), 3);
}

TEST_P(NumberingDbTest, UnwrittenProcedureRaisesAClearError)
{
    try {
        kh::db::runProcedure(db(), "GET_VKPREIS", {});
        FAIL() << "no error";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.code(), kh::db::ErrorCode::ProcedureNotFound);
        EXPECT_TRUE(e.message().contains("GET_VKPREIS"));
    }
    for (const QString& name : databaseProcedureNames())
        EXPECT_TRUE(kh::db::ProcedureRegistry::global().contains(name)) << name.toStdString();
}

// Eight programs draw from one range at the same time.
TEST_P(NumberingDbTest, ConcurrentDrawsAreUniqueWithoutGaps)
{
    constexpr int Processes = 8;
    constexpr int Draws = 500;
    // Without an upper end the range cannot run out, so every draw must deliver a number.
    range("V", "R", 1000, 0, 0);
    auto env = test::childDbSettings(dbParams());
    env.insert("KH_DRAWS", QString::number(Draws));
    const std::vector<test::ChildResult> children =
        test::runChildTests("NumberingChild.DISABLED_DrawNumbers", Processes, env, 300000);
    QList<qint64> all;
    for (const test::ChildResult& child : children) {
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
        // The child's output also holds the test framework's own lines; only those starting with
        // "NR " carry numbers.
        for (const QByteArray& line : child.output.split('\n'))
            if (line.startsWith("NR "))
                all << line.mid(3).trimmed().toLongLong();
    }
    ASSERT_EQ(all.size(), Processes * Draws);
    std::sort(all.begin(), all.end());
    // 4000 different numbers with 1000 as the lowest and 4999 as the highest leave no room for a
    // gap.
    EXPECT_EQ(QSet<qint64>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(all.first(), 1000);
    EXPECT_EQ(all.last(), 1000 + Processes * Draws - 1);
    EXPECT_EQ(lfd("V", "R"), all.last());
}

// Disabled so that a normal run passes it by; the parent test starts it by name. The check for a
// child process covers runs that include disabled tests.
TEST(NumberingChild, DISABLED_DrawNumbers)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    registerDatabaseProcedures(kh::db::ProcedureRegistry::global());
    kh::db::Connection db;
    db.open(test::childDbParams());
    const int draws = test::childSetting("KH_DRAWS").toInt();
    QByteArray out;
    for (int i = 0; i < draws; ++i) {
        const qint64 n = draw(db, "V", "R");
        // A failed assertion ends the child with a non-zero exit code, which the parent checks
        // before it counts.
        ASSERT_GT(n, 1);
        out += "NR " + QByteArray::number(n) + '\n';
    }
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(NumberingDbTest);
