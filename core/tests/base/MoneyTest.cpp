// Amounts times and divided by plain numbers: exact, rounded once as the
// caller names it; "never round" and results beyond the range throw.
#include "core/base/Money.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <vector>
#include <type_traits>

using namespace kh;

namespace {

// The result of parse is dereferenced without a check, so the text must be a valid amount.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
// The text has four decimals whatever the rounding was, so 1.01 rounded to cents is compared as
// "1.0100".
std::string str(Currency c) { return c.toPlainString().toStdString(); }

// A null result marks a case that must throw. The loops test for it before they build a text
// comparison from it.
constexpr const char* Throws = nullptr;

// Used for both tables below: factor is the multiplier in the first and the divisor in the second.
// places says where to round, not how many decimals the result text shows.
struct ProductCase
{
    const char* amount;
    double factor;
    Rounding rounding;
    int places;
    const char* result;   // Throws: RoundingLoss
};

TEST(Money, ProductsAndQuotientsRoundOnceAsNamed)
{
    // 0.0001 × 0.5 is 0.00005, a tie: HalfEven goes to 0, HalfAway to 0.0001, and for the negative
    // amount to -0.0001. 1.005 counts as the decimal it is written as, so at cents it is a tie and
    // gives 1.01; the double itself lies slightly below and would give 1.00. 1.99 × 2.5 = 4.975
    // needs three decimals, so Never passes with four places and throws with two.
    const ProductCase products[] = {
        {"1.2335", 1.5, Rounding::HalfEven, 4, "1.8502"},    // 1.85025
        {"1.2335", 1.5, Rounding::HalfAway, 4, "1.8503"},
        {"0.0001", 0.5, Rounding::HalfEven, 4, "0.0000"},
        {"0.0001", 0.5, Rounding::HalfAway, 4, "0.0001"},
        {"-0.0001", 0.5, Rounding::HalfAway, 4, "-0.0001"},
        {"1", 1.005, Rounding::HalfAway, 2, "1.0100"},        // 1.005 is no exact double
        {"0.335", 3, Rounding::HalfAway, 2, "1.0100"},
        {"1.99", 2.5, Rounding::Never, 4, "4.9750"},
        {"1.99", 2.5, Rounding::Never, 2, Throws},
        {"0.1", 0.30000000000000004, Rounding::HalfAway, 4, "0.0300"},
    };
    for (const ProductCase& c : products) {
        SCOPED_TRACE(std::string(c.amount) + " x " + std::to_string(c.factor) + " to " + std::to_string(c.places));
        if (c.result)
            EXPECT_EQ(str(money(c.amount).times(c.factor, c.rounding, c.places)), c.result);
        else
            EXPECT_THROW(money(c.amount).times(c.factor, c.rounding, c.places), RoundingLoss);
    }
    // 10 / 4 = 2.5 fits into two places, so Never accepts it, while 10 / 3 has no finite decimal
    // form and throws at any place count.
    const ProductCase quotients[] = {
        {"10", 3, Rounding::HalfEven, 4, "3.3333"},
        {"-2", 3, Rounding::HalfAway, 4, "-0.6667"},
        {"0.0001", 2, Rounding::HalfEven, 4, "0.0000"},
        {"10", 4, Rounding::Never, 2, "2.5000"},
        {"10", 3, Rounding::Never, 4, Throws},
    };
    for (const ProductCase& c : quotients) {
        SCOPED_TRACE(std::string(c.amount) + " / " + std::to_string(c.factor));
        if (c.result)
            EXPECT_EQ(str(money(c.amount).dividedBy(c.factor, c.rounding, c.places)), c.result);
        else
            EXPECT_THROW(money(c.amount).dividedBy(c.factor, c.rounding, c.places), RoundingLoss);
    }
    EXPECT_EQ(str(money("1.99").times(money("2.5"), Rounding::HalfAway, 4)), "4.9750");
    EXPECT_EQ(str(money("10").dividedBy(money("3"), Rounding::HalfAway, 4)), "3.3333");
    // A zero divisor is a std::domain_error, apart from the range errors further down. A default
    // Currency counts as zero here.
    EXPECT_THROW(money("10").dividedBy(0.0, Rounding::HalfEven, 4), std::domain_error);
    EXPECT_THROW(money("10").dividedBy(Currency(), Rounding::HalfEven, 4), std::domain_error);
}

TEST(Money, ComputedNumbersBecomeAmountsWithoutBinaryNoise)
{
    // 1.00005 and 2.00015 are not exact doubles; their decimals decide.
    EXPECT_EQ(str(Currency::fromNumber(1.00005, Rounding::HalfEven, 4)), "1.0000");
    // Read as a decimal, 2.00015 lies midway between 2.0001 and 2.0002, and HalfEven takes the
    // even last digit, 2.
    EXPECT_EQ(str(Currency::fromNumber(2.00015, Rounding::HalfEven, 4)), "2.0002");
    EXPECT_EQ(str(Currency::fromNumber(-1.00005, Rounding::HalfEven, 4)), "-1.0000");
    EXPECT_EQ(str(Currency::fromNumber(0.125, Rounding::Never, 3)), "0.1250");
    EXPECT_THROW(Currency::fromNumber(0.125, Rounding::Never, 2), RoundingLoss);
    // Quantities keep their decimals as the nearest double to the rounded decimal.
    EXPECT_EQ(ExactAmount::fromDouble(0.1).times(3).roundedNumber(Rounding::Never, 1), 0.3);
    // The double nearest to 2.675 is a little smaller than 2.675, so rounding its binary value
    // would give 2.67.
    EXPECT_EQ(ExactAmount::fromDouble(2.675).roundedNumber(Rounding::HalfAway, 2), 2.68);
    EXPECT_EQ(ExactAmount::fromDouble(2.665).roundedNumber(Rounding::HalfEven, 2), 2.66);
}

// Cents of the VAT: the exact product, rounded once. Rounding it to four
// decimals first would give 0.02, 0.31, 0.03 and 0.01 for the first four.
TEST(Money, VatIsTheRateOfTheNetRoundedOnceToCents)
{
    // Traced for 2.85 at 10.7: the product is 0.30495, which rounds to 0.30. Going through four
    // decimals makes it 0.3050 first and then 0.31. A negative net mirrors the positive one: -0.50
    // at 7 is -0.035 and gives -0.04.
    const struct
    {
        const char* net;
        double rate;
        const char* vat;
    } cases[] = {
        {"0.14", 10.7, "0.0100"},  {"2.85", 10.7, "0.3000"}, {"0.32", 7.8, "0.0200"},  {"0.09", 5.5, "0.0000"},
        {"0.50", 7, "0.0400"},     {"-0.50", 7, "-0.0400"},  {"100.005", 7, "7.0000"}, {"0.0001", 19, "0.0000"},
        {"20.05", 19, "3.8100"},   {"0", 19, "0.0000"},      {"12.34", 0, "0.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(vatOf(money(c.net), c.rate)), c.vat) << c.net << " at " << c.rate;
}

// percent takes a shorter way for the common amounts and rates; it must give
// what amount × rate / 100 computed exactly gives, rounded once, for every
// rounding and place count, near halves, at the range's edges and for rates
// with many decimals.
TEST(Money, PercentIsTheExactProductRoundedOnce)
{
    // The reference result: multiplication and division stay exact, and rounding happens once at
    // the very end.
    const auto exact = [](Currency a, double rate, Rounding r, int places) {
        return ExactAmount(a).times(rate).dividedBy(100.0).rounded(r, places);
    };
    enum Outcome { Value, Loss, Range };
    // Turns a call into a value or the kind of its failure, so that both ways can be compared even
    // where they throw. out is set only for Value; an exception of another type escapes and fails
    // the test.
    const auto outcome = [](const std::function<Currency()>& f, Currency& out) {
        try {
            out = f();
            return Value;
        } catch (const RoundingLoss&) {
            return Loss;
        } catch (const std::range_error&) {
            return Range;
        }
    };
    // The fixed seed gives the same amounts on every run, so a failure can be repeated.
    std::mt19937_64 gen(20261219);
    const double rates[] = {0, 7, 19, 16, 10.7, 5.5, 7.8, 100, 200, -7, 0.5, 12.345, 33.3333, 1e-9, 1.23456789012,
                            1.0 / 3.0, 0.1 + 0.2, 1e15, 2.5e-5, 1e-40, 1e300,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // Raw values count ten-thousandths: at a rate of 100 and no decimals, 4999, 5000 and 5001 lie
    // just below, on and just above a half.
    const std::int64_t edges[] = {0, 1, -1, 50, -50, 5, 4999, 5000, 5001, 12345678, 999'999'999'999'999'999,
                                  std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() + 1,
                                  92'233'720'368'547, -92'233'720'368'547};
    std::vector<std::int64_t> amounts(std::begin(edges), std::end(edges));
    // Spreads the amounts over all magnitudes. v starts below 10^18 and loses 18 - digits decimal
    // places: with digits = 3 it is divided 15 times and ends below 1000. Without this nearly all
    // amounts would be huge.
    for (int i = 0; i < 600; ++i) {
        const int digits = int(gen() % 19);
        std::int64_t v = std::int64_t(gen() % 1'000'000'000'000'000'000ULL);
        for (int d = digits; d < 18; ++d)
            v /= 10;
        amounts.push_back(gen() % 2 ? v : -v);
    }
    for (int i = 0; i < 200; ++i) {
        // a half at some place: ...50 ten-thousandths, ...5 thousandths
        amounts.push_back(std::int64_t(gen() % 100000) * 100 + 50);
    }
    for (const std::int64_t raw : amounts) {
        const Currency a = Currency::fromRaw(raw);
        for (const double rate : rates)
            for (const Rounding r : {Rounding::HalfAway, Rounding::HalfEven, Rounding::Never})
                for (int places = 0; places <= 4; ++places) {
                    Currency got, want;
                    const Outcome g = outcome([&] { return a.percent(rate, r, places); }, got);
                    const Outcome w = outcome([&] { return exact(a, rate, r, places); }, want);
                    // The outcomes are compared first, because got and want mean something only
                    // when both calls returned a value.
                    ASSERT_EQ(g, w) << raw << " at " << rate << " to " << places;
                    if (g == Value) {
                        ASSERT_EQ(got, want) << raw << " at " << rate << " to " << places << " mode " << int(r);
                    }
                }
    }
    // a random rate of up to four decimals, at cents and four places
    for (int i = 0; i < 20000; ++i) {
        const double rate = double(std::int64_t(gen() % 300000)) / 10000.0;
        // The cast to a signed type has to come before the subtraction; in the generator's
        // unsigned type a small number minus 1'000'000'000 would wrap round to a huge one.
        const Currency a = Currency::fromRaw(std::int64_t(gen() % 2'000'000'000) - 1'000'000'000);
        for (int places : {2, 4})
            ASSERT_EQ(a.percent(rate, Rounding::HalfAway, places), exact(a, rate, Rounding::HalfAway, places))
                << a.raw() << " at " << rate;
    }
    // Currency holds four decimals, so asking for a fifth is a caller's mistake and is reported as
    // std::invalid_argument.
    EXPECT_THROW(Currency::fromInt(1).percent(7, Rounding::HalfAway, 5), std::invalid_argument);
}

TEST(Money, SumsAndProductsBeyondTheRangeThrow)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    const Currency top = Currency::fromRaw(Max);
    const Currency bottom = Currency::fromRaw(Min);
    const Currency one = Currency::fromRaw(1);
    EXPECT_THROW(top + one, std::range_error);
    EXPECT_THROW(bottom - one, std::range_error);
    // Max / Scale is the largest whole number that fits; one more must throw instead of wrapping
    // round in the multiplication by Scale.
    EXPECT_THROW(Currency::fromInt(Max / Currency::Scale + 1), std::range_error);
    EXPECT_THROW(top * 2, std::range_error);
    EXPECT_THROW(top.times(1.5, Rounding::HalfAway, 4), std::range_error);
    EXPECT_THROW(money("99999999999").times(1e9, Rounding::HalfEven, 4), std::range_error);
    EXPECT_THROW(top.percent(200, Rounding::HalfAway, 2), std::range_error);
    // 0.0001 / 1e-30 is 1e26: dividing by a tiny number leaves the range just as multiplying by a
    // large one does.
    EXPECT_THROW(one.dividedBy(1e-30, Rounding::HalfAway, 4), std::range_error);
    EXPECT_THROW(Currency::fromNumber(1e300, Rounding::HalfAway, 4), std::range_error);
    Currency sum = top;
    // The failed addition must leave the left side as it was, so a caller that catches the error
    // still holds the old sum.
    EXPECT_THROW(sum += one, std::range_error);
    EXPECT_EQ(sum, top);
    // Min has no positive counterpart: its magnitude is one more than Max.
    EXPECT_THROW(-bottom, std::range_error);
    // Checked by the compiler: an amount times a double must not exist as an operator, whereas the
    // whole number in top * 2 above is allowed because it needs no rounding.
    static_assert(!std::is_invocable_v<std::multiplies<>, Currency, double>,
                  "a product with a plain number names its rounding");
    // Up to the edge nothing throws.
    EXPECT_EQ(top - one + one, top);
    EXPECT_EQ(Currency::fromInt(Max / Currency::Scale).raw(), Max / Currency::Scale * Currency::Scale);
}

} // namespace
