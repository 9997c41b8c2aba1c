// Line arithmetic: plain tables of cases, then the routines on real line and
// header tables of both engines in the order the document modules call them.
#include "documents/DocumentModuleRules.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/tests/CalculatedLinesFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/MemTable.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::DataSet;

namespace {

// Takes text with a decimal point that Currency::parse accepts; the result is dereferenced
// unchecked. Amounts are written as text so that no binary fraction gets into the expected values.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Expected texts take the same way through money and str, so "5" and "5.0000" compare equal.
std::string str(Currency c) { return c.toPlainString().toStdString(); }

// --- currency conversion --------------------------------------------------------------

struct ConversionCase
{
    const char* name;
    // Given as key, factor and euro flag. Key 1 is the home currency, whose factor and flag have
    // no effect.
    DocumentCurrency currency;
    double homeFactor;
    const char* amount;
    const char* toDocument;   // homeToDocument (SetEinzelPreis)
    const char* toHome;       // documentToHome (SetLagerPreis, GB_SetLagerpreis)
};

TEST(CurrencyConversion, OneRuleBothWays)
{
    const ConversionCase cases[] = {
        {"home currency", {1, 2, false}, 1, "10", "10", "10"},
        {"home currency ignores euro flag", {1, 2, true}, 1, "10", "10", "10"},
        {"non-euro factor 2", {3, 2, false}, 1, "10", "5", "20"},
        {"non-euro ignores home factor", {3, 2, false}, 1.95583, "10", "5", "20"},
        {"euro factor 2, home 1", {3, 2, true}, 1, "10", "20", "5"},
        {"euro factor 2, home 0", {3, 2, true}, 0, "10", "20", "5"},
        {"euro, same factor as home", {3, 1.95583, true}, 1.95583, "10", "10", "10"},
        {"euro, home factor 1", {3, 1.95583, true}, 1, "10", "19.5583", "5.1129"},
        {"factor 0 leaves the amount", {3, 0, false}, 1, "10", "10", "10"},
        {"negative factor leaves the amount", {3, -2, true}, 1, "10", "10", "10"},
        // Four places, exact halves to even: 0.00005 -> 0.0000, 0.00015 -> 0.0002.
        {"half ten-thousandth down to even", {3, 2, false}, 1, "0.0001", "0", "0.0002"},
        {"half ten-thousandth up to even", {3, 2, false}, 1, "0.0003", "0.0002", "0.0006"},
        {"negative half to even", {3, 2, false}, 1, "-0.0003", "-0.0002", "-0.0006"},
    };
    // Both directions start from the same amount; the second is not a conversion back of the first
    // result.
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(homeToDocument(money(c.amount), c.currency, c.homeFactor)), str(money(c.toDocument)));
        EXPECT_EQ(str(documentToHome(money(c.amount), c.currency, c.homeFactor)), str(money(c.toHome)));
    }
}

// --- calculated line fields -------------------------------------------------------------------

LineValues line(const char* kennzeichen, double preis, double kolli)
{
    // A neutral article line at a price per package, so the total is price times packages and the
    // quantity of 0 does no harm. The deductions are 0 and not empty, because an empty value gives
    // an empty amount; a case that wants this resets the field itself.
    LineValues v;
    v.kennzeichen = QString::fromLatin1(kennzeichen);
    v.posart = QStringLiteral("A");
    v.preisart = 0;
    v.einzelpreis = Currency::fromDouble(preis);
    v.kartAnzahl = kolli;
    v.menge = 0;
    v.stKg = 1;
    v.rabatt = 0;
    v.verguetung = 0;
    v.entsorgung = 0;
    v.provision = 0;
    v.stsatz = 0;
    return v;
}

// The expected amounts are optional: an empty one means that the calculated field stays empty,
// which is different from 0.
struct CalcCase
{
    const char* name;
    LineValues values;
    LineCalcRules rules;
    OptNumber gesamt, rabattDM, vergDM, entsorgungDM, provDM;
};

// With a goods value of 10 x 10 = 100, 2 % discount and 5 % commission, a purchase under option 13
// leaves 100 - 2 - 5 = 93. A sales line, or a purchase without the option, leaves 98, while the
// commission amount of 5 is still reported. An empty commission deducts nothing and reports
// nothing.
TEST(LineCalcValues, DeductionsAndCommission)
{
    // Works on its own copy of the line, so a change made for one case cannot reach another.
    auto with = [](LineValues v, auto change) { change(v); return v; };
    // The two rule sets differ in the third flag, which stands for option 13.
    const LineCalcRules opt13{true, true, true};
    const LineCalcRules plain{true, true, false};
    // Rounding happens once at the end: 0.35 - 0.035 - 0.035 = 0.28, whereas rounding each
    // deduction to 0.04 first would give 0.27. A missing price is the one case where the total is
    // 0 and the other amounts are empty. In the button texts a 1 in first place drops the
    // reimbursement (100 - 4 = 96), a 1 in second place the disposal (100 - 3 = 97).
    const CalcCase cases[] = {
        {"purchase, option 13: commission leaves the total",
         with(line("E", 10, 10), [](LineValues& v) { v.rabatt = 2; v.provision = 5; }), opt13, 93.0, 2.0, 0.0, 0.0, 5.0},
        {"sales line keeps the commission",
         with(line("V", 10, 10), [](LineValues& v) { v.rabatt = 2; v.provision = 5; }), opt13, 98.0, 2.0, 0.0, 0.0, 5.0},
        {"purchase without option 13",
         with(line("E", 10, 10), [](LineValues& v) { v.rabatt = 2; v.provision = 5; }), plain, 98.0, 2.0, 0.0, 0.0, 5.0},
        {"purchase, empty commission: no deduction, no amount",
         with(line("E", 10, 10), [](LineValues& v) { v.rabatt = 2; v.provision.reset(); }), opt13, 98.0, 2.0, 0.0, 0.0, {}},
        {"both charged", with(line("V", 100, 1), [](LineValues& v) { v.verguetung = 3; v.entsorgung = 4; }),
         lineCalcRules(QString(), false), 93.0, 0.0, 3.0, 4.0, 0.0},
        {"button 10: no reimbursement", with(line("V", 100, 1), [](LineValues& v) { v.verguetung = 3; v.entsorgung = 4; }),
         lineCalcRules(QStringLiteral("10"), false), 96.0, 0.0, 0.0, 4.0, 0.0},
        {"button 01: no disposal", with(line("V", 100, 1), [](LineValues& v) { v.verguetung = 3; v.entsorgung = 4; }),
         lineCalcRules(QStringLiteral("01"), false), 97.0, 0.0, 3.0, 0.0, 0.0},
        {"price per package ignores the quantity", with(line("V", 12.5, 3), [](LineValues& v) { v.menge = 99; }), plain,
         37.5, 0.0, 0.0, 0.0, 0.0},
        {"price per kg uses the quantity",
         with(line("V", 1.25, 3), [](LineValues& v) { v.preisart = 1; v.menge = 30; }), plain, 37.5, 0.0, 0.0, 0.0, 0.0},
        {"two decimals, halves away from zero", line("V", 2.675, 1), plain, 2.68, 0.0, 0.0, 0.0, 0.0},
        {"deductions rounded once, on the total",
         with(line("V", 0.35, 1), [](LineValues& v) { v.rabatt = 10; v.verguetung = 10; }), plain, 0.28, 0.035, 0.035, 0.0,
         0.0},
        {"no price: total 0", with(line("V", 0, 3), [](LineValues& v) { v.einzelpreis.reset(); }), plain, 0.0, {}, {},
         {}, {}},
    };
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineCalcValues r = computeLineCalcValues(c.values, c.rules);
        // Presence is compared before the value, so 0 and empty are told apart. A failing
        // assertion leaves just this lambda, and the remaining amounts of the case are still
        // checked.
        auto expectOpt = [](const char* what, OptNumber got, OptNumber want) {
            SCOPED_TRACE(what);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (want) {
                EXPECT_NEAR(*got, *want, 1e-9);
            }
        };
        // The total is a currency amount, the others are plain numbers; it is converted to share
        // the same comparison.
        expectOpt("gesamt", r.gesamt ? OptNumber(r.gesamt->toDouble()) : std::nullopt, c.gesamt);
        expectOpt("rabattDM", r.rabattDM, c.rabattDM);
        expectOpt("vergDM", r.vergDM, c.vergDM);
        expectOpt("entsorgungDM", r.entsorgungDM, c.entsorgungDM);
        expectOpt("provDM", r.provDM, c.provDM);
    }
}

// 3 packages at 10 make 30, with 7 % tax 2.1 and gross 32.1; the deposit is 3 x 1.5 = 4.5. The
// package price comes from the stock price and not from the selling price.
TEST(LineCalcValues, VatDepositAndPackagePrice)
{
    LineValues v = line("V", 10, 3);
    v.stsatz = 7;
    v.pfandpreis = money("1.5");
    v.lpreis = money("1.234");
    const LineCalcValues r = computeLineCalcValues(v, {});
    EXPECT_DOUBLE_EQ(*r.mwst, 2.1);
    EXPECT_DOUBLE_EQ(*r.brutto, 32.1);
    EXPECT_DOUBLE_EQ(*r.pfandDM, 4.5);
    EXPECT_EQ(str(*r.gbpreis), "1.2300");   // stKg 1: the stock price

    // The package price is stock price times St/kg, rounded to two places: 1.234 x 10 = 12.34.
    // With price kind 0 the St/kg values 0.5 and 0 give 0, while kind 1 does calculate with a
    // half: 0.617 becomes 0.62.
    struct { int preisart; double stKg; double gbpreis; } gb[] = {
        {0, 0.5, 0}, {0, 0, 0}, {0, 10, 12.34}, {1, 10, 12.34}, {1, 0.5, 0.62},
    };
    for (const auto& c : gb) {
        SCOPED_TRACE(testing::Message() << "preisart " << c.preisart << " st/kg " << c.stKg);
        v.preisart = c.preisart;
        v.stKg = c.stKg;
        EXPECT_EQ(*computeLineCalcValues(v, {}).gbpreis, Currency::fromDouble(c.gbpreis));
    }

    // A text line gets nothing; a dataset with only the four trade-order fields gets only those.
    v.posart = QStringLiteral("T");
    // Price, tax rate and deposit are still filled, so the empty results come from the line kind
    // alone.
    const LineCalcValues t = computeLineCalcValues(v, {});
    EXPECT_FALSE(t.gesamt || t.mwst || t.pfandDM || t.gbpreis);
    v.posart = QStringLiteral("A");
    // All nine fields are wanted unless switched off; these five off leaves total, discount,
    // reimbursement and disposal.
    LineCalcFields four;
    four.provDM = four.pfandDM = four.mwst = four.brutto = four.gbpreis = false;
    const LineCalcValues f = computeLineCalcValues(v, {}, four);
    EXPECT_TRUE(f.gesamt && f.rabattDM);
    EXPECT_FALSE(f.mwst || f.pfandDM || f.gbpreis || f.provDM);
}

// A package price is multiplied by the packages and leaves the quantity alone. A kg price first
// sets the quantity to packages times St/kg, 3 x 10 = 30, and then takes 30 x 1.25 = 37.50. Option
// 51 skips that first step, so 7 x 1.25 = 8.75. With St/kg 0 the typed quantity also stays,
// instead of becoming 0.
TEST(LineQuantityAndValue, PriceTypeAndOption51)
{
    struct Case { const char* name; double kolli, stKg, menge; int preisart; const char* preis; bool opt51; double menge2; const char* wert; };
    const Case cases[] = {
        {"package price: value from packages", 3, 0, 99, 0, "12.50", false, 99, "37.50"},
        {"kg price: quantity from packages", 3, 10, 7, 1, "1.25", false, 30, "37.50"},
        {"option 51 keeps the typed quantity", 3, 10, 7, 1, "1.25", true, 7, "8.75"},
        {"rounded to two decimals", 1, 0, 1, 1, "2.675", false, 1, "2.68"},
        {"negative halves away from zero", -1, 0, -1, 1, "2.675", false, -1, "-2.68"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineQuantityValue r = computeQuantityAndValue(c.kolli, c.stKg, c.menge, c.preisart, money(c.preis), c.opt51);
        EXPECT_DOUBLE_EQ(r.menge, c.menge2);
        EXPECT_EQ(str(r.warenwert), str(money(c.wert)));
    }
}

// Option 19 changes the stock quantity, 40 instead of 4, and nothing else. The value follows the
// price kind: 4 x 0.333 = 1.332 becomes 1.33 per package, 40 x 0.333 = 13.32 per kg. The package
// price is 0.333 itself or 0.333 x 10 = 3.33.
TEST(LineStockValues, StockUnitByOption19)
{
    struct Case { const char* name; int preisart; bool opt19; double lmenge; const char* lwert; const char* kollipreis; };
    // 4 packages of 10 kg, quantity 40, stock price 0.333
    const Case cases[] = {
        {"packages, price per package", 0, false, 4, "1.33", "0.333"},
        {"packages, price per kg", 1, false, 4, "13.32", "3.33"},
        {"price unit, price per kg", 1, true, 40, "13.32", "3.33"},
        {"price unit, price per package", 0, true, 40, "1.33", "0.333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineStockValues s = computeStockValues(4, 10, 40, c.preisart, money("0.333"), c.opt19);
        EXPECT_DOUBLE_EQ(s.lmenge, c.lmenge);
        EXPECT_EQ(str(s.lwert), str(money(c.lwert)));
        EXPECT_EQ(str(s.kollipreis), str(money(c.kollipreis)));
    }
}

// Text lines pass with nothing filled. A and P need an article and a quantity, U needs a quantity
// but no article. The quantity must differ from 0; a negative one, as in the P case with -1, is
// accepted.
TEST(LinePostable, KindArticleAndQuantity)
{
    struct Case { const char* posart; bool article; double menge; bool ok; };
    const Case cases[] = {
        {"T", false, 0, true}, {"A", true, 0, false}, {"A", false, 5, false}, {"A", true, 5, true},
        {"P", false, 1, false}, {"P", true, -1, true}, {"U", false, 5, true}, {"U", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.posart << " " << c.article << " " << c.menge);
        EXPECT_EQ(linePostable(QString::fromLatin1(c.posart), c.article, c.menge), c.ok);
    }
}

// --- on the tables ----------------------------------------------------------------------------------

class LineArithmeticDb : public kh::test::CalculatedLinesDbTest
{
protected:
    // A posted sales invoice header and an open line table with the nine
    // calculated fields, computed by UpdatePosCalcWerte.
    void prepare(const QString& richtung = QStringLiteral("V"))
    {
        // The header comes first and is posted, because the lines calculate with its currency and
        // button, and setCurrency expects a header it can put in edit state.
        header = &newHeader(richtung, QStringLiteral("R"));
        header->Post();
        openLines();
    }

    // Leaves the line in insert state, so a test can still change fields; postLine or Cancel has
    // to end it. The deductions are set to 0, since empty ones would leave their calculated
    // amounts empty, and the tax rate is 7.
    void appendLine(const QString& posart, double kolli, double stKg, double menge, int preisart, const char* preis)
    {
        lines->Append();
        auto set = [this](const char* f, const QVariant& v) { lines->FieldByName(QString::fromLatin1(f)).setValue(v); };
        set("BP_KENNZEICHEN", header->FieldByName(QStringLiteral("BE_KENNZEICHEN")).value());
        set("BP_BELEGART", QStringLiteral("R"));
        set("BP_BELEGNUMMER", 1);
        set("BP_POSART", posart);
        set("BP_HAUPTARTIKEL", QStringLiteral("4711"));
        set("BP_KART_ANZAHL", kolli);
        set("BP_ST_KG", stKg);
        set("BP_MENGE", menge);
        set("BP_PREISART", preisart);
        set("BP_EINZELPREIS", QVariant::fromValue(money(preis)));
        set("BP_RABATT", 0.0);
        set("BP_VERGUETUNG", 0.0);
        set("BP_ENTSORGUNG", 0.0);
        set("BP_PROVISION", 0.0);
        set("BP_STSATZ", 7.0);
    }

    // The document modules' steps before a line is posted.
    bool postLine()
    {
        // A refused line is cancelled and not left open, so the table is back in browse state and
        // the next appendLine can start.
        if (!TestPosition(*lines)) {
            lines->Cancel();
            return false;
        }
        // Has to run before the net value is taken: it settles quantity and goods value, and with
        // a kg price the calculated total depends on that quantity.
        BelegPosRechnen(*lines, ctx);
        // The net value is a stored column filled from the calculated total, so it already
        // includes the deductions.
        lines->FieldByName(QStringLiteral("BP_NETTO"))
            .setAsCurrency(Currency::fromDouble(lines->FieldByName(QStringLiteral("BP_GESAMT")).asFloat()));
        // Needs the header for the currency, since the stock values are kept in home currency. It
        // runs before the post so that they are saved with the line.
        GB_SetzeLager(*header, *lines, ctx);
        lines->Post();
        return true;
    }

    // Writes the three header columns that make up the document currency and posts them. Lines
    // already stored are not recalculated by this.
    void setCurrency(int key, double factor, bool euro)
    {
        header->Edit();
        header->FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(key);
        header->FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(factor);
        header->FieldByName(QStringLiteral("BE_WAEHREURO")).setValue(euro);
        header->Post();
    }

    // Opens a table of its own, so the value comes from the posted row and not from the edit
    // buffer of lines. It reads the last row, which is the line in question as long as a test
    // posts just one.
    QVariant stored(const char* column)
    {
        kh::db::Table t(db(), QStringLiteral("BELEGPOS"));
        t.Open();
        t.Last();
        return t.FieldByName(QString::fromLatin1(column)).value();
    }
};

// Follows one line through all steps: 30 x 2.675 = 80.25 goods value, less 10 % gives the net
// value, both in document currency. The stock columns are in home currency, at twice the price.
TEST_P(LineArithmeticDb, PostedLineCarriesValueNetAndStockInHomeCurrency)
{
    prepare();
    setCurrency(3, 2, false);   // a non-euro currency: 1 unit = 2 home units
    appendLine(QStringLiteral("A"), 3, 10, 30, 1, "2.675");
    // Set after appendLine, which writes 0, and before postLine, which calculates with it.
    lines->FieldByName(QStringLiteral("BP_RABATT")).setValue(10.0);
    ASSERT_TRUE(postLine());

    EXPECT_DOUBLE_EQ(stored("BP_MENGE").toDouble(), 30);
    EXPECT_EQ(str(Currency::fromVariant(stored("BP_WARENWERT"))), "80.2500");
    EXPECT_EQ(str(Currency::fromVariant(stored("BP_NETTO"))), "72.2300");    // 80.25 - 8.025 -> 72.225 -> 72.23
    EXPECT_EQ(str(Currency::fromVariant(stored("BP_LPREIS"))), "5.3500");    // GB_SetLagerpreis: 2.675 x 2
    EXPECT_DOUBLE_EQ(stored("BP_LMENGE").toDouble(), 3);                    // packages without purchase option 19
    // For a price per kg the value counts all 30 kg, although the stock quantity says 3 packages.
    EXPECT_EQ(str(Currency::fromVariant(stored("BP_LWERT"))), "160.5000");   // 3 x 5.35 x 10
    EXPECT_EQ(str(Currency::fromVariant(stored("BP_KOLLIPREIS"))), "53.5000");

    // The calculated fields as the grid reads them from the stored row.
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_RABATTDM")).asFloat(), 8.025, 1e-9);
    // Tax is taken on the rounded net of 72.23, not on 72.225.
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_MWST")).asFloat(), 72.23 * 0.07, 1e-9);
    // Home price per package, 5.35 x 10, although the selling price of the line is in document
    // currency.
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_GBPREIS")).asFloat(), 53.5);

    // The same prices with SetEinzelPreis / SetLagerPreis directly.
    EXPECT_EQ(str(SetEinzelPreis(*header, *lines, ctx)), "1.3375");
    // Starts from the same 2.675 as the call above, which divides it by the factor to 1.3375; this
    // one multiplies it.
    EXPECT_EQ(str(SetLagerPreis(*header, *lines, ctx)), "5.3500");
    // Comes last because it changes the header for good. Factor 0 switches the conversion off, so
    // the price comes back unchanged.
    setCurrency(3, 0, false);
    EXPECT_EQ(str(GB_SetLagerpreis(*header, *lines, ctx)), "2.6750");
}

// The stock values are set as one step: the line being edited shows the
// calculated fields of all four afterwards and calculates single
// assignments again.
TEST_P(LineArithmeticDb, StockValuesLeaveTheEditedLinesCalculatedFieldsCurrent)
{
    // The header keeps its default currency here, so stock price and selling price are both 2.675.
    prepare();
    appendLine(QStringLiteral("A"), 3, 10, 30, 1, "2.675");
    GB_SetzeLager(*header, *lines, ctx);
    // Filling the stock values must not post the line.
    ASSERT_TRUE(lines->isEditing());
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_GBPREIS")).asFloat(), 26.75);   // 2.675 x 10
    // Recalculation on each assignment has to be on again after the combined step, or later
    // changes would leave the calculated fields stale.
    EXPECT_TRUE(lines->autoCalcFields());
    // A single assignment proves it: 2.675 x 20 = 53.5 without any further call.
    lines->FieldByName(QStringLiteral("BP_ST_KG")).setValue(20.0);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_GBPREIS")).asFloat(), 53.5);
    lines->Cancel();
}

// The automatic deposit line is filled as one step before its post: its
// calculated fields follow the filled columns.
TEST_P(LineArithmeticDb, FilledDepositLineShowsItsCalculatedFieldsBeforeItsPost)
{
    // Four packages at 1.50 make 6.00, with 7 % tax 0.42 and gross 6.42. The amounts are read
    // while the line is still unposted.
    prepare();
    kh::db::MemTable pfandart;
    pfandart.addField(QStringLiteral("PF_BEZEICHNUNG"), kh::db::FieldType::String, 30);
    pfandart.addField(QStringLiteral("PF_TAUSCHOK"), kh::db::FieldType::Boolean);
    pfandart.addField(QStringLiteral("PF_ADRART"), kh::db::FieldType::Boolean);
    pfandart.addField(QStringLiteral("PF_EAN"), kh::db::FieldType::String, 13);
    // This table has no number column to search, so its one row is what the fill reads; the
    // deposit number is given separately in v.
    pfandart.setInitialRows({{QStringLiteral("Kiste"), false, true, QString()}});
    kh::db::MemTable steuer;
    steuer.addField(QStringLiteral("SS_NR"), kh::db::FieldType::Integer);
    steuer.addField(QStringLiteral("SS_SATZ"), kh::db::FieldType::Float);
    // The wanted key 2 is in the second row, so a fill that took the current row without looking
    // up the key would find 19 and fail.
    steuer.setInitialRows({{1, 19.0}, {2, 7.0}});
    pfandart.Open();
    steuer.Open();
    lines->Append();
    // The direction is set by the caller before the fill.
    lines->FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QStringLiteral("V"));
    AutoDepositLine v;
    v.pfandNr = 3;
    v.kolli = 4;
    v.art = QStringLiteral("A");
    v.steuerSchluessel = 2;
    v.preis = money("1.5");
    fillAutomaticDepositLine(*lines, pfandart, steuer, v);
    ASSERT_TRUE(lines->isEditing());
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_GESAMT")).asFloat(), 6.0);
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_MWST")).asFloat(), 0.42, 1e-9);
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_BRUTTO")).asFloat(), 6.42, 1e-9);
    lines->Cancel();
}

TEST_P(LineArithmeticDb, RefusedAndTextLines)
{
    prepare();
    // No packages and quantity 0: the article alone does not make the line postable.
    appendLine(QStringLiteral("A"), 0, 0, 0, 1, "1");
    EXPECT_FALSE(postLine());   // quantity 0
    // Quantity 2 passes, so the missing article is the sole reason for the refusal. St/kg 0 plays
    // no part in that check.
    appendLine(QStringLiteral("A"), 2, 0, 2, 1, "1");
    lines->FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setNull();
    EXPECT_FALSE(postLine());   // article line without article
    // Both refused lines were cancelled by postLine, so nothing was stored.
    EXPECT_EQ(lines->RecordCount(), 0);

    // Posted directly, without the calculation steps, as a text line has nothing to calculate. Its
    // amounts are then empty, not 0.
    appendLine(QStringLiteral("T"), 0, 0, 0, 0, "0");
    lines->FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setNull();
    EXPECT_TRUE(TestPosition(*lines));
    lines->Post();
    EXPECT_TRUE(lines->FieldByName(QStringLiteral("BP_GESAMT")).isNull());
    EXPECT_TRUE(lines->FieldByName(QStringLiteral("BP_MWST")).isNull());
}

TEST_P(LineArithmeticDb, ButtonOfTheHeaderDecidesDeductions)
{
    prepare();
    // One package at 100 makes every percentage equal to its amount, so 3 and 4 can be read
    // straight from the totals.
    appendLine(QStringLiteral("A"), 1, 0, 1, 0, "100");
    lines->FieldByName(QStringLiteral("BP_VERGUETUNG")).setValue(3.0);
    lines->FieldByName(QStringLiteral("BP_ENTSORGUNG")).setValue(4.0);
    ASSERT_TRUE(postLine());
    // The first character switches off the reimbursement, the second the disposal, each with a 1.
    // Zeros, blanks and an empty text charge both: 100 - 3 - 4 = 93.
    struct { const char* button; double verg, ents, gesamt; } cases[] = {
        {"10", 0, 4, 96}, {"01", 3, 0, 97}, {"", 3, 4, 93}, {"   ", 3, 4, 93}, {"00", 3, 4, 93}, {"11", 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        header->Edit();
        header->FieldByName(QStringLiteral("BE_BUTTON")).setValue(QString::fromLatin1(c.button));
        header->Post();
        // The line itself does not change; the refresh makes its calculated fields run again with
        // the new button of the header.
        lines->Refresh();
        EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_VERGDM")).asFloat(), c.verg);
        EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_ENTSORGUNGDM")).asFloat(), c.ents);
        EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("BP_GESAMT")).asFloat(), c.gesamt);
    }
}

TEST_P(LineArithmeticDb, ErrorsOfTheLineCalculationCarryTheirTag)
{
    prepare();
    appendLine(QStringLiteral("A"), 1, 0, 1, 0, "1");
    lines->Cancel();   // browse state: fields cannot be written
    // Caught by hand because the text of the error is checked too. FAIL returns from the test, so
    // a call without an error cannot slip through.
    try {
        BelegPosRechnen(*lines, ctx);
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("GLOB-(40) "))) << e.message().toStdString();
    }
}

// Calculated fields are definitions that belong to a closed table and take effect when it opens.
// The test adds them, reads them, removes them after closing, and finally adds single ones of each
// kind.
TEST_P(LineArithmeticDb, CalculatedLineFieldsAddedAndClearedAroundOpen)
{
    prepare();
    appendLine(QStringLiteral("A"), 2, 5, 10, 0, "3.00");
    ASSERT_TRUE(postLine());
    // Lets go of the fixture's own line table, so that what follows depends on list alone.
    lines.reset();

    kh::db::Table list(db(), QStringLiteral("BELEGPOS"));
    // The calculation reads the header at the time it runs, not when the handler is set.
    list.OnCalcFields = [this](DataSet& l) { UpdatePosCalcWerte(l, *header, ctx); };
    AddCalcFieldPos(list);
    AddCalcFieldPos(list);   // a second call adds nothing
    list.Open();
    for (const QString& name : lineCalcFieldNames()) {
        SCOPED_TRACE(name.toStdString());
        // Counts the name, because a second definition would not be noticed by a lookup.
        EXPECT_EQ(list.fieldNames().count(name), 1);
        EXPECT_TRUE(list.FieldByName(name).isCalculated());
        EXPECT_EQ(list.FieldByName(name).type(), kh::db::FieldType::Float);
        EXPECT_EQ(list.FieldByName(name).displayLabel(), name);
    }
    list.Last();
    // 2 packages x 3.00; the quantity of 10 does not enter into a package price.
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("BP_GESAMT")).asFloat(), 6.0);
    // Closed before the definitions are cleared, as they are changed on a closed table.
    list.Close();

    ClearCalcFieldPos(list);
    // Checks the definitions first; after the reopening the fields themselves have to be gone as
    // well.
    for (const QString& name : lineCalcFieldNames()) EXPECT_FALSE(list.hasCalculatedField(name)) << name.toStdString();
    list.Open();
    for (const QString& name : lineCalcFieldNames()) EXPECT_EQ(list.FindField(name), nullptr) << name.toStdString();
    list.Last();
    EXPECT_EQ(list.FieldByName(QStringLiteral("BP_MENGE")).asFloat(), 10.0);   // the data fields are untouched
    list.Close();

    // Kinds; only date and time kinds keep the display format; a column name is not added twice.
    struct { int kind; const char* name; kh::db::FieldType type; const char* format; } cases[] = {
        {CalcFieldKind::Integer, "C_INT", kh::db::FieldType::Integer, ""},
        {CalcFieldKind::Word, "C_WORD", kh::db::FieldType::Integer, ""},
        {CalcFieldKind::Float, "C_FLOAT", kh::db::FieldType::Float, ""},
        {CalcFieldKind::Currency, "C_CUR", kh::db::FieldType::Currency, ""},
        {CalcFieldKind::Date, "C_DATE", kh::db::FieldType::Date, "dd.MM.yyyy"},
        {CalcFieldKind::Time, "C_TIME", kh::db::FieldType::Time, "dd.MM.yyyy"},
        {CalcFieldKind::DateTime, "C_DT", kh::db::FieldType::DateTime, "dd.MM.yyyy"},
    };
    for (const auto& c : cases)
        AddCalcField(list, c.kind, QString::fromLatin1(c.name), QStringLiteral("Etikett"), QStringLiteral("dd.MM.yyyy"));
    // The request is accepted without an error, but the table's own column keeps the name, as the
    // check after opening shows.
    AddCalcField(list, CalcFieldKind::Float, QStringLiteral("BP_MENGE"), QStringLiteral("x"), {});
    // Kind 5 is not supported and throws; the lookup further down confirms that no half-made field
    // stays behind.
    EXPECT_THROW(AddCalcField(list, 5, QStringLiteral("C_BOOL"), {}, {}), kh::db::DbError);
    list.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The label is kept for every kind. The same display format was passed to all of them, so
        // an empty one here means that it was dropped for that kind.
        const kh::db::Field& f = list.FieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(f.type(), c.type);
        EXPECT_EQ(f.displayLabel(), "Etikett");
        EXPECT_EQ(f.displayFormat(), QString::fromLatin1(c.format));
    }
    EXPECT_FALSE(list.FieldByName(QStringLiteral("BP_MENGE")).isCalculated());
    EXPECT_EQ(list.FindField(QStringLiteral("C_BOOL")), nullptr);
    // The table is open at this point, and adding a field is refused then.
    EXPECT_THROW(AddCalcField(list, CalcFieldKind::Float, QStringLiteral("C_OPEN"), {}, {}), kh::db::DbError);
}

KH_INSTANTIATE_DB_TEST(LineArithmeticDb);

} // namespace
