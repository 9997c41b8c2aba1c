#pragma once
// Amounts that the document arithmetic keeps "as currency": a price or amount
// multiplied or divided by plain numbers (quantities, percentages, currency
// factors) and rounded to four decimals, exact halves to the even neighbour.
//
// The numbers are taken as the decimals they were typed or stored as (the
// shortest text of the double), so 0.0001 / 2 is exactly half a
// ten-thousandth and rounds to 0.0000, and no binary noise decides a half.

#include "core/base/Currency.h"

#include <optional>

namespace kh {

// A double as the decimal it stands for: mantissa / 10^scale. Empty for
// NaN, infinities and values too large to hold.
struct ExactDecimal
{
    __int128 mantissa = 0;
    int scale = 0;
};
std::optional<ExactDecimal> exactDecimal(double value);

// amount × the factors / the divisors, computed exactly where the numbers
// allow (a floating computation takes over for absurd magnitudes).
class ExactAmount
{
public:
    explicit ExactAmount(Currency amount);
    // A floating amount taken at its decimal value.
    static ExactAmount fromDouble(double amount);

    ExactAmount& times(double factor);
    ExactAmount& dividedBy(double divisor);   // divisor must not be 0

    // Four decimals, exact halves to the even neighbour.
    Currency roundedHalfEven() const;
    double toDouble() const;

private:
    ExactAmount() = default;
    void fallBack();

    // numerator / denominator; denominator > 0
    __int128 m_num = 0;
    __int128 m_den = 1;
    bool m_exact = true;
    long double m_approx = 0;
};

// Shorthands for the common cases.
Currency multiplyHalfEven(Currency amount, double factor);
Currency divideHalfEven(Currency amount, double divisor);
// A floating result kept as currency.
Currency currencyHalfEven(double value);

} // namespace kh
