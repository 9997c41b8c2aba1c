// The rules of the document entry dialogs as plain values: the price-kind
// change of a line, the change in the cash dialog, and which line values the
// line information lets the clerk change.
#include "documents/EntryDialogRules.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// The text must be one that Currency::parse accepts, with a point as decimal sign, because the
// optional is dereferenced without a test.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
// Expected amounts run through money and str too, so a case may write 7.5 whatever number of
// places the plain text has.
std::string str(Currency c) { return c.toPlainString().toStdString(); }

struct WechselCase
{
    const char* name;
    int preisart;
    double stKg;
    double kolli;
    const char* preis;
    const char* ek;
    double menge;
    const char* neuerPreis;
    const char* neuerEk;
};

// Kind 0 divides both prices by St/kg (24 / 12 = 2), the other kinds multiply (1.2 x 2.5 = 3). The
// quantity is colli times St/kg in both directions, 3 x 12 = 36. Prices round to four places with
// halves to even: 0.0012 / 8 = 0.00015 and 0.0020 / 8 = 0.00025 both become 0.0002.
TEST(PreisartWechsel, ColliPriceDividesUnitPriceMultiplies)
{
    const WechselCase cases[] = {
        {"colli to kg", 0, 12, 3, "24", "18", 36, "2", "1.5"},
        {"kg back to colli", 1, 12, 3, "2", "1.5", 36, "24", "18"},
        {"pieces to colli", 2, 2.5, 4, "1.2", "0.8", 10, "3", "2"},
        {"a third kept as currency", 0, 3, 1, "10", "1", 3, "3.3333", "0.3333"},
        {"an exact half to the even neighbour", 0, 8, 1, "0.0012", "0.0020", 8, "0.0002", "0.0002"},
        {"fractional St/kg", 0, 2.5, 2, "5", "4", 5, "2", "1.6"},
        {"unit price with St/kg 0 gives nothing", 1, 0, 3, "2", "1.5", 0, "0", "0"},
    };
    for (const WechselCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PreisartWechsel> w =
            rechnePreisartWechsel(c.preisart, c.stKg, c.kolli, money(c.preis), money(c.ek));
        // A refused calculation has to end the test here, before the result is dereferenced.
        ASSERT_TRUE(w.has_value());
        EXPECT_DOUBLE_EQ(w->menge, c.menge);
        EXPECT_EQ(str(w->einzelpreis), str(money(c.neuerPreis)));
        EXPECT_EQ(str(w->ekPreis), str(money(c.neuerEk)));
    }
}

// A colli price would be divided by St/kg, so 0 gives an empty result. Negative zero compares
// equal to zero and is refused as well; the multiplying direction above accepts 0.
TEST(PreisartWechsel, ColliPriceRefusesStKgZero)
{
    EXPECT_FALSE(rechnePreisartWechsel(0, 0, 3, money("24"), money("18")).has_value());
    EXPECT_FALSE(rechnePreisartWechsel(0, -0.0, 3, money("24"), money("18")).has_value());
}

TEST(PreisartWechsel, TargetsAndStoredKind)
{
    const PreisartZiele colli = preisartZiele(0);
    EXPECT_EQ(colli.ziele, (QStringList{"kg", "stück"}));
    EXPECT_EQ(colli.preisCaption, "Kolli-Preis");
    for (int art : {1, 2, 3}) {
        const PreisartZiele einheit = preisartZiele(art);
        EXPECT_EQ(einheit.ziele, QStringList{"Kolli"});
        EXPECT_EQ(einheit.preisCaption, "Stck/Kg-Preis");
    }
    // {price kind of the line, chosen index, stored kind}
    const int kinds[][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // The index counts within the targets offered for that kind: from colli, index 0 is kg (stored
    // 1) and index 1 is stück (stored 2). The unit kinds 1 to 3 offer one target, which stores 0.
    for (const auto& k : kinds)
        EXPECT_EQ(neuePreisart(k[0], k[1]), k[2]) << k[0] << "/" << k[1];
}

TEST(KasseRules, ChangeAndOk)
{
    struct Case
    {
        const char* due;
        const char* given;
        const char* change;
        bool ok;
    };
    // Change is given minus due, and OK needs it to be zero or more. A due amount of -5 with
    // nothing given yields 0 - (-5) = 5, so a payout can be confirmed without typing.
    const Case cases[] = {
        {"12.50", "20", "7.5", true},
        {"12.50", "12.50", "0", true},
        {"12.50", "12.49", "-0.01", false},
        {"12.50", "0", "-12.5", false},
        {"-5", "0", "5", true},   // money back: nothing to give
    };
    for (const Case& c : cases) {
        const Currency zurueck = kasseZurueck(money(c.due), money(c.given));
        EXPECT_EQ(str(zurueck), str(money(c.change))) << c.due << " / " << c.given;
        EXPECT_EQ(kasseOkErlaubt(zurueck), c.ok) << c.due << " / " << c.given;
    }
}

TEST(BelegPosInfoRules, EditableFieldsAndStockFlag)
{
    // The mixed and lower case names check that the column is recognised whatever its spelling.
    for (const char* feld : {"BP_HERKUNFT", "BP_Handelsklasse", "bp_vkdatum", "BP_KST", "BP_PREISART", "BP_EZOK",
                             "BP_LAGER", "BP_EKPREIS", "BP_MASSE"})
        EXPECT_TRUE(belegPosInfoAenderbar(QLatin1String(feld))) << feld;
    // Quantities, prices, the article and the booking keys stay as the entry made them.
    for (const char* feld : {"BP_LAGFAKT", "BP_ADRESSNR", "BP_HAUPTARTIKEL", "BP_EINZELPREIS", "BP_KART_ANZAHL",
                             "BP_NETTO", "BP_PARTIE", "BP_RABATT", "BP_BELEGNUMMER"})
        EXPECT_FALSE(belegPosInfoAenderbar(QLatin1String(feld))) << feld;

    // Of the four combinations, true with false is the one refused.
    EXPECT_TRUE(lagerKzAenderungErlaubt(false, true));
    EXPECT_TRUE(lagerKzAenderungErlaubt(false, false));
    EXPECT_TRUE(lagerKzAenderungErlaubt(true, true));
    EXPECT_FALSE(lagerKzAenderungErlaubt(true, false));
}

} // namespace
