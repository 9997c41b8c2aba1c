/*
 * Runs PickListQuery against the five articles of the fixture on a real database. A search takes a
 * column and a typed value, reopens the list narrowed or sorted by them, and reports an outcome,
 * with a message when it fails. The tests compare the keys left in the list, their order and the
 * messages.
 */
#include "PickListFixture.h"
#include "TestPrompts.h"

#include "core/db/Query.h"
#include "core/ui/PickListSearch.h"

using namespace kh;
using kh::test::PickListDbTest;

namespace {

// Leaves the cursor behind the last row, so a caller that needs a current row afterwards must call
// First() again.
QStringList keys(kh::db::Query& q)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.fields(0).asString();
    return out;
}

} // namespace

TEST_P(PickListDbTest, TypedValuesNarrowTheListByTheirColumn)
{
    using Outcome = PickListQuery::Outcome;
    const QStringList all{"A1", "A2", "A3", "A4", "A5"};
    struct Case
    {
        const char* column;
        const char* typed;
        QStringList expected;
        // False where the order is left open, as for A1 and A2, which share a date.
        bool ordered;
        Outcome outcome;
        const char* message;
    };
    // Amounts match from the typed value upwards: "99,99" gives 99.99, 100, 250.5 and 1000, hence
    // A4, A2, A3, A5. Names sort capitals before small letters, so MAZUR comes before Maier. A
    // failed search shows the whole list in the file's own order, not the date order of the case
    // before it.
    const Case cases[] = {
        {"NAME", "mü", {"A1"}, true, Outcome::Found, nullptr},
        // A prefix, not a range: "MAZUR" is found for "ma" as well.
        {"NAME", "ma", {"A2", "A3"}, true, Outcome::Found, nullptr},
        {"name", "   ", {"A2", "A3", "A1", "A4", "A5"}, true, Outcome::Found, nullptr},
        {"AR_BESTAND", "100", {"A2", "A3", "A5"}, true, Outcome::Found, nullptr},
        {"AR_BESTAND", "99,99", {"A4", "A2", "A3", "A5"}, true, Outcome::Found, nullptr},
        {"AR_BELEGDATUM", "15.03.2024", {"A1", "A2"}, false, Outcome::Found, nullptr},
        // Not a date: sorted by the column, nothing left out.
        {"AR_BELEGDATUM", "31.02.2024", all, false, Outcome::Found, nullptr},
        {"AR_BESTAND", "1 OR 1=1", all, true, Outcome::BadInput, "fehlerhafte Eingabe"},
        {"NAME", "x' OR 'a'='a", all, true, Outcome::NoData, "keine Daten in Auswahl"},
        {"NAME) OR (1=1", "a", all, true, Outcome::BadInput, "fehlerhafte Eingabe"},
        {"AR_MENGE", "1", all, true, Outcome::BadInput, "fehlerhafte Eingabe"},
    };
    // One query serves all cases, so each search must start from the whole list: the blank value
    // brings back five rows after "ma" left two.
    PickListQuery pick(db(), parsePickList(script()));
    pick.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.typed);
        kh::test::DecliningPrompts prompts;
        EXPECT_EQ(pick.search(QString::fromUtf8(c.column), QString::fromUtf8(c.typed)), c.outcome);
        EXPECT_EQ(prompts.texts, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        QStringList got = keys(pick.query());
        QStringList want = c.expected;
        if (!c.ordered) {
            got.sort();
            want.sort();
        }
        EXPECT_EQ(got, want);
    }
    // The pick list changed nothing.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL")).toInt(), 5);
}

TEST_P(PickListDbTest, SortsByATitleAndPicksKeyAndRow)
{
    PickListQuery pick(db(), parsePickList(script()));
    int opened = 0;
    // Set before open() so that the first opening counts; sortBy() opens again, which makes two.
    pick.afterOpen = [&] { ++opened; };
    pick.open();
    EXPECT_EQ(pick.sortBy(QStringLiteral("AR_BESTAND")), PickListQuery::Outcome::Found);
    EXPECT_EQ(keys(pick.query()), (QStringList{"A1", "A4", "A2", "A3", "A5"}));
    EXPECT_EQ(opened, 2);

    pick.search(QStringLiteral("NAME"), QStringLiteral("MÜL"));
    pick.query().First();
    EXPECT_EQ(pick.currentKey().toString(), "A1");
    const QVariantList row = pick.currentRow();
    // The row holds the four selected columns in the order of the SELECT: 1 is the name, 3 the
    // date.
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Müller"));
    EXPECT_EQ(row[3].toDate(), QDate(2024, 3, 15));
}

TEST_P(PickListDbTest, StatementsWithWhereAndGroupByAreSearchedAsTheyStand)
{
    // The condition of the file stays the file's; the search wraps it.
    PickListQuery pick(db(), parsePickList(QStringLiteral(
                                 "@RE=AR_BELEGDATUM\n"
                                 "SELECT AR_BELEGDATUM, COUNT(*) AS ANZAHL FROM ARTIKEL\n"
                                 "WHERE AR_BEZEICHNUNG <> 'WHERE' GROUP BY AR_BELEGDATUM")));
    pick.open();
    // Two articles share 15 March and the other dates have one each, so a count from 2 upwards
    // leaves one group. The alias can be compared only because the grouped statement is wrapped.
    EXPECT_EQ(pick.search(QStringLiteral("ANZAHL"), QStringLiteral("2")), PickListQuery::Outcome::Found);
    ASSERT_EQ(pick.query().RecordCount(), 1);
    EXPECT_EQ(pick.currentKey().toDate(), QDate(2024, 3, 15));
}

KH_INSTANTIATE_DB_TEST(PickListDbTest);
