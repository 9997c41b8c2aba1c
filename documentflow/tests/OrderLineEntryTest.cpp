// The order line grid's quantity arithmetic in decimals, the cursor route the
// options shape, and the price finding that keeps the header's rates where
// the database gives none.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/OrderLineEntry.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

TEST(OrderLineQuantities, ColumnExitsComputeInDecimalsAndRoundAsEachColumnSays)
{
    // The enum is unscoped so that the table rows and the switch can use the bare column names.
    enum Col { Kolli, StKg, Menge, Gewicht };
    struct Case
    {
        const char* name;
        Col column;
        // Read against the expected columns, the first four values are kolli, stKg, menge and
        // masse. The fifth is a weight per colli: 4 colli at 2.5 give a masse of 10. The sixth
        // decides whether a weight changes the line: with 1, 101 over 4 colli gives 25.25 per
        // colli and menge 101; with 0 everything stays.
        OrderLineQuantities in;
        // Expected results after rounding. 3 x 1.115 is 3.345 and becomes 3.35, although a double
        // cannot hold 1.115 exactly. On leaving StKg, 2.6 colli count as 3, so 3 x 10 gives 30
        // while kolli itself stays 2.6. Going back from menge, 100 / 12 is kept to four places as
        // 8.3333.
        double kolli, stKg, menge, masse;
    } cases[] = {
        {"St/kg 12.5 x 3", Kolli, {3, 12.5, 0, 0, 0, 0}, 3, 12.5, 37.5, 37.5},
        {"one piece per colli takes the weight", Kolli, {4, 1, 0, 0, 2.5, 0}, 4, 1, 4, 10},
        {"1.115 x 3 rounds the exact half up", Kolli, {3, 1.115, 0, 0, 0, 0}, 3, 1.115, 3.35, 3.35},
        {"0.285 x 7 is 1.995", Kolli, {7, 0.285, 0, 0, 0, 0}, 7, 0.285, 2.0, 2.0},
        {"whole colli for pieces", StKg, {2.6, 10, 0, 0, 0, 0}, 2.6, 10, 30, 30},
        {"half a colli rounds away from zero", StKg, {2.5, 1.1, 0, 0, 0, 0}, 2.5, 1.1, 3.3, 3.3},
        {"quantity back to colli", Menge, {0, 12, 100, 0, 0, 0}, 8.3333, 12, 100, 0},
        {"matching quantity leaves the colli", Menge, {3, 0.1, 0.3, 0, 0, 0}, 3, 0.1, 0.3, 0},
        {"weight on kg with option 25", Gewicht, {4, 25, 100, 101, 0, 1}, 4, 25.25, 101, 101},
        {"weight on a colli price leaves all", Gewicht, {4, 25, 100, 101, 0, 0}, 4, 25, 100, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The functions change their argument in place, so each case works on a copy.
        OrderLineQuantities q = c.in;
        switch (c.column) {
        case Kolli: kolliVerlassen(q); break;
        case StKg: stKgVerlassen(q); break;
        case Menge: mengeVerlassen(q); break;
        case Gewicht: gewichtVerlassen(q, true); break;
        }
        // EXPECT_EQ on doubles allows no tolerance, so a result must be the very double its
        // decimal literal stands for.
        EXPECT_EQ(q.kolli, c.kolli);
        EXPECT_EQ(q.stKg, c.stKg);
        EXPECT_EQ(q.menge, c.menge);
        EXPECT_EQ(q.masse, c.masse);
    }
}

TEST(OrderLineQuantities, NothingChangesWithoutPiecesPerColliOrColli)
{
    // With stKg at 0 there is nothing to multiply by and, for menge, nothing to divide by. The
    // return value false reports that the line was left alone.
    OrderLineQuantities q{3, 0, 7, 7, 0, 1};
    EXPECT_FALSE(kolliVerlassen(q));
    EXPECT_FALSE(stKgVerlassen(q));
    EXPECT_FALSE(mengeVerlassen(q));
    // A weight of 10 cannot be spread over 0 colli, even with the option flag set to true.
    OrderLineQuantities noColli{0, 2, 0, 10, 0, 1};
    EXPECT_FALSE(gewichtVerlassen(noColli, true));
    EXPECT_FALSE(gewichtVerlassen(q, false));
}

class OrderLineEntryDb : public test::OrdersDbTest {};

TEST_P(OrderLineEntryDb, CursorRouteFollowsTheOptions)
{
    auto m = makeModule();
    newOrder(*m);
    DocumentRulesContext c = baseContext();
    // The same column is left under different options, so the options alone change the route: from
    // Kolli it leads to Preis, Gewicht or StKg.
    struct Case { QString vk; int column; int expectedNext; } cases[] = {
        {options({}), OrderColumn::Kolli, OrderColumn::Preis},
        {options({20}), OrderColumn::Kolli, OrderColumn::Gewicht},
        {options({21}), OrderColumn::Kolli, OrderColumn::StKg},
        {options({11}), OrderColumn::StKg, OrderColumn::Menge},
        {options({}), OrderColumn::StKg, OrderColumn::Preis},
    };
    for (const Case& k : cases) {
        c.vkOptionen = k.vk;
        // A new entry is built for each case once its options are set, so no route is worked out
        // under the options of the case before.
        OrderLineEntry entry(*m, c);
        m->Tb_BelegPos.Append();
        m->Tb_BelegPos.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(2.0);
        m->Tb_BelegPos.FieldByName(QStringLiteral("BP_ST_KG")).setValue(5.0);
        EXPECT_EQ(entry.columnExit(k.column).next, k.expectedNext) << k.column;
        // Cancel drops the appended line, so the next case starts again from a fresh one.
        m->Tb_BelegPos.Cancel();
    }
    // Hidden and skipped columns are passed in the direction of travel.
    c.vkOptionen = options({8});
    OrderLineEntry entry(*m, c);
    // The second argument is true for backward travel: aiming at Rabatt lands on PfandNr going
    // forward and on Preis going back.
    EXPECT_EQ(entry.columnToEnter(OrderColumn::Gewicht, false), OrderColumn::Preis);
    EXPECT_EQ(entry.columnToEnter(OrderColumn::Rabatt, false), OrderColumn::PfandNr);
    EXPECT_EQ(entry.columnToEnter(OrderColumn::Rabatt, true), OrderColumn::Preis);
    EXPECT_EQ(entry.columnToEnter(OrderColumn::Erzeuger, true), OrderColumn::Bezeichnung);
}

TEST_P(OrderLineEntryDb, AnArticleChoiceIsPricedAndRatesOfZeroKeepTheHeaderRate)
{
    // The price row gives a discount of 0 and a commission of 4. The 0 counts as no rate, so the
    // line keeps the header's 2.0, while the 4 is taken over.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ADPREIS, AA_RABATT, "
                             "AA_PROVISION) VALUES ('K', 'A', 10001, 'A1', 3.2, 0, 4)"));
    auto m = makeModule();
    newOrder(*m);
    m->Tb_Beleg.Edit();
    m->Tb_Beleg.FieldByName(QStringLiteral("BE_RABATT")).setValue(2.0);
    // The header discount is stored before the line is priced, since the line is expected to fall
    // back on it.
    m->AuftragSpeichern();
    m->TB_HA.Open();
    // No article number is passed to columnExit. The choice is the record TB_HA stands on, so the
    // cursor has to be on A1 first.
    ASSERT_TRUE(m->TB_HA.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A1")));
    OrderLineEntry entry(*m, baseContext());
    m->Tb_BelegPos.Append();
    m->Tb_BelegPos.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
    // With false, leaving Kz is refused; the same exit with true goes through, fills the line from
    // the article and moves on to Kolli.
    EXPECT_TRUE(entry.columnExit(OrderColumn::Kz, false).refused);
    const auto exit = entry.columnExit(OrderColumn::Kz, true);
    EXPECT_FALSE(exit.refused);
    EXPECT_EQ(exit.next, OrderColumn::Kolli);
    kh::db::DataSet& bp = m->Tb_BelegPos;
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString(), QStringLiteral("A1"));
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).asCurrency(), Currency::fromDouble(3.2));
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_RABATT")).asFloat(), 2.0);
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_PROVISION")).asFloat(), 4.0);
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_SS")).asInteger(), 1);
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_STSATZ")).asFloat(), 7.0);
    // Leaving the goods value of an incomplete line.
    const auto bad = entry.columnExit(OrderColumn::Warenwert);
    EXPECT_EQ(bad.message, QStringLiteral("Position fehlerhaft !"));
    EXPECT_EQ(bad.next, OrderColumn::Erzeuger);
    // The quantity is the one thing changed between the two exits, and it is enough for the line
    // to be finished.
    bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(1.0);
    EXPECT_TRUE(entry.columnExit(OrderColumn::Warenwert).finishLine);
}

KH_INSTANTIATE_DB_TEST(OrderLineEntryDb);

} // namespace
