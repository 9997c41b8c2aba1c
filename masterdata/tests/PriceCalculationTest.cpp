// Sales prices from the purchase price: the arithmetic, the procedure
// SET_EKPREISINHA on both engines, and the filter of the article-price window.
#include "masterdata/PriceCalculation.h"
#include "masterdata/PriceFilter.h"
#include "masterdata/PriceProcedures.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Checks price derivation at three levels: plain arithmetic on literals, the SQL text and bound
// values a filter produces without touching a database, and a stored procedure run against real
// tables. Amounts are written as text and parsed by c(), so an expectation such as 1.221 is
// compared as a decimal amount and not as a binary double. For the procedure, SetUp must register
// it and insert the markup row first; rufen() then calls it for article A1 and preis() reads
// single columns back. Calls within one test work on the same rows, so a later call meets the
// prices left by the earlier one.
Currency c(const char* text)
{
    // Dereferenced without a check, so the literal has to be a number that parse() accepts.
    return *Currency::parse(QString::fromLatin1(text));
}

} // namespace

TEST(PriceCalculation, PercentAmountAndRoundingUp)
{
    // The purchase price is brought to cents before rounding up to 5 cents, so the last flag
    // changes a result only when the cents are not already a multiple of 5: 1.21 becomes 1.25,
    // while 1.25 stays. A negative price moves away from zero, -1.21 to -1.25.
    const struct
    {
        const char* ek;
        const char* prozent;
        const char* betrag;
        bool prozentModus;
        bool aufrunden;
        const char* preis;
    } cases[] = {
        {"2.345", "0", "0", true, false, "2.35"},   // purchase price rounded half away from zero
        {"1.99", "10", "0", true, false, "2.19"},   // 2.189
        {"1.99", "10", "0.50", false, false, "2.49"}, // amount mode ignores the percentage
        {"1.21", "0", "0", true, true, "1.25"},
        {"1.26", "0", "0", true, true, "1.30"},
        {"1.25", "0", "0", true, true, "1.25"},
        {"1.00", "12.5", "0", true, true, "1.15"}, // 1.125 -> 1.13 -> 1.15
        {"0.3333", "33.33", "0", true, false, "0.44"}, // 0.44439 in four decimals, then cents
        {"-1.21", "0", "0", true, true, "-1.25"},
    };
    // The inputs are streamed into the message because a failure inside the loop would not
    // otherwise show which row it came from.
    for (const auto& x : cases)
        EXPECT_EQ(vkPreis(c(x.ek), c(x.prozent), c(x.betrag), x.prozentModus, x.aufrunden), c(x.preis))
            << x.ek << " " << x.prozent << " " << x.betrag;
}

TEST(PriceCalculation, OnlyCheckedListsChange)
{
    Preiskalkulation k;
    // Indexes 0, 2 and 9 are checked, which covers the first and the last list.
    k.listen = {true, false, true, false, false, false, false, false, false, true};
    // A different percentage per list exposes an index mix-up: index 2 gets 3 %, so 10 becomes
    // 10.30.
    for (int n = 0; n < PreislistenAnzahl; ++n)
        k.prozent[size_t(n)] = Currency::fromInt(n + 1);
    std::array<Currency, PreislistenAnzahl> preise;
    // 9.99 lies below all prices computable here (10.10 to 11.00), so finding it again proves the
    // entry was not written.
    preise.fill(c("9.99"));
    vkPreiseRechnen(c("10"), k, preise);
    EXPECT_EQ(preise[0], c("10.10"));
    EXPECT_EQ(preise[1], c("9.99"));
    EXPECT_EQ(preise[2], c("10.30"));
    EXPECT_EQ(preise[3], c("9.99"));
    EXPECT_EQ(preise[9], c("11.00"));
}

TEST(PriceCalculation, PriceFromPriceRoundsOnlyThePercentage)
{
    // 10 % of 2.00 is 0.20, and the fixed 0.05 comes on top: 2.25.
    EXPECT_EQ(preisAusPreis(c("2.00"), c("10"), c("0.05")), c("2.25"));
    // 1.111 x 10 % = 0.1111 -> 0.11; the source keeps its third decimal.
    EXPECT_EQ(preisAusPreis(c("1.111"), c("10"), c("0")), c("1.221"));
    EXPECT_EQ(preisAusPreis(c("3"), c("0"), c("0.5")), c("3.5"));
}

// ---- the filter -----------------------------------------------------------------------

TEST(PriceFilter, BlankBoundsAndValuesAreLeftOutAndEverythingIsBound)
{
    const kh::db::Dialect pg(kh::db::Engine::PostgreSQL);
    ArtikelpreisFilter f;
    f.wgrVon = QStringLiteral("3"); // without "bis WGR": no group range
    f.artikelVon = QStringLiteral("A");
    f.artikelBis = QStringLiteral("M");
    f.herkunft = QStringLiteral("O'Neil");
    // A value of spaces alone counts as empty and must not become a condition on the country of
    // origin.
    f.ursprungsland = QStringLiteral("  ");
    f.ohneGesperrte = false;
    FilterBedingung b = filterBedingung(f, pg);
    // Conditions are joined in a fixed order, and the values in params must follow the order of
    // the question marks.
    EXPECT_EQ(b.sql, QStringLiteral("(HA_ARTIKELNUMMER >= ? AND HA_ARTIKELNUMMER <= ?) AND (HA_HERKUNFT = ?)"));
    EXPECT_EQ(b.params, (QVariantList{QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("O'Neil")}));
    // The apostrophe in O'Neil may appear in the bound value but not in the statement, which shows
    // that the text was not spliced in.
    EXPECT_FALSE(b.sql.contains(u'\''));

    f.wgrBis = QStringLiteral(" 7 ");
    f.ohneGesperrte = true;
    b = filterBedingung(f, pg);
    // The group range comes first in the statement, so its two values also lead the parameter
    // list. They are bound as whole numbers, with the spaces around 7 dropped.
    EXPECT_TRUE(b.sql.startsWith(QStringLiteral("(HA_WGR >= ? AND HA_WGR <= ?) AND ")));
    // An article whose lock flag is NULL counts as not locked. This condition carries no
    // parameter.
    EXPECT_TRUE(b.sql.endsWith(QStringLiteral("(HA_SPERRE IS NULL OR HA_SPERRE = FALSE)")));
    EXPECT_EQ(b.params.mid(0, 2), (QVariantList{3LL, 7LL}));

    f.wgrBis = QStringLiteral("7a");
    try {
        filterBedingung(f, pg);
        // FAIL() records the failure and returns from the test, so a missing exception cannot pass
        // unnoticed.
        FAIL() << "a group bound that is no whole number must fail";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ARP-(16)"))) << e.message().toStdString();
    }
}

// ---- the procedure ----------------------------------------------------------------------

class EkPreisProcedure : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function. Without this check
        // the code below would go on to use the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerArticlePriceProcedures(kh::db::ProcedureRegistry::global());
        kh::test::createTables(db(), {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("PARAMETER")});
        // The two factors are percentages and the two surcharges are amounts; the remaining lists
        // get no markup here.
        db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FAKTOR1, PA_FAKTOR2, PA_AUFSCHLAG1, PA_AUFSCHLAG2) "
                                 "VALUES (10, 0, 0.5, 1)"));
        // All seeded prices differ from the expected results, and A2 serves as the untouched
        // control row.
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_EKPREIS, HA_PREIS1, HA_PREIS3) "
                                 "VALUES ('A1', 1, 7, 7), ('A2', 1, 7, 7)"));
    }
    Currency preis(const char* artikel, const char* spalte)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the article
        // number is bound.
        return Currency::fromVariant(db().selectValue(
            QStringLiteral("SELECT %1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?").arg(QLatin1String(spalte)),
            {QString::fromLatin1(artikel)}));
    }
    void rufen(const char* art, const char* preis)
    {
        kh::db::StoredProc sp(db(), QStringLiteral("SET_EKPREISINHA"));
        sp.ParamByName(QStringLiteral("ARTIKEL")).setValue(QStringLiteral("A1"));
        sp.ParamByName(QStringLiteral("PREIS")).setValue(QVariant::fromValue(c(preis)));
        sp.ParamByName(QStringLiteral("ART")).setValue(QString::fromLatin1(art));
        sp.ExecProc();
    }
};

TEST_P(EkPreisProcedure, StoresThePurchasePriceAndAllTenListsFromTheParameterMarkups)
{
    // ART 1 selects the percentages: 1.99 plus 10 % is 2.189, stored as 2.19.
    rufen("1", "1.99");
    EXPECT_EQ(preis("A1", "HA_EKPREIS"), c("1.99"));
    EXPECT_EQ(preis("A1", "HA_PREIS1"), c("2.19")); // 10 %
    EXPECT_EQ(preis("A1", "HA_PREIS2"), c("1.99")); // 0 %
    EXPECT_EQ(preis("A1", "HA_PREIS3"), c("1.99")); // empty markup counts as 0
    EXPECT_EQ(preis("A2", "HA_PREIS1"), c("7"));    // other articles stay

    // ART 0 selects the amounts. The result is built on the purchase price passed in, 1.99 + 0.50
    // = 2.49, not on the 2.19 left by the first call.
    rufen("0", "1.99");
    EXPECT_EQ(preis("A1", "HA_PREIS1"), c("2.49"));
    EXPECT_EQ(preis("A1", "HA_PREIS2"), c("2.99"));
    // No rounding up to 5 cents here.
    rufen("0", "1.21");
    EXPECT_EQ(preis("A1", "HA_PREIS1"), c("1.71"));
}

KH_INSTANTIATE_DB_TEST(EkPreisProcedure);
