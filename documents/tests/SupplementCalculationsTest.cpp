// The supplement calculations on both engines, on documents entered through
// the purchase module: extra costs into landed prices, freight shares, the
// cost calculation per line and the producer settlement.
#include "documents/SupplementCalculations.h"
#include "documents/tests/PurchaseModuleFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/MemTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kh;
using kh::test::PurchaseModuleDbTest;

namespace {

// Enters a purchase document through the module, gives it a supplement row and runs the
// calculations on it. invoice() comes first, because the supplement and the working table both
// build on its lines. KalkPosFuellen then fills a MemTable from the lines, the calculations put
// their results into its K_ columns, and a separate transfer call writes them to BELEGPOS.
// Preiskalkulation takes no working table and stores its results itself. column() reads the
// working table and lineColumn() the database, so a calculated value can be told from a stored
// one.
class SupplementCalculations : public PurchaseModuleDbTest
{
protected:
    // An invoice with one article line per net value (100 kg at value / 100 each).
    std::unique_ptr<TDMBelegEK> invoice(const std::vector<double>& netto)
    {
        auto m = makeModule(QStringLiteral("R"));
        newDocument(*m);
        for (double n : netto) {
            appendLine(*m, 100);
            // The price goes in between appending and posting, so that the posted line already has
            // its value: 300 gives a price of 3, and 100 kg at 3 come to 300 again. An empty list
            // leaves a document without lines.
            m->TB_BELEGPOSEK.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(n / 100);
            m->PostLine();
        }
        return m;
    }
    void supplement(TDMBelegEK& m, const QString& typ, const std::vector<std::pair<const char*, QVariant>>& values)
    {
        // Each call appends a further row, and the guard allows that on a table that is already
        // open. All values are set before the Post, so the rules that run on posting see the
        // complete row.
        if (!m.Tb_BelegZ.Active())
            m.Tb_BelegZ.Open();
        m.Tb_BelegZ.Append();
        m.Tb_BelegZ.FieldByName(QStringLiteral("BEZ_TYP")).setValue(typ);
        for (const auto& [name, v] : values)
            m.Tb_BelegZ.FieldByName(QString::fromLatin1(name)).setValue(v);
        m.Tb_BelegZ.Post();
    }
    // Column of the working table, row by row.
    static std::vector<double> column(kh::db::MemTable& md, const char* name)
    {
        std::vector<double> v;
        // Walks the cursor to the end and leaves it there, so code that needs a certain row
        // afterwards has to position the table again.
        md.First();
        while (!md.Eof()) {
            v.push_back(md.FieldByName(QString::fromLatin1(name)).asFloat());
            md.Next();
        }
        return v;
    }
    std::vector<double> lineColumn(const QString& col)
    {
        std::vector<double> v;
        // The column name goes into the statement text as it is, so pass literals only. The order
        // by BP_LFDNUMMER stays the order of entry even when a test changes the position numbers.
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1 FROM BELEGPOS ORDER BY BP_LFDNUMMER").arg(col));
        while (r.next())
            v.push_back(test::toNumber(r.value(0)));
        return v;
    }
};

using V = std::vector<double>;

TEST_P(SupplementCalculations, ExtraCostsBecomeLandedPricesOfTheRightLines)
{
    ekOptionen = options({2, 3, 4});
    vkOptionen = options({47});   // no automatic lots
    auto m = invoice({100, 200, 300, 400});
    ASSERT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 1000, 1e-9);
    // Two lines share a position number: the transfer must still reach each.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_POSNR = 3 WHERE BP_POSNR = 4"));
    // Lot 500 hangs on the first line only, so its calculated price can be followed from the line
    // into PARTIE.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_PARTIE = 500 WHERE BP_POSNR = 1"));
    m->TB_BELEGPOSEK.Refresh();
    supplement(*m, QStringLiteral("K"), {{"BEZ_W11", 100.0}});

    kh::db::MemTable md;
    KalkPosFuellen(md, m->TB_BELEGPOSEK);
    ASSERT_TRUE(NebenkostenKalkulieren(md, m->TB_BelegEK, m->Tb_BelegZ));
    // The 100 of costs are spread by net value over 1000: the line of 200 bears 100 x 200/1000 =
    // 20, its landed value is 220, and over 100 kg that makes a price of 2.20.
    EXPECT_EQ(column(md, "K_ANTEIL"), (V{10, 20, 30, 40}));
    EXPECT_EQ(column(md, "K_LWERT"), (V{110, 220, 330, 440}));
    EXPECT_EQ(column(md, "K_PREIS"), (V{1.10, 2.20, 3.30, 4.40}));

    // Taken before the transfer, to show that writing prices moves no balance.
    const auto booked = balances();
    ASSERT_TRUE(EKPreiseAktualisieren(db(), md, m->TB_BELEGPOSEK, context()));
    // The test's context has no lot management: no lot touched yet.
    EXPECT_EQ(lineColumn(QStringLiteral("BP_EKPREIS")), (V{1.10, 2.20, 3.30, 4.40}));
    EXPECT_EQ(balances(), booked);
    kh::DocumentRulesContext lots = context();
    // The same transfer runs a second time, now with the purchase options in the context, and this
    // time the landed price of line one reaches its lot as well.
    lots.ekOptionen = ekOptionen;
    ASSERT_TRUE(EKPreiseAktualisieren(db(), md, m->TB_BELEGPOSEK, lots));
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKKALK FROM PARTIE WHERE PA_NUMMER = 500")), 1.10);

    // A "-" position lowers the landed values by its share.
    m->Tb_BelegZ.Edit();
    m->Tb_BelegZ.FieldByName(QStringLiteral("BEZ_AZ11")).setValue(QStringLiteral("1"));
    // The supplement row is still in edit here, and the changed sign counts already. The run
    // starts from the net values again: 100 - 10 = 90, where building on the earlier 110 would
    // give 100.
    ASSERT_TRUE(NebenkostenKalkulieren(md, m->TB_BelegEK, m->Tb_BelegZ));
    EXPECT_EQ(column(md, "K_LWERT"), (V{90, 180, 270, 360}));
}

TEST_P(SupplementCalculations, ExtraCostsNeedADocumentValue)
{
    // No lines means a document value of zero, and a share by value would have to divide by it.
    // The function returns false and prompts instead, although a cost of 100 is entered.
    auto m = invoice({});
    supplement(*m, QStringLiteral("K"), {{"BEZ_W11", 100.0}});
    kh::db::MemTable md;
    KalkPosFuellen(md, m->TB_BELEGPOSEK);
    EXPECT_FALSE(NebenkostenKalkulieren(md, m->TB_BelegEK, m->Tb_BelegZ));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Belegwert = 0.00 !")));
}

TEST_P(SupplementCalculations, FreightIsSplitByColliOrPalletsOverTheRowsTakingPart)
{
    auto m = invoice({100, 100, 100});
    // The three rows cover a pallet count that needs rounding (10 / 4), one that comes out even
    // (40 / 10) and a row with zero colli per pallet, which has to give 0 pallets. Their kinds Z,
    // N and A matter for the last split.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_KART_ANZAHL = 10, BP_KJEP = 4, BP_ART = 'Z' WHERE BP_POSNR = 1"));
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_KART_ANZAHL = 40, BP_KJEP = 10, BP_ART = 'N' WHERE BP_POSNR = 2"));
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_KART_ANZAHL = 0, BP_KJEP = 0, BP_ART = 'A' WHERE BP_POSNR = 3"));
    m->TB_BELEGPOSEK.Refresh();
    kh::db::MemTable md;
    KalkPosFuellen(md, m->TB_BELEGPOSEK);
    EXPECT_EQ(column(md, "ANZPAL"), (V{2, 4, 0}));   // 2.5 -> 2, halves to even

    EXPECT_FALSE(FrachtanteileBerechnen(md, 0, false, false));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("keine Frachtkosten im Auftrag angegeben !")));

    // By colli the rows hold 10 and 40 of 50, so 20 and 80 percent. In the freight calculation
    // K_LWERT carries the percentage and K_PREIS the amount, unlike in the extra costs, where they
    // are landed value and landed price.
    ASSERT_TRUE(FrachtanteileBerechnen(md, 500, false, false));
    EXPECT_EQ(column(md, "K_LWERT"), (V{20, 80, 0}));
    EXPECT_EQ(column(md, "K_PREIS"), (V{100, 400, 0}));
    // The last argument switches to pallets, 2 and 4 of 6. The amount comes from the exact share,
    // 600 x 2/6 = 200; taken from the rounded 33.33 percent it would be 199.98.
    ASSERT_TRUE(FrachtanteileBerechnen(md, 600, false, true));
    EXPECT_EQ(column(md, "K_LWERT"), (V{33.33, 66.67, 0}));
    EXPECT_EQ(column(md, "K_PREIS"), (V{200, 400, 0}));

    // Only kinds Z and N take part; the others keep what they had.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_ART = 'A' WHERE BP_POSNR = 2"));
    m->TB_BELEGPOSEK.Refresh();
    // Filling the table anew clears the earlier shares. Without it the second row, which no longer
    // takes part, would still show its 66.67 from the split before.
    KalkPosFuellen(md, m->TB_BELEGPOSEK);
    ASSERT_TRUE(FrachtanteileBerechnen(md, 500, true, true));
    EXPECT_EQ(column(md, "K_LWERT"), (V{100, 0, 0}));
    EXPECT_EQ(column(md, "K_PREIS"), (V{500, 0, 0}));

    // The percentage goes to BP_DSDFAKT and the amount to BP_DSDPREIS, read back from the
    // database.
    ASSERT_TRUE(FrachtanteileUebernehmen(db(), md, m->TB_BELEGPOSEK));
    EXPECT_EQ(lineColumn(QStringLiteral("BP_DSDFAKT")), (V{100, 0, 0}));
    EXPECT_EQ(lineColumn(QStringLiteral("BP_DSDPREIS")), (V{500, 0, 0}));
}

TEST_P(SupplementCalculations, LineCostsGiveLandedPricesAndSupplementRows)
{
    ekOptionen = options({2, 3, 4});
    vkOptionen = options({47});
    auto m = invoice({100, 300, 50});
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_NETTO = 100, BP_KART_ANZAHL = 10, BP_MENGE = 40, BP_PREISART = 1, "
                             "BP_PROVISION = 5, BP_PARTIE = 500 WHERE BP_POSNR = 1"));
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_NETTO = 300, BP_KART_ANZAHL = 10, BP_MENGE = 20, BP_PREISART = 0 "
                             "WHERE BP_POSNR = 2"));
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_ART = 'K', BP_EKPREIS = 7 WHERE BP_POSNR = 3"));
    // The goods value is 100 + 300, without the 50 of the cost article. The document costs are
    // spread over this figure; over 450 the first line would bear 8.89 instead of 10.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WARENWERT = 400"));
    const qint64 lfd1 = qint64(number(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_POSNR = 1")));
    // The first line already has a cost row with a sum of 6. The calculation must take that sum
    // into the price and update this row, not add another one beside it.
    db().exec(QStringLiteral("INSERT INTO BELEGPOSZ (BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_KOSTSUM) "
                             "VALUES (?, 'E', 'R', 100, 6)"),
              {lfd1});
    m->TB_BelegEK.Refresh();
    supplement(*m, QStringLiteral("C"), {{"BEZ_W11", 40.0}});   // BEZ_EO 40 by the post rule
    const auto booked = balances();

    kh::DocumentRulesContext c = context();
    c.ekOptionen = ekOptionen;
    QStringList protokoll;
    ASSERT_TRUE(Preiskalkulation(db(), m->TB_BelegEK, m->TB_BELEGPOSEK, m->Tb_BelegZ, {true, false}, c, protokoll));
    // (100 + 6 + 40 x 100/400) / 40 kg and (300 + 40 x 300/400) / 10 colli; the cost article keeps its price.
    EXPECT_EQ(lineColumn(QStringLiteral("BP_EKPREIS")), (V{2.90, 33.00, 7}));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_UMLKOST FROM BELEGPOSZ WHERE BP_LFDNUMMER = ?"), {lfd1}), 10);
    // The commission is recorded but stays out of the landed price: with it the first line would
    // come to 121 / 40 = 3.025, not 2.90.
    EXPECT_EQ(number(QStringLiteral("SELECT BP_PROVKOST FROM BELEGPOSZ WHERE BP_LFDNUMMER = ?"), {lfd1}), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOSZ")), 2);   // the second line got one
    EXPECT_EQ(number(QStringLiteral("SELECT MAX(BP_UMLKOST) FROM BELEGPOSZ")), 30);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKKALK FROM PARTIE WHERE PA_NUMMER = 500")), 2.90);
    EXPECT_TRUE(protokoll.contains(QStringLiteral("Belegkosten :   40.0000")));
    EXPECT_TRUE(protokoll.contains(QStringLiteral("Partie aktualisieren")));
    EXPECT_EQ(balances(), booked);

    // A foreign currency without a factor changes nothing at all.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WAEHRKZ = 2, BE_WAEHRFAKT = 0"));
    // Every price is set to 1 first, so that a single line written before the exception would show
    // in the check below.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_EKPREIS = 1"));
    m->TB_BelegEK.Refresh();
    EXPECT_THROW(Preiskalkulation(db(), m->TB_BelegEK, m->TB_BELEGPOSEK, m->Tb_BelegZ, {}, c, protokoll),
                 kh::TaggedError);
    EXPECT_EQ(lineColumn(QStringLiteral("BP_EKPREIS")), (V{1, 1, 1}));
}

TEST_P(SupplementCalculations, ProducerSettlementAndHeaderUpdate)
{
    auto m = invoice({1000});
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WARENWERT = 1000"));
    m->TB_BelegEK.Refresh();
    // Here the sign is the text -1 or 1, and BEZ_CF and BEZ_CW choose between a factor and a fixed
    // value. In the extra costs of kind K, a 1 in BEZ_AZ11 lowers the value instead.
    supplement(*m, QStringLiteral("E"),
               {{"BEZ_SATZ", 7.0},
                {"BEZ_CF11", true}, {"BEZ_F11", 0.05}, {"BEZ_AZ11", QStringLiteral("-1")},
                {"BEZ_CW21", true}, {"BEZ_W21", 20.0}, {"BEZ_AZ21", QStringLiteral("1")},
                // Sign 0 ends as 0; an entry with both flags off ends as 0.
                {"BEZ_CW31", true}, {"BEZ_W31", 99.0}, {"BEZ_AZ31", QStringLiteral("0")},
                {"BEZ_W32", 55.0}, {"BEZ_AZ32", QStringLiteral("1")},
                {"BEZ_CF43", true}, {"BEZ_F43", 0.01}, {"BEZ_AZ43", QStringLiteral("-1")}});
    ErzeugerRechnen(m->Tb_BelegZ, m->TB_BelegEK);
    kh::db::Rows r = db().select(QStringLiteral("SELECT BEZ_NETTO, BEZ_EO, BEZ_ERZ, BEZ_NETTOAZ, BEZ_MWST, BEZ_BRUTTOAZ, "
                                                "BEZ_AUSZAHLUNG, BEZ_W11, BEZ_W31, BEZ_W32, BEZ_W43 FROM BELEGZ"));
    ASSERT_TRUE(r.next());
    // Each block works on the result before it: 1000 - 5% = 950, + 20 = 970, 7% tax on that is
    // 67.90, gross 1037.90. The last deduction is 1% of the 950, so 9.50, and leaves 1028.40 to
    // pay out.
    const V expected{1000, 950, 970, 970, 67.90, 1037.90, 1028.40, -50, 0, 0, -9.5};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(test::toNumber(r.value(int(i))), expected[i], 1e-9) << i;

    // The header takes the settled net and the gross before the last deduction, not the payout.
    // BE_NKWERT is the gap between the 1000 of goods and the 970.
    BelegAktualisieren(db(), m->TB_BelegEK, m->Tb_BelegZ);
    r = db().select(QStringLiteral("SELECT BE_NETTO, BE_BRUTTO, BE_NKWERT FROM BELEG"));
    ASSERT_TRUE(r.next());
    EXPECT_NEAR(test::toNumber(r.value(0)), 970, 1e-9);
    EXPECT_NEAR(test::toNumber(r.value(1)), 1037.90, 1e-9);
    EXPECT_NEAR(test::toNumber(r.value(2)), 30, 1e-9);
}

KH_INSTANTIATE_DB_TEST(SupplementCalculations);

} // namespace
