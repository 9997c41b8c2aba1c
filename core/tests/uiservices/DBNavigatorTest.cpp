/*
 * Drives a navigator bar over queries on ARTIKEL and compares the enabled state of its buttons,
 * folded into one string, as the dataset changes state. Clicks go through nav.click, and their
 * effect is checked on the query and by separate selects on the database. Both tests end by
 * detaching the dataset from the bar.
 */
#include "PickListFixture.h"

#include "core/db/Query.h"
#include "core/ui/DBNavigator.h"

#include <QToolButton>

using namespace kh;
using kh::test::PickListDbTest;

namespace {

using B = DBNavigator::Button;

// The enabled buttons as a string in bar order, e.g. "FP..I..." .
QString enabled(const DBNavigator& nav)
{
    // The place in this list is the place in the string, so mid(4) in the test below skips the
    // four moving buttons and starts at Insert.
    const std::pair<B, char> order[] = {{B::First, 'F'}, {B::Prior, 'P'}, {B::Next, 'N'}, {B::Last, 'L'},
                                        {B::Insert, 'I'}, {B::Delete, 'D'}, {B::Edit, 'E'}, {B::Post, 'S'},
                                        {B::Cancel, 'C'}, {B::Refresh, 'R'}};
    QString s;
    for (const auto& [b, c] : order)
        s += nav.button(b)->isEnabled() ? QChar::fromLatin1(c) : QChar('.');
    return s;
}

} // namespace

using DBNavigatorTest = PickListDbTest;

TEST_P(DBNavigatorTest, ButtonsFollowTheDatasetState)
{
    kh::db::Query q(db(), "SELECT * FROM ARTIKEL ORDER BY AR_ARTIKELNUMMER");
    q.setRequestLive(true);
    DBNavigator nav;
    EXPECT_EQ(enabled(nav), "..........");   // no dataset
    nav.setDataSet(&q);
    EXPECT_EQ(enabled(nav), "..........");   // closed
    q.Open();
    EXPECT_EQ(enabled(nav), "..NLIDE..R");   // first row
    nav.click(B::Next);
    EXPECT_EQ(enabled(nav), "FPNLIDE..R");
    nav.click(B::Last);
    EXPECT_EQ(q.fields(0).asString().trimmed(), "A5");
    // On the last row Next and Last go dark, the mirror image of the first row.
    EXPECT_EQ(enabled(nav), "FP..IDE..R");
    nav.click(B::Edit);
    EXPECT_TRUE(q.isEditing());
    // From Insert on: while a row is being edited Post and Cancel are the enabled ones, and
    // Refresh is off too.
    EXPECT_EQ(enabled(nav).mid(4), "...SC.");
    q.FieldByName("AR_BEZEICHNUNG").setValue("Zander neu");
    nav.click(B::Post);
    EXPECT_FALSE(q.isEditing());
    EXPECT_EQ(db().selectValue("SELECT AR_BEZEICHNUNG FROM ARTIKEL WHERE AR_ARTIKELNUMMER='A5'").toString().trimmed(),
              "Zander neu");
    nav.click(B::Insert);
    EXPECT_EQ(q.State(), kh::db::DataSetState::Insert);
    nav.click(B::Cancel);
    EXPECT_EQ(q.State(), kh::db::DataSetState::Browse);

    // A disabled or hidden button does nothing.
    nav.click(B::First);
    EXPECT_EQ(q.RecNo(), 1);
    // The query stands on row 1 here, so Prior is disabled and the record number must not change.
    nav.click(B::Prior);
    EXPECT_EQ(q.RecNo(), 1);
    nav.setVisibleButtons(DBNavigator::Moving);
    EXPECT_FALSE(nav.button(B::Delete)->isVisibleTo(&nav));
    nav.click(B::Delete);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ARTIKEL").toInt(), 5);

    // The window's check may refuse an action.
    nav.setVisibleButtons(DBNavigator::AllButtons);
    QList<B> asked;
    // Returning false refuses the action; the list shows that the check was asked once, with the
    // button clicked.
    nav.beforeAction = [&](B b) { asked << b; return false; };
    nav.click(B::Delete);
    EXPECT_EQ(asked, QList<B>{B::Delete});
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ARTIKEL").toInt(), 5);

    q.Close();
    EXPECT_EQ(enabled(nav), "..........");
    nav.setDataSet(nullptr);
}

TEST_P(DBNavigatorTest, ReadOnlyAndEmptyResultsOfferNoChanges)
{
    kh::db::Query readOnly(db(), "SELECT * FROM ARTIKEL ORDER BY AR_ARTIKELNUMMER");
    DBNavigator nav;
    nav.setDataSet(&readOnly);
    readOnly.Open();
    // Without setRequestLive(true) moving and refreshing remain, but nothing that changes data.
    EXPECT_EQ(enabled(nav), "..NL.....R");

    kh::db::Query empty(db(), "SELECT * FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'keins'");
    empty.setRequestLive(true);
    nav.setDataSet(&empty);
    empty.Open();
    EXPECT_EQ(enabled(nav), "....I....R");
    // empty is declared after nav and so destroyed before it; nav has to let go of it first.
    nav.setDataSet(nullptr);
}

KH_INSTANTIATE_DB_TEST(DBNavigatorTest);
