/*
 * Checks the rounding helpers, which exist for doubles and for Currency and must agree on ties.
 * The double cases matter most where a decimal has no exact binary form, the Currency cases
 * compare the four-decimal text.
 */
#include "core/base/GlobalRounding.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {
// Dereferences the parse result unchecked, so it takes only valid number texts.
Currency cur(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
} // namespace

TEST(GlobalRounding, TwoDecimalsHalvesAwayFromZero)
{
    struct Case { double in; double out; };
    // 1.005 is stored slightly below the tie and must still give 1.01. Even 0.004999995 counts as
    // a half, whereas 0.00499 is too far off and gives 0.
    const Case cases[] = {
        {2.345, 2.35}, {-2.345, -2.35}, {0.004999995, 0.01}, {0.00499, 0.0}, {0.0, 0.0},
        {1.005, 1.01}, {-0.005, -0.01}, {123456.785, 123456.79}, {2.344, 2.34},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Bereinigt2NK(c.in), c.out) << c.in;

    struct CurCase { const char* in; const char* out; };
    const CurCase exact[] = {{"2.345", "2.3500"}, {"-2.345", "-2.3500"}, {"1.005", "1.0100"},
                             {"0.0049", "0.0000"}, {"0.005", "0.0100"}, {"-0.0049", "0.0000"}};
    for (const auto& c : exact)
        EXPECT_EQ(Bereinigt2NK(cur(c.in)).toPlainString(), c.out) << c.in;
}

TEST(GlobalRounding, HalfToEvenAndWholeNumbers)
{
    struct Case { int n; double in; double out; };
    // A tie goes to the even neighbour: 2.125 gives 2.12, 2.375 gives 2.38. A negative number of
    // decimals acts like 0.
    const Case cases[] = {
        {2, 2.125, 2.12}, {2, 2.375, 2.38}, {0, 2.5, 2.0}, {0, 3.5, 4.0}, {-1, 2.5, 2.0},
        {0, -2.5, -2.0}, {3, 1.0005, 1.0}, {2, 2.126, 2.13},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BereinigtXNK(c.n, c.in), c.out) << c.n << " " << c.in;
    EXPECT_EQ(BereinigtXNK(2, cur("2.125")).toPlainString(), "2.1200");
    EXPECT_EQ(BereinigtXNK(2, cur("2.135")).toPlainString(), "2.1400");
    EXPECT_EQ(BereinigtXNK(0, cur("2.5")).toPlainString(), "2.0000");
    EXPECT_EQ(BereinigtXNK(-3, cur("-3.5")).toPlainString(), "-4.0000");
    // More decimals than the four a Currency holds leave the value unchanged.
    EXPECT_EQ(BereinigtXNK(6, cur("1.2345")).toPlainString(), "1.2345");

    struct Up { double in; double out; };
    // Despite its name, RoundUp goes to the nearest whole number, with halves away from zero: 2.49
    // gives 2, -2.5 gives -3.
    const Up ups[] = {{2.5, 3.0}, {-2.5, -3.0}, {2.49, 2.0}, {-2.49, -2.0}, {0.5, 1.0}, {7.0, 7.0}};
    for (const auto& c : ups)
        EXPECT_DOUBLE_EQ(RoundUp(c.in), c.out) << c.in;
    EXPECT_EQ(RoundUp(cur("-2.5")).toPlainString(), "-3.0000");
    EXPECT_DOUBLE_EQ(RoundX(1, 2.25), 2.3);
    EXPECT_EQ(RoundX(1, cur("-2.25")).toPlainString(), "-2.3000");
}

TEST(GlobalRounding, UpToFiveCents)
{
    struct Case { double in; double out; };
    // The results fit rounding to whole cents first and then away from zero to the next multiple
    // of five: 1.204 becomes 1.20 and stays, 1.21 becomes 1.25.
    const Case cases[] = {
        {1.21, 1.25}, {1.26, 1.30}, {1.25, 1.25}, {1.20, 1.20}, {1.299, 1.30}, {1.204, 1.20},
        {0.01, 0.05}, {9.99, 10.00}, {0.0, 0.0}, {-1.21, -1.25}, {-1.26, -1.30},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundUpToNULL(c.in), c.out) << c.in;
        EXPECT_EQ(RoundUpToNULL(Currency::fromDouble(c.in)), Currency::fromDouble(c.out)) << c.in;
    }
}
