// The server's copy of the number rule against the rule itself: each case
// draws through both on the same data and every answer and every range row
// afterwards must be the same.
#include "core/app/NumberProcedures.h"
#include "core/app/ProcedureCatalog.h"
#include "core/app/ServerNumberDraw.h"
#include "TenantTables.h"

#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kh;

namespace {

// The fields are QVariant so that a case can also store NULL in any column.
struct RangeRow
{
    QVariant typ, art, von, bis, lfd;
};
struct Taken
{
    const char* table; // BELEG (direction, kind, number), AUFTRAG or KUNDEN (number)
    const char* richtung;
    const char* art;
    qint64 nummer;
};
struct Draw
{
    const char* typ;
    const char* art;
};
// One comparison: the ranges and taken numbers to start from, then the draws to make in order on
// that data.
struct DrawCase
{
    const char* name;
    std::vector<RangeRow> ranges;
    std::vector<Taken> taken;
    std::vector<Draw> draws;
};

// An invalid QVariant, which is bound as SQL NULL.
const QVariant Null;

// No expected numbers are listed, because the in-process rule supplies them. In the first case it
// gives 100, 103, 105, 106 and 107: 101, 102 and 104 are taken, and 103 is used only by other
// kinds. In the second, E/R gives 10, skips 11 for 12 and then answers 0.
const std::vector<DrawCase>& drawCases()
{
    static const std::vector<DrawCase> cases{
        {"gaps of one kind, other kinds ignored",
         {{"V", "L", 100, 110, 0}},
         {{"BELEG", "V", "L", 101}, {"BELEG", "V", "L", 102}, {"BELEG", "V", "L", 104}, {"BELEG", "V", "R", 103},
          {"BELEG", "E", "L", 103}},
         {{"V", "L"}, {"V", "L"}, {"v", "l"}, {" V ", "L "}, {"V", "L"}}},
        {"range end reached with numbers taken up to and past it",
         {{"E", "R", 10, 12, 9}, {"V", "B", 10, 12, 0}},
         {{"BELEG", "E", "R", 11}, {"BELEG", "V", "B", 10}, {"BELEG", "V", "B", 11}, {"BELEG", "V", "B", 12},
          {"BELEG", "V", "B", 13}},
         {{"E", "R"}, {"E", "R"}, {"E", "R"}, {"V", "B"}, {"V", "B"}}},
        {"counter below the start and beyond the end",
         {{"V", "G", 500, 600, 10}, {"V", "A", 1, 50, 80}, {"V", "Z", Null, Null, Null}},
         {{"BELEG", "V", "G", 500}},
         {{"V", "G"}, {"V", "G"}, {"V", "A"}, {"V", "Z"}, {"V", "Z"}}},
        {"order numbers taken in headers and in order rows",
         {{"V", "F", 2, 0, 0}},
         {{"BELEG", "V", "F", 2}, {"BELEG", "V", "F", 3}, {"BELEG", "V", "F", 5}, {"AUFTRAG", "", "", 4},
          {"AUFTRAG", "", "", 6}, {"AUFTRAG", "", "", 7}, {"BELEG", "V", "F", 8}},
         {{"V", "F"}, {"V", "F"}, {"V", "F"}}},
        {"ranges of any kind, the first by kind, one target table missing",
         {{"K", Null, 10000, 0, 0}, {"K", "B", 10000, 0, 1}, {"P", "", 1, 0, 0}},
         {{"KUNDEN", "", "", 10000}, {"KUNDEN", "", "", 10001}, {"KUNDEN", "", "", 10003}},
         {{"K", ""}, {"K", "X"}, {"K", ""}, {"P", "X"}, {"P", ""}}},
        {"range rows in lower case, without kind, twice",
         {{"v", "r", 20, 30, 0}, {"V", Null, 40, 50, 0}, {"V", "S", 60, 70, 0}, {"L", "", 7, 9, 0}, {"L", "", 7, 9, 8}},
         {{"BELEG", "V", "R", 20}, {"BELEG", "V", "", 40}},
         {{"V", "R"}, {"V", "R"}, {"V", ""}, {"V", ""}, {"L", ""}, {"L", ""}}},
        {"no number: no range, no type",
         {{"V", "R", 100, 0, 0}},
         {},
         {{"V", "Q"}, {"", ""}, {"X", "R"}, {"V", "R"}}},
    };
    return cases;
}

class ServerNumberDrawDbTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // Without this check a skipped or failed base setup would run on into the calls that need
        // a connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The skip leaves SetUp() at once, so no tables are created and the test body does not
        // run.
        if (!isPostgres())
            GTEST_SKIP() << "the number function lives on PostgreSQL servers only";
        registerDatabaseProcedures(kh::db::ProcedureRegistry::global());
        test::createTenantTables(db());
        // Besides BELEG, these two tables can hold numbers that are already taken.
        db().execScript("CREATE TABLE AUFTRAG (AU_NR INTEGER); CREATE TABLE KUNDEN (KD_NUMMER INTEGER)");
    }

    // Empties all four tables first. The draws move LFD, so without this the second run would
    // start from the counters the first one left.
    void load(const DrawCase& c)
    {
        db().execScript("DELETE FROM NUMMERNNEU; DELETE FROM BELEG; DELETE FROM AUFTRAG; DELETE FROM KUNDEN");
        for (const RangeRow& r : c.ranges)
            db().exec("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES (?, ?, ?, ?, ?)",
                      {r.typ, r.art, r.von, r.bis, r.lfd});
        for (const Taken& t : c.taken) {
            // Wrapped in QByteArray to compare the text; == on two plain char pointers would
            // compare addresses.
            if (QByteArray(t.table) == "BELEG")
                db().exec("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER) VALUES (?, ?, ?)",
                          {QString(t.richtung), QString(t.art), t.nummer});
            else if (QByteArray(t.table) == "AUFTRAG")
                db().exec("INSERT INTO AUFTRAG (AU_NR) VALUES (?)", {t.nummer});
            else
                db().exec("INSERT INTO KUNDEN (KD_NUMMER) VALUES (?)", {t.nummer});
        }
    }

    // The answers of every draw, then the range rows as they were left.
    QStringList drawAll(const DrawCase& c, bool onServer)
    {
        load(c);
        QStringList out;
        for (const Draw& d : c.draws) {
            // Both draw functions get the type and kind trimmed and in upper case, so " V " and
            // "v" reach them as "V".
            const QString typ = QString(d.typ).trimmed().toUpper();
            const QString art = QString(d.art).trimmed().toUpper();
            // Each draw has its own transaction, committed before the next one, so the following
            // draw goes on from the stored counter.
            kh::db::Transaction tx(db(), true);
            const qint64 n = onServer ? drawNumberOnServer(db(), typ, art) : drawNumberInProcess(db(), typ, art);
            tx.commit();
            out << QStringLiteral("%1/%2 -> %3").arg(typ, art).arg(n);
        }
        // LFD is part of the order because a case may hold two rows with the same type and kind;
        // otherwise their order could differ between the two runs.
        kh::db::Rows rows = db().select("SELECT TYP, ART, VON, BIS, LFD FROM NUMMERNNEU ORDER BY TYP, ART, LFD");
        while (rows.next())
            out << QStringLiteral("row %1/%2 %3-%4 at %5")
                       .arg(rows.value(0).toString(), rows.value(1).isNull() ? "null" : rows.value(1).toString())
                       .arg(rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString());
        return out;
    }
};

} // namespace

TEST_P(ServerNumberDrawDbTest, DrawsWhatTheRuleDrawsInEveryCase)
{
    for (const DrawCase& c : drawCases()) {
        SCOPED_TRACE(c.name);
        // Both runs load the same case afresh, so they differ only in where the number is drawn.
        const QStringList rule = drawAll(c, false);
        const QStringList server = drawAll(c, true);
        // Compared as one text, so a failure shows all draws and rows of the case together.
        EXPECT_EQ(server.join('\n').toStdString(), rule.join('\n').toStdString());
    }
}

// GET_NUMMER on PostgreSQL goes to the server, standing alone or inside a
// transaction; a function installed inside a transaction that rolls back is
// gone, and the next draw puts it there again.
TEST_P(ServerNumberDrawDbTest, InstallsItselfAgainAfterARolledBackFirstUse)
{
    // The counter is 0 and there is no upper end, so the first draw gives 100.
    db().exec("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('V', 'R', 100, 0, 0)");
    const auto getNummer = [&] {
        return kh::db::runProcedure(db(), "GET_NUMMER", {{"FTYP", "V"}, {"FART", "R"}})
            .outputs().value("FNummer").toLongLong();
    };
    {
        kh::db::Transaction unit(db(), true);
        EXPECT_EQ(getNummer(), 100);
        // Takes back the moved counter together with the function that this first draw created.
        unit.rollback();
    }
    const QString function = serverNumberFunctionName();
    // to_regprocedure answers NULL for an unknown function instead of raising an error, so its
    // absence can be asked for.
    EXPECT_FALSE(db().selectValue("SELECT to_regprocedure(?) IS NOT NULL", {function + "(text,text)"}).toBool());
    // 100 comes again because the rollback also restored LFD.
    EXPECT_EQ(getNummer(), 100);
    EXPECT_EQ(getNummer(), 101);
    db().exec("DROP FUNCTION " + function + "(text, text)");
    // a new connection finds it missing and installs it again
    std::unique_ptr<kh::db::Connection> second = openSecondConnection();
    // The counter lives in the table, not in the function or the connection, so the draw goes on
    // with 102. The lower-case arguments mean the same range.
    EXPECT_EQ(kh::db::runProcedure(*second, "GET_NUMMER", {{"FTYP", "v"}, {"FART", "r"}})
                  .outputs().value("FNummer").toLongLong(), 102);
}

KH_INSTANTIATE_DB_TEST(ServerNumberDrawDbTest);
