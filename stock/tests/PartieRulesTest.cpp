// The rules every lot dataset carries: the number from range "P", the
// starting values of a new lot, the derived balances of each post.
#include "stock/PartieRules.h"
#include "stock/tests/LotFixture.h"

#include "documents/StockRules.h"

#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::DataSet;
using kh::db::DataSetState;
using kh::db::Table;

namespace {

// Adds to the lot fixture a purchase line to create lots from, the context for the creation call,
// and the order in which both are torn down. The line's table is a member because the tests keep
// using its row after purchaseLine() has returned.
class PartieRules : public kh::test::LotDbTest
{
protected:
    // A stored purchase line of a delivery note, as the lot creation reads it.
    Table& purchaseLine()
    {
        // Assigning a new table destroys the one before it, so a reference from an earlier call
        // ends here. The row is appended and filled but not posted, so the lot creation takes the
        // values from the open record.
        bp = std::make_unique<Table>(db(), QStringLiteral("BELEGPOS"));
        bp->Open();
        bp->Append();
        for (const auto& [f, v] : kh::test::Values{
                 {"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "L"}, {"BP_HAUPTARTIKEL", "A1"}, {"BP_BELEGNUMMER", 77},
                 {"BP_ADRESSNR", 70001}, {"BP_POSNR", 3}, {"BP_DATUM", QDate(2024, 3, 15)}, {"BP_LMENGE", 100.0},
                 {"BP_KART_ANZAHL", 10.0}, {"BP_LWERT", 250.0}, {"BP_LPREIS", 2.5}, {"BP_ST_KG", 10.0},
                 {"BP_PARTIE", 0}})
            bp->FieldByName(QLatin1String(f)).setValue(v);
        return *bp;
    }

    // Only ekOptionen is set; whatever else the context holds keeps its default.
    static DocumentRulesContext lotsOn()
    {
        DocumentRulesContext ctx;
        ctx.ekOptionen = QStringLiteral("0001");
        return ctx;
    }

    void TearDown() override
    {
        // The table was opened on db(), so it goes before the base class tears down. As a plain
        // member it would live until the fixture object is destroyed, which is after TearDown.
        bp.reset();
        LotDbTest::TearDown();
    }

    std::unique_ptr<Table> bp;
};

TEST_P(PartieRules, NewLotGetsItsNumberAndStartsWithThePurchasedStock)
{
    // The last argument is the number drawn last, not the next free one: with 800010 the first lot
    // gets 800011.
    numberRange(800000, 999999, 800010);
    Table pa(db(), QStringLiteral("PARTIE"));
    attachPartieRules(pa, nummerZiehen());
    pa.Open();

    // The creation also posts the lot, as the SELECTs below find it in the table without a Post
    // here.
    ASSERT_TRUE(GB_PartieAnlegen(&pa, nullptr, purchaseLine(), lotsOn()));
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'|').toStdString();

    const QString where = QStringLiteral(" FROM PARTIE WHERE PA_NUMMER = 800011");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*)") + where).toInt(), 1);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT PA_ERLEDIGT") + where).toBool());
    for (const char* zero : {"PA_VKMENGE", "PA_VKKOLLI", "PA_VKWERT", "PA_VKPREIS"})
        EXPECT_EQ(number(QStringLiteral("SELECT %1").arg(QLatin1String(zero)) + where), 0) << zero;
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKMENGE") + where), 100);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_BESTAND") + where), 100);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_KOLLI") + where), 10);
    // Nothing is sold yet, so the proceeds are 0 - 250 = -250, and as a percentage of the purchase
    // value -250 / 250 = -100.
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLOES") + where), -250);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLPROZ") + where), -100);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'P'")).toLongLong(), 800011);

    // The next lot draws the next number.
    ASSERT_TRUE(GB_PartieAnlegen(&pa, nullptr, *bp, lotsOn()));
    // The second lot comes from the same line through *bp, as another purchaseLine() would append
    // a new row. After the call pa stands on the new lot, so its number can be read directly.
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 800012);
}

TEST_P(PartieRules, EveryPostRecomputesTheBalancesAndAZeroValueKeepsThePercentage)
{
    // The stored 12.5 differs from each expected percentage, so a post that failed to recompute it
    // would show.
    insertRow(QStringLiteral("PARTIE"), {{"PA_NUMMER", 800001}, {"PA_ERLEDIGT", false}, {"PA_EKMENGE", 100.0},
                                         {"PA_EKKOLLI", 10.0}, {"PA_EKWERT", 200.0}, {"PA_ERLPROZ", 12.5}});
    Table pa(db(), QStringLiteral("PARTIE"));
    attachPartieRules(pa, nummerZiehen());
    pa.Open();
    ASSERT_TRUE(pa.Locate(QStringLiteral("PA_NUMMER"), 800001));

    // The first four values are written to the lot, the last four are what the post must make of
    // them.
    struct Case
    {
        double ekwert, vkmenge, vkkolli, vkwert;
        double bestand, kolli, erloes, erlproz;
    };
    // Stock is 100 - 40 = 60, packages 10 - 4 = 6, proceeds 250 - 200 = 50 and the percentage 50 /
    // 200 = 25. In the second case -200 / 300 gives -66.67. Packages may go below zero: 10 - 12 =
    // -2.
    const Case cases[] = {
        {200, 40, 4, 250, 60, 6, 50, 25},          // sold above cost
        {300, 40, 4, 100, 60, 6, -200, -66.67},    // rounded to two places
        {0, 50, 5, 80, 50, 5, 80, -66.67},         // no purchase value: the percentage stays
        {0, 100, 12, 0, 0, -2, 0, -66.67},
    };
    // All cases post to the same lot in turn, so their order matters: the last two expect the
    // -66.67 that the second one left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ekwert);
        pa.Edit();
        pa.FieldByName(QStringLiteral("PA_EKWERT")).setValue(c.ekwert);
        pa.FieldByName(QStringLiteral("PA_VKMENGE")).setValue(c.vkmenge);
        pa.FieldByName(QStringLiteral("PA_VKKOLLI")).setValue(c.vkkolli);
        pa.FieldByName(QStringLiteral("PA_VKWERT")).setValue(c.vkwert);
        pa.Post();
        const QString where = QStringLiteral(" FROM PARTIE WHERE PA_NUMMER = 800001");
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PA_BESTAND") + where), c.bestand);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PA_KOLLI") + where), c.kolli);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PA_ERLOES") + where), c.erloes);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PA_ERLPROZ") + where), c.erlproz);
    }
}

// In the first case the number drawn last equals the end of the range, so the next one, 800006,
// would lie beyond 800005. In the second there is no range row at all.
TEST_P(PartieRules, NoNumberNoLot)
{
    struct Case
    {
        const char* name;
        bool range;
        qint64 bis, lfd;
    };
    for (const Case& c : {Case{"used up", true, 800005, 800005}, Case{"no range", false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        // The range of the pass before must go, or "no range" would still find one.
        db().exec(QStringLiteral("DELETE FROM NUMMERNNEU"));
        if (c.range)
            numberRange(800000, c.bis, c.lfd);
        // The messages add up in the fixture, and the check below expects exactly one for each
        // pass.
        prompts.texts.clear();
        Table pa(db(), QStringLiteral("PARTIE"));
        attachPartieRules(pa, nummerZiehen());
        pa.Open();

        // The insert is cancelled silently after the message.
        EXPECT_THROW(pa.Append(), kh::db::Abort);
        EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("konnte keine Partienummer erzeugen !")});
        EXPECT_EQ(pa.State(), DataSetState::Browse);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTIE")).toInt(), 0);
    }
}

// The dataset's own handlers are assigned before attachPartieRules, which takes up those it finds
// and calls them along with its own. A plain assignment afterwards would replace the chained
// handler and drop the rule with it.
TEST_P(PartieRules, ChainsOntoTheHandlersADatasetAlreadyHas)
{
    numberRange(800000, 999999, 800000);
    Table pa(db(), QStringLiteral("PARTIE"));
    QStringList calls;
    pa.BeforeInsert = [&](DataSet&) { calls << QStringLiteral("before insert"); };
    pa.OnNewRecord = [&](DataSet& ds) {
        // The starting values are set before the module's own defaults run.
        calls << QStringLiteral("new record %1").arg(ds.FieldByName(QStringLiteral("PA_NUMMER")).asInteger());
        ds.FieldByName(QStringLiteral("PA_TEXT")).setValue(QStringLiteral("Vorgabe"));
    };
    pa.BeforePost = [&](DataSet& ds) {
        calls << QStringLiteral("before post");
        ds.FieldByName(QStringLiteral("PA_VKMENGE")).setValue(30.0);
    };
    pa.AfterPost = [&](DataSet&) { calls << QStringLiteral("after post"); };
    attachPartieRules(pa, nummerZiehen());
    pa.Open();

    pa.Append();
    // BeforePost sets 30 sold during the Post, so the stored balance is 100 - 30 = 70. Had the
    // rule run before that handler, it would have counted the old sold quantity.
    pa.FieldByName(QStringLiteral("PA_EKMENGE")).setValue(100.0);
    pa.Post();
    EXPECT_EQ(calls, (QStringList{"before insert", "new record 800001", "before post", "after post"}));
    // The module's own before-post ran first: the balance counts what it set.
    EXPECT_EQ(number(QStringLiteral("SELECT PA_BESTAND FROM PARTIE WHERE PA_NUMMER = 800001")), 70);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PA_TEXT FROM PARTIE")).toString().trimmed(), QStringLiteral("Vorgabe"));
}

} // namespace

// A TEST_P body runs only through an instantiation of its fixture, so without this line none of
// the tests above would run.
KH_INSTANTIATE_DB_TEST(PartieRules);
