/*
 * Pins down a decimal amount held as a whole number of ten-thousandths, so 1234.5 has the raw
 * value 12345000. Two readers turn text into it: parse takes plain and German spellings, while
 * parseGerman reads typed input and goes through germanNumberText for the plain form. Conversion
 * from doubles, rounding, sums and German display build on the same raw value.
 */
#include "core/base/Currency.h"

#include <gtest/gtest.h>

using kh::Currency;

TEST(Currency, ParsesGermanAndPlainTexts)
{
    struct Case { const char* text; std::int64_t raw; };
    // A lone dot without a comma is a decimal point, while several dots separate thousands. Digits
    // beyond the fourth decimal round half away from zero: 0,00005 is half a unit and gives 1,
    // 0,00004 gives 0.
    const Case cases[] = {
        {"1234.5", 12345000}, {"1234,5", 12345000}, {"1.234,56", 12345600},
        {"-0,01", -100}, {" 12 ", 120000}, {"1.234.567", 12345670000},
        {"0,00005", 1}, {"-0,00005", -1}, {"0,00004", 0}, {"1e-05", 0}, {"2.5e3", 25000000},
    };
    for (const auto& c : cases) {
        auto v = Currency::parse(QString::fromLatin1(c.text));
        // ASSERT and not EXPECT, because the next line dereferences v.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
    for (const char* bad : {"", "abc", "1,2,3x", "--1", "12a"})
        EXPECT_FALSE(Currency::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Currency, TypedNumbersReadTheGermanWay)
{
    struct Case { const char* typed; const char* plain; std::int64_t raw; };
    // Dots group thousands only when exactly three digits follow each and one to three stand
    // before the first. So 1.500 is 1500, while 12.34 and 1000.6 keep the dot as decimal point.
    const Case cases[] = {
        {"100.000", "100000", 1000000000},   // thousands, not one hundred
        {"1.500", "1500", 15000000},         // not one and a half
        {"1.234.567,891", "1234567.891", 12345678910},
        {"1.000,", "1000", 10000000},
        {"-0,5", "-0.5", -5000},
        {"+7", "7", 70000},
        {" 1000,6 ", "1000.6", 10006000},
        {"1000.6", "1000.6", 10006000},      // the number pad's decimal key
        {"0.125", "0.125", 1250},            // a leading zero groups nothing
        {"12.34", "12.34", 123400},
        {",5", "0.5", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(kh::germanNumberText(QString::fromLatin1(c.typed)), std::optional<QString>(QString::fromLatin1(c.plain)));
        const auto v = Currency::parseGerman(QString::fromLatin1(c.typed));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->raw(), c.raw);
    }
    // Stricter than parse, which accepts 2.5e3: exponents, inner blanks, uneven groups and
    // non-ASCII digits are refused here. The list holds such characters, hence fromUtf8.
    for (const char* bad : {"", " ", "abc", "zwölf", "12a", "1 000", "1e5", "1.2.3", "12.34,5", "1,2,3", "1,5.0", "--1",
                            "-", ",", ".", "0x10", "١٢"})
        EXPECT_FALSE(Currency::parseGerman(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Currency, DoublesConvertWithoutBinaryNoise)
{
    EXPECT_EQ(Currency::fromDouble(2.345).raw(), 23450);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Currency::fromDouble(-1.00005).raw(), -10001);
    EXPECT_EQ(Currency::fromDouble(1e-9).raw(), 0);
}

TEST(Currency, DoublesOfDecimalTextsConvertExactlyIncludingHalves)
{
    // What an engine hands back as a double is a decimal text in disguise;
    // every such text, halves included, must land on its own ten-thousandth.
    for (std::int64_t k = -300000; k <= 300000; k += 7) {
        const double whole = double(k) / 10000.0;
        ASSERT_EQ(Currency::fromDouble(whole).raw(), k) << k;
        // The half step leads away from zero, so the sign of k picks its direction: k = 6 gives
        // 0.00065 and must become 7, k = -1 gives -0.00015 and must become -2.
        const double half = (double(k) + (k < 0 ? -0.5 : 0.5)) / 10000.0;
        ASSERT_EQ(Currency::fromDouble(half).raw(), k + (k < 0 ? -1 : 1)) << half;
    }
}

TEST(Currency, RoundingModes)
{
    struct Case { const char* in; int n; const char* away; const char* even; };
    // On a tie the two modes differ only if the digit before it is even: 2.345 gives 2.35 or 2.34,
    // but 2.355 gives 2.36 both ways. The text keeps four decimals whatever n is, and a zero
    // result carries no minus sign.
    const Case cases[] = {
        {"2.345", 2, "2.3500", "2.3400"},
        {"-2.345", 2, "-2.3500", "-2.3400"},
        {"2.355", 2, "2.3600", "2.3600"},
        {"2.5", 0, "3.0000", "2.0000"},
        {"3.5", 0, "4.0000", "4.0000"},
        {"-0.5", 0, "-1.0000", "0.0000"},
        {"1.2344", 3, "1.2340", "1.2340"},
    };
    for (const auto& c : cases) {
        const Currency v = *Currency::parse(QString::fromLatin1(c.in));
        EXPECT_EQ(v.rounded(c.n).toPlainString(), QString::fromLatin1(c.away)) << c.in;
        EXPECT_EQ(v.roundedHalfEven(c.n).toPlainString(), QString::fromLatin1(c.even)) << c.in;
    }
}

TEST(Currency, ArithmeticIsExact)
{
    Currency sum;
    // 0.01 has no exact binary form, so a sum of doubles could drift. Here each step adds 100 raw
    // units, and 1000 steps make exactly 100000.
    for (int i = 0; i < 1000; ++i)
        sum += Currency::fromDouble(0.01);
    EXPECT_EQ(sum, Currency::fromInt(10));
}

TEST(Currency, GermanDisplay)
{
    EXPECT_EQ(Currency::parse("1234567,891")->toGermanString(2), "1.234.567,89");
    EXPECT_EQ(Currency::parse("-0,005")->toGermanString(2), "-0,01");
    EXPECT_EQ(Currency::parse("12")->toGermanString(0), "12");
    // With false as second argument the thousands dots are left out.
    EXPECT_EQ(Currency::parse("1234,5")->toGermanString(2, false), "1234,50");
}
