// A locate on one exact value is answered from what the dataset remembers of
// its rows once the same field was located before: whatever happens to the
// rows in between, it must find what a scan of the rows finds, the first row
// in the dataset's order holding the value.

#include "core/db/DataSet.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

// Runs a Table through inserts, deletes, edits, refreshes, sorting, filtering and reopening, and
// checks after each which row a search by value lands on. SetUp fills ARTIKEL with five rows, and
// every test opens its own Table on it, ordered by AR_ID. The change test asks through located(),
// which repeats each search, so an answer left over from an earlier state of the rows shows up as
// a wrong or a changing AR_ID. Two further tests cover rows not fetched yet and a record still in
// edit.
class LocateLookupTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const Engine e = engine();
        db().exec(QString("CREATE TABLE ARTIKEL (AR_ID %1, AR_NR %1, AR_NAME %2)")
                      .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "CHAR", 20)));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON ARTIKEL (AR_ID)").arg(db().dialect().physicalIndexName("ARTIKEL", "PRIMARY")));
        // The values are picked to collide: 10 stands in rows 1 and 3, each searched field has one
        // NULL, and 30 is a number in row 4 but text in row 5.
        const struct { int id; QVariant nr; QVariant name; } rows[] = {
            {1, 10, "Apfel"}, {2, 20, "Birne"}, {3, 10, "Aprikose"}, {4, 30, QVariant()}, {5, QVariant(), "30"},
        };
        for (const auto& r : rows) db().exec("INSERT INTO ARTIKEL (AR_ID, AR_NR, AR_NAME) VALUES (?, ?, ?)", {r.id, r.nr, r.name});
    }

    // AR_ID of the row a locate from the first row lands on, 0 when none;
    // located three times, so that the later ones go by what the first left.
    static int located(Table& t, const QString& field, const QVariant& value)
    {
        // -1 marks that no round has answered yet; it cannot be mistaken for a result, since AR_ID
        // starts at 1 and 0 means not found.
        int id = -1;
        for (int round = 0; round < 3; ++round) {
            t.First();
            const int now = t.Locate(field, value) ? int(t.FieldByName("AR_ID").asInteger()) : 0;
            if (id >= 0 && now != id) return -1;   // the answers differ between rounds
            id = now;
        }
        return id;
    }

    static void edit(Table& t, int id, const char* field, const QVariant& value)
    {
        // A failed ASSERT leaves only this helper, so the caller has to look at HasFatalFailure()
        // before it goes on.
        ASSERT_TRUE(t.Locate("AR_ID", id));
        t.Edit();
        t.FieldByName(field).setValue(value);
        t.Post();
    }
};

// The steps build on each other: each expected AR_ID holds only for the rows as all earlier steps
// left them, so adding, removing or reordering a step means working out the later ones again.
TEST_P(LocateLookupTest, FindsWhatAScanFindsAfterEveryChangeOfTheRows)
{
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("AR_ID");
    struct Look
    {
        const char* field;
        QVariant value;
        int id;   // expected AR_ID, 0: not found
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<Look> looks;
    };
    const std::vector<Step> steps = {
        {"opened",
         [&] { t.Open(); },
         {{"AR_NR", 10, 1}, {"AR_NR", 20, 2}, {"AR_NR", 30, 4}, {"AR_NR", 99, 0}, {"AR_NAME", "Aprikose", 3},
          {"AR_NAME", "apfel", 0}, {"AR_NR", "20", 2}, {"AR_NR", 20.0, 2}, {"AR_NAME", 30, 5},
          {"AR_NR", QVariant(), 5}, {"AR_NAME", QVariant(), 4}}},
        {"inserted before a row",
         [&] {
             // Insert places the new row before the current one, giving the order 1, 6, 2, 3, 4,
             // 5. Row 1 still comes first for 10.
             ASSERT_TRUE(t.Locate("AR_ID", 2));
             t.Insert();
             t.FieldByName("AR_ID").setValue(6);
             t.FieldByName("AR_NR").setValue(10);
             t.FieldByName("AR_NAME").setValue("Banane");
             t.Post();
         },
         {{"AR_NR", 10, 1}, {"AR_NR", 20, 2}, {"AR_NAME", "Banane", 6}}},
        {"first of two deleted",
         [&] {
             // With row 1 gone, 10 is left in rows 6 and 3. Row 6 answers despite its higher
             // AR_ID, because it was inserted ahead of row 2.
             ASSERT_TRUE(t.Locate("AR_ID", 1));
             t.Delete();
         },
         {{"AR_NR", 10, 6}, {"AR_NAME", "Apfel", 0}}},
        {"appended",
         [&] {
             t.Append();
             t.FieldByName("AR_ID").setValue(7);
             t.FieldByName("AR_NR").setValue(70);
             // Row 2 holds the same name further up, so a search for it must not move to the
             // appended row.
             t.FieldByName("AR_NAME").setValue("Birne");
             t.Post();
         },
         {{"AR_NR", 70, 7}, {"AR_NR", 10, 6}, {"AR_NAME", "Birne", 2}}},
        {"key edited", [&] { edit(t, 6, "AR_NR", 40); }, {{"AR_NR", 40, 6}, {"AR_NR", 10, 3}, {"AR_NAME", "Banane", 6}}},
        {"other field edited", [&] { edit(t, 3, "AR_NAME", "Kirsche"); }, {{"AR_NR", 10, 3}, {"AR_NAME", "Kirsche", 3}, {"AR_NAME", "Aprikose", 0}}},
        {"key edited to a value an earlier row holds", [&] { edit(t, 7, "AR_NR", 20); }, {{"AR_NR", 20, 2}, {"AR_NR", 70, 0}}},
        {"key of the earlier row edited away", [&] { edit(t, 2, "AR_NR", 21); }, {{"AR_NR", 20, 7}, {"AR_NR", 21, 2}}},
        {"key set to NULL", [&] { edit(t, 4, "AR_NR", QVariant()); }, {{"AR_NR", 30, 0}, {"AR_NR", QVariant(), 4}}},
        {"refreshed after another user's change",
         [&] {
             // The statement goes past the Table, which sees the new values only through the
             // Refresh that follows.
             db().exec("UPDATE ARTIKEL SET AR_NR = 50, AR_NAME = 'Pflaume' WHERE AR_ID = 3");
             t.Refresh();
         },
         {{"AR_NR", 50, 3}, {"AR_NR", 10, 0}, {"AR_NAME", "Pflaume", 3}, {"AR_NAME", "Kirsche", 0}}},
        {"sorted",
         [&] { t.sortBy("AR_NR"); },
         {{"AR_NR", 20, 7}, {"AR_NAME", "Birne", 7}, {"AR_NR", 21, 2}}},
        {"filtered",
         [&] {
             // Row 2 drops out, so 21 is no longer found, while Birne is still answered by row 7.
             t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("AR_ID").asInteger() != 2; };
             t.setFiltered(true);
         },
         {{"AR_NR", 21, 0}, {"AR_NAME", "Birne", 7}, {"AR_NR", 50, 3}}},
        {"filter changed",
         [&] {
             t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("AR_ID").asInteger() != 7; };
             // Switching the filter off and on has the rows chosen anew by the new handler: row 2
             // returns and row 7 disappears.
             t.setFiltered(false);
             t.setFiltered(true);
         },
         {{"AR_NR", 21, 2}, {"AR_NAME", "Birne", 2}, {"AR_NR", 20, 0}}},
        {"closed and opened again after another user's change",
         [&] {
             // Row 7 must be visible again, as the search for 20 after reopening expects it.
             t.setFiltered(false);
             t.Close();
             db().exec("UPDATE ARTIKEL SET AR_NR = 60 WHERE AR_ID = 2");
             t.Open();
         },
         {{"AR_NR", 60, 2}, {"AR_NR", 21, 0}, {"AR_NR", 20, 7}}},
    };
    for (const Step& s : steps) {
        s.change();
        // An ASSERT inside a change returns only from its lambda; without this check the searches
        // would run on a half-made state.
        ASSERT_FALSE(HasFatalFailure()) << s.what;
        for (const Look& l : s.looks)
            EXPECT_EQ(located(t, l.field, l.value), l.id) << s.what << ": " << l.field << " = " << l.value.toString().toStdString();
    }
}

TEST_P(LocateLookupTest, RowsNotYetReadAreReadUpToTheFirstHolding)
{
    // Makes 39 rows, with AR_NR equal to AR_ID from 6 on, so 20 stands in rows 2 and 20, and 10 in
    // rows 1, 3 and 10.
    for (int id = 6; id < 40; ++id) db().exec("INSERT INTO ARTIKEL (AR_ID, AR_NR, AR_NAME) VALUES (?, ?, 'X')", {id, id});
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("AR_ID");
    t.Open();
    EXPECT_EQ(located(t, "AR_NR", 20), 2);
    EXPECT_EQ(located(t, "AR_NR", 25), 25);
    // the rows behind the one found were not read for it
    EXPECT_FALSE(t.allFetched());
    EXPECT_LT(t.fetchedRowCount(), 39);
    // The value stands only in the last row, so this search has to read through to the end. The
    // next one then checks that the first of three holders still wins with all those rows read.
    EXPECT_EQ(located(t, "AR_NR", 39), 39);
    EXPECT_EQ(located(t, "AR_NR", 10), 1);
}

TEST_P(LocateLookupTest, ALookupWhileEditingSeesTheRecordBeingEdited)
{
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("AR_ID");
    t.Open();
    EXPECT_EQ(t.Lookup("AR_NR", {30}, "AR_ID").toInt(), 4);
    // Asked a second time so that the edit below meets a lookup that has already been answered for
    // this field.
    EXPECT_EQ(t.Lookup("AR_NR", {30}, "AR_ID").toInt(), 4);
    ASSERT_TRUE(t.Locate("AR_ID", 2));
    t.Edit();
    // Not posted: row 2 now shows 30 ahead of row 4 and so answers for it, while 20, which no
    // other row holds, is not found.
    t.FieldByName("AR_NR").setValue(30);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(t.Lookup("AR_NR", {30}, "AR_ID").toInt(), 2);
        EXPECT_TRUE(t.Lookup("AR_NR", {20}, "AR_ID").isNull());
    }
    // Cancelling restores 20 in row 2, so both searches must go back to the stored values: 30 to
    // row 4 and 20 to row 2.
    t.Cancel();
    EXPECT_EQ(located(t, "AR_NR", 30), 4);
    EXPECT_EQ(located(t, "AR_NR", 20), 2);
}

} // namespace

KH_INSTANTIATE_DB_TEST(LocateLookupTest);
