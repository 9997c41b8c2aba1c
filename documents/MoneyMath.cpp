/*
 * Computes currency products and quotients as whole-number fractions, so that a value lying
 * exactly between two raw steps is recognised and goes to the even one. A double is first turned
 * into mantissa / 10^scale, by scaling or else by parsing its text, and ExactAmount multiplies
 * that into its numerator and denominator. A long double approximation runs alongside and takes
 * over when a number has no such decimal or a product overflows 128 bits. The free functions at
 * the end chain these steps for a single operation.
 */
#include "documents/MoneyMath.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <stdexcept>

namespace kh {

namespace {

using i128 = __int128;

// 10^30 fits a signed 128-bit integer, whose limit is about 1.7 * 10^38, so pow10 of an accepted
// scale cannot overflow.
constexpr int MaxScale = 30;

i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

i128 absValue(i128 v) { return v < 0 ? -v : v; }

// Euclid's algorithm on absolute values. gcd(0, d) is d, so a zero amount reduces to 0 / 1.
i128 gcd(i128 a, i128 b)
{
    a = absValue(a);
    b = absValue(b);
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Reads the shortest decimal text of a double ("1.2345e-05", "-12.5", "3").
std::optional<ExactDecimal> parseShortest(double value)
{
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    ExactDecimal d;
    bool negative = false;
    bool inFraction = false;
    int exponent = 0;
    int digits = 0;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            if (++digits > 36)
                return std::nullopt;
            d.mantissa = d.mantissa * 10 + (c.unicode() - u'0');
            if (inFraction)
                ++d.scale;
        } else if (c == u'.') {
            inFraction = true;
        } else if (c == u'e' || c == u'E') {
            bool ok = false;
            exponent = text.mid(i + 1).toInt(&ok);
            if (!ok)
                return std::nullopt;
            break;
        } else {
            return std::nullopt;
        }
    }
    // The exponent moves into the scale: "1.2345e-05" has mantissa 12345 and scale 4, and 4 - (-5)
    // = 9 gives 12345 / 10^9.
    d.scale -= exponent;
    // A negative scale stands for trailing zeros, which go into the mantissa: "1e+18" becomes
    // 10^18 with scale 0, while "1e+19" is refused.
    if (d.scale < 0) {
        if (d.scale < -18)
            return std::nullopt;
        d.mantissa *= pow10(-d.scale);
        d.scale = 0;
    }
    if (d.scale > MaxScale)
        return std::nullopt;
    if (negative)
        d.mantissa = -d.mantissa;
    return d;
}

// n / d rounded to a whole number, exact halves to the even neighbour; d > 0.
i128 divideHalfEven(i128 n, i128 d)
{
    // Division truncates toward zero and the remainder takes the sign of n, so the correction
    // steps away from zero. -35 / 10 gives q = -3 and r = -5, an exact half with odd q, hence -4;
    // -25 / 10 stays at -2.
    i128 q = n / d;
    const i128 r = n % d;
    const i128 twice = 2 * absValue(r);
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

} // namespace

std::optional<ExactDecimal> exactDecimal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Most numbers (prices, quantities, rates) have few decimals: find them
    // without text. n / 10^k == value proves that n·10^-k is a decimal the
    // double stands for, and the smallest such k gives the shortest one.
    double p = 1;
    for (int k = 0; k <= 9; ++k, p *= 10) {
        const double s = value * p;
        // Below this bound, just under 2^53, a double holds each whole number exactly and the cast
        // to long long fits. 12.5 passes at k = 1 as 125 / 10.
        if (std::fabs(s) >= 9.0e15)
            break;
        if (s == std::trunc(s) && s / p == value)
            return ExactDecimal{static_cast<i128>(static_cast<long long>(s)), k};
    }
    return parseShortest(value);
}

ExactAmount::ExactAmount(Currency amount)
    : m_num(amount.raw())
    , m_den(Currency::Scale)
    , m_approx(static_cast<long double>(amount.raw()) / Currency::Scale)
{
}

ExactAmount ExactAmount::fromDouble(double amount)
{
    ExactAmount a;
    a.m_approx = amount;
    if (const auto d = exactDecimal(amount)) {
        a.m_num = d->mantissa;
        a.m_den = pow10(d->scale);
    } else {
        a.m_exact = false;
    }
    return a;
}

// A one-way switch: nothing sets m_exact again, and the fraction left behind is no longer read.
void ExactAmount::fallBack()
{
    m_exact = false;
}

ExactAmount& ExactAmount::times(double factor)
{
    // Updated before any return, so the approximation already contains this factor if the exact
    // path gives up here or later.
    m_approx *= factor;
    if (!m_exact)
        return *this;
    const auto d = exactDecimal(factor);
    if (!d) {
        fallBack();
        return *this;
    }
    i128 num = 0;
    i128 den = 0;
    if (__builtin_mul_overflow(m_num, d->mantissa, &num) || __builtin_mul_overflow(m_den, pow10(d->scale), &den)) {
        fallBack();
        return *this;
    }
    // Reducing after each step leaves room for further factors.
    const i128 g = gcd(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
    return *this;
}

ExactAmount& ExactAmount::dividedBy(double divisor)
{
    if (divisor == 0)
        throw std::domain_error("Division durch 0");
    m_approx /= divisor;
    if (!m_exact)
        return *this;
    const auto d = exactDecimal(divisor);
    if (!d) {
        fallBack();
        return *this;
    }
    // Dividing by mantissa / 10^scale multiplies by the reciprocal, so the power of ten goes to
    // the numerator and the mantissa to the denominator.
    i128 num = 0;
    i128 den = 0;
    if (__builtin_mul_overflow(m_num, pow10(d->scale), &num) || __builtin_mul_overflow(m_den, d->mantissa, &den)) {
        fallBack();
        return *this;
    }
    // A negative divisor hands its sign to the numerator, because the rounding needs a positive
    // denominator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 g = gcd(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
    return *this;
}

Currency ExactAmount::roundedHalfEven() const
{
    i128 scaled = 0;
    // 0.0001 / 2 is held as 1 / 20000; scaled it is 10000 / 20000, an exact half above the even 0,
    // so the result is 0.
    if (m_exact && !__builtin_mul_overflow(m_num, i128(Currency::Scale), &scaled))
        return Currency::fromRaw(static_cast<std::int64_t>(divideHalfEven(scaled, m_den)));
    // nearbyint rounds halves to even in the default rounding mode.
    return Currency::fromRaw(static_cast<std::int64_t>(std::nearbyint(m_approx * Currency::Scale)));
}

double ExactAmount::toDouble() const
{
    if (m_exact)
        return static_cast<double>(static_cast<long double>(m_num) / static_cast<long double>(m_den));
    return static_cast<double>(m_approx);
}

Currency multiplyHalfEven(Currency amount, double factor)
{
    return ExactAmount(amount).times(factor).roundedHalfEven();
}

// A divisor of 0 raises std::domain_error from dividedBy.
Currency divideHalfEven(Currency amount, double divisor)
{
    return ExactAmount(amount).dividedBy(divisor).roundedHalfEven();
}

Currency currencyHalfEven(double value)
{
    return ExactAmount::fromDouble(value).roundedHalfEven();
}

} // namespace kh
