// Stored procedures by name: parameters, nesting, and many processes drawing
// numbers from one counter at the same time.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"

#include <QSet>

using namespace kh::db;

namespace {

// A counter like the number ranges: read, add one, write back, answer.
void registerCounter()
{
    // The name list after the body lets a call give its values by position: in TEST_NUMMER('K')
    // the 'K' arrives as FTYP.
    ProcedureRegistry::global().add("TEST_NUMMER", [](ProcedureContext& c) {
        Connection& db = c.connection();
        // The row has to stay locked from this read to the update below. Otherwise two processes
        // could both read 100 and both hand out 101. The locking clause comes from the dialect
        // because engines differ in it.
        const QVariant cur = db.selectValue("SELECT LFD FROM ZAEHLER WHERE TYP = ?" + c.dialect().forUpdate(), {c.in("FTYP")});
        // A type without a row ends here with 0 and writes nothing, so 0 means that no number was
        // drawn.
        if (cur.isNull()) {
            c.setOut("FNummer", 0);
            return;
        }
        const qint64 next = cur.toLongLong() + 1;
        db.exec("UPDATE ZAEHLER SET LFD = ? WHERE TYP = ?", {next, c.in("FTYP")});
        c.setOut("FNummer", next);
    }, {"FTYP"});
    ProcedureRegistry::global().add("TEST_ZWEI", [](ProcedureContext& c) {
        const qint64 a = c.call("TEST_NUMMER", {{"FTYP", c.in("FTYP")}}).value("FNummer").toLongLong();
        const qint64 b = c.call("TEST_NUMMER", {{"FTYP", c.in("FTYP")}}).value("FNummer").toLongLong();
        // Thrown only after both draws, so that there are two updates to undo. A caller that never
        // sets FEHLER gets the sum.
        if (c.inBoolean("FEHLER")) throw DbError(0, "Abbruch nach zwei Nummern");
        c.setOut("SUMME", a + b);
    });
}

class ProcedureTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // checked before db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        registerCounter();
        db().exec("CREATE TABLE ZAEHLER (TYP CHAR(2), LFD INTEGER)");
        // The only row, so the tests can read LFD without a WHERE. The first number drawn is 101.
        db().exec("INSERT INTO ZAEHLER (TYP, LFD) VALUES ('K', 100)");
    }
};

TEST_P(ProcedureTest, StoredProcSetsOutputsByName)
{
    StoredProc sp(db(), "TEST_NUMMER");
    sp.ParamByName("FTYP").setAsString("K");
    sp.ExecProc();
    EXPECT_EQ(sp.ParamByName("FNUMMER").asInteger(), 101);
    sp.ExecProc();
    EXPECT_EQ(sp.ParamByName("FNummer").asInteger(), 102);
    sp.ParamByName("FTYP").setAsString("X");
    sp.ExecProc();
    EXPECT_EQ(sp.ParamByName("FNummer").asInteger(), 0);
    EXPECT_THROW(StoredProc(db(), "GIBT_ES_NICHT").ExecProc(), DbError);
}

// Inputs are found by any case of their name, whether the caller named all
// of them in upper case or some in mixed case.
TEST_P(ProcedureTest, InputsAreFoundByAnyCaseOfTheirName)
{
    const QVariantMap cases[] = {
        {{"MENGE", 3}, {"ARTIKEL", "A1"}},
        {{"Menge", 3}, {"ARTIKEL", "A1"}},
        {{"menge", 3}, {"artikel", "A1"}},
    };
    for (const QVariantMap& inputs : cases) {
        SCOPED_TRACE(inputs.firstKey().toStdString());
        // The context is built straight from the map, so the name lookup is tested without running
        // a procedure.
        const ProcedureContext c(db(), inputs);
        for (const char* name : {"MENGE", "Menge", "menge"}) {
            EXPECT_TRUE(c.hasIn(name)) << name;
            EXPECT_EQ(c.inInteger(name), 3) << name;
        }
        EXPECT_EQ(c.inString("artikel"), "A1");
        EXPECT_FALSE(c.hasIn("PREIS"));
    }
}

TEST_P(ProcedureTest, NestedCallsShareOneTransaction)
{
    StoredProc sp(db(), "TEST_ZWEI");
    sp.ParamByName("FTYP").setValue("K");
    sp.ExecProc();
    EXPECT_EQ(sp.ParamByName("SUMME").asInteger(), 101 + 102);
    sp.ParamByName("FEHLER").setValue(true);
    // FTYP is still K from the first run. This run draws 103 and 104 before it throws, so the
    // counter must fall back to 102.
    EXPECT_THROW(sp.ExecProc(), DbError);
    // both inner draws were undone with the failing outer call
    EXPECT_EQ(db().selectValue("SELECT LFD FROM ZAEHLER").toInt(), 102);
}

TEST_P(ProcedureTest, ExecuteProcedureTextRunsTheRegisteredProcedure)
{
    Query q(db(), "EXECUTE PROCEDURE TEST_NUMMER('K')");
    q.ExecSQL();
    EXPECT_EQ(db().selectValue("SELECT LFD FROM ZAEHLER").toInt(), 101);
    // This procedure answers with rows, so it is opened like a select instead of executed.
    Query users(db(), "EXECUTE PROCEDURE sp_mgGetConnectedUsers()");
    users.Open();
    EXPECT_TRUE(users.Locate("UserName", "TEST"));
}

TEST_P(ProcedureTest, ConcurrentProcessesNeverDrawTheSameNumber)
{
    const int processes = 6;
    const int perProcess = 40;
    auto env = kh::test::childDbSettings(dbParams());
    env.insert("COUNT", QString::number(perProcess));
    // GoogleTest leaves out DISABLED_ tests in a normal run. Six processes with 40 draws each must
    // give the 240 numbers 101 to 340.
    const auto results = kh::test::runChildTests("CounterChild.DISABLED_DrawNumbers", processes, env);
    QSet<qint64> seen;
    int total = 0;
    for (const auto& r : results) {
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        for (const QByteArray& line : r.output.split('\n')) {
            // The test framework prints its own lines to the same output, so only the marked ones
            // count.
            if (!line.startsWith("NUMMER ")) continue;
            const qint64 n = line.mid(7).trimmed().toLongLong();
            EXPECT_FALSE(seen.contains(n)) << "number drawn twice: " << n;
            seen.insert(n);
            ++total;
        }
    }
    // total counts repeated numbers too, so a shortfall here means missing output, not duplicates.
    EXPECT_EQ(total, processes * perProcess);
    // none lost: the counter moved exactly by the numbers handed out
    EXPECT_EQ(db().selectValue("SELECT LFD FROM ZAEHLER").toLongLong(), 100 + processes * perProcess);
    for (qint64 n = 101; n <= 100 + processes * perProcess; ++n) EXPECT_TRUE(seen.contains(n)) << n;
}

// Runs in the child processes only.
TEST(CounterChild, DISABLED_DrawNumbers)
{
    // Without a parent there are no connection settings and no ZAEHLER table to draw from.
    if (!kh::test::isChildProcess()) GTEST_SKIP();
    // The registry lives in the process, so each child has to register the procedures again.
    registerCounter();
    Connection db;
    db.open(kh::test::childDbParams());
    StoredProc sp(db, "TEST_NUMMER");
    sp.ParamByName("FTYP").setValue("K");
    const int count = kh::test::childSetting("COUNT").toInt();
    for (int i = 0; i < count; ++i) {
        sp.ExecProc();
        printf("NUMMER %lld\n", static_cast<long long>(sp.ParamByName("FNummer").asInteger()));
    }
    // Output to a pipe is buffered, and the parent counts every line.
    fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(ProcedureTest);

} // namespace
