#pragma once
// Arithmetic of amounts with plain numbers (quantities, rates, factors):
// computed exactly on the decimals the numbers were typed or stored as, and
// rounded once, the way the caller names. The numbers are taken as the
// shortest decimal text of the double, so 0.0001 / 2 is exactly half a
// ten-thousandth and no binary noise decides a half.
//
// Results beyond what an amount can hold throw std::range_error; Rounding::Never
// throws kh::RoundingLoss where a remainder would be dropped.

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

// amount × the factors / the divisors, kept as an exact fraction where the
// numbers allow (a floating computation takes over for absurd magnitudes).
class ExactAmount
{
public:
    explicit ExactAmount(Currency amount);
    // A plain number taken at its decimal value.
    static ExactAmount fromDouble(double amount);

    ExactAmount& times(double factor);
    ExactAmount& times(Currency factor);
    ExactAmount& dividedBy(double divisor);     // divisor 0 throws std::domain_error
    ExactAmount& dividedBy(Currency divisor);   // divisor 0 throws std::domain_error
    ExactAmount& minus(const ExactAmount& other);

    // The amount with places (0..4) decimals.
    Currency rounded(Rounding rounding, int places) const;
    // The value with places (0..18) decimals, as the double nearest to that
    // decimal (for quantities and weights, which stay plain numbers).
    double roundedNumber(Rounding rounding, int places) const;
    double toDouble() const;

private:
    ExactAmount() = default;
    void multiply(const ExactDecimal& f);
    void divide(const ExactDecimal& d);

    // numerator / denominator; denominator > 0
    __int128 m_num = 0;
    __int128 m_den = 1;
    bool m_exact = true;
    long double m_approx = 0;
};

// The VAT of a net amount at a rate in percent: net × rate / 100, rounded once
// to cents, halves away from zero. Every VAT the system shows or stores
// (document header, document list, lines, payment discounts) comes from here.
Currency vatOf(Currency net, double ratePercent);

} // namespace kh
