/*
 * Does arithmetic on amounts and plain numbers through fractions of 128-bit integers, so that a
 * chain of steps is rounded once, at its end. A double enters through exactDecimal as mantissa and
 * scale; the chained calls then work on the fraction and reduce it. A long double runs alongside
 * and supplies the result once a number or a step no longer fits. The Currency methods wrap such a
 * chain for one operation, and percent first tries a shorter 64-bit route.
 */
#include "core/base/Money.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kh {

namespace {

using i128 = __int128;

constexpr int MaxScale = 30;

// An i128 holds powers of ten up to n = 38; the callers here stay at MaxScale or below.
i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

i128 absValue(i128 v) { return v < 0 ? -v : v; }

// Euclid's algorithm on the absolute values. gcd(0, d) is d, so a zero numerator reduces to 0/1.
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

[[noreturn]] void outOfRange()
{
    throw std::range_error("Betrag außerhalb des Wertebereichs");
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
            // At most 36 digits keep the mantissa below 10^36, well inside an i128.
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
    // The exponent shifts the decimal point: "1.2345e-05" has mantissa 12345 and scale 4, and 4 -
    // (-5) = 9 makes it 12345 / 10^9.
    d.scale -= exponent;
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

// n / d rounded to a whole number as the rounding says; d > 0.
i128 divideRounded(i128 n, i128 d, Rounding rounding)
{
    // Division truncates toward zero and the remainder carries the sign of n. The step away from
    // zero therefore goes by the sign of n, as q may be 0. -25 / 10 gives q = -2 and twice = 10:
    // HalfAway goes to -3, HalfEven stays at -2.
    i128 q = n / d;
    const i128 r = n % d;
    if (r == 0)
        return q;
    const i128 twice = 2 * absValue(r);
    bool away = false;
    switch (rounding) {
    case Rounding::HalfAway: away = twice >= d; break;
    case Rounding::HalfEven: away = twice > d || (twice == d && q % 2 != 0); break;
    case Rounding::Never: throw RoundingLoss();
    }
    if (away)
        q += n < 0 ? -1 : 1;
    return q;
}

long double roundedApprox(long double v, Rounding rounding)
{
    // An approximation cannot show that no remainder is dropped, so Rounding::Never is refused
    // here whatever the value.
    if (rounding == Rounding::Never)
        throw RoundingLoss();
    // nearbyint rounds halves to even in the default rounding mode.
    return rounding == Rounding::HalfEven ? std::nearbyint(v) : std::round(v);
}

// k / 10^decimals as the double nearest to that decimal.
double decimalToDouble(i128 k, int decimals)
{
    // Writes k as text such as "125e-2" and lets one conversion choose the double; a floating
    // division by the power of ten could round a second time. The do loop yields "0" for k = 0.
    const bool neg = k < 0;
    if (neg)
        k = -k;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(k % 10)));
        k /= 10;
    } while (k > 0);
    const QString text = (neg ? QStringLiteral("-") : QString()) + digits + QStringLiteral("e-") + QString::number(decimals);
    return text.toDouble();
}

int checkedPlaces(int places, int most)
{
    if (places < 0 || places > most)
        throw std::invalid_argument("decimal places out of range");
    return places;
}

// rate percent of raw ten-thousandths with places (0..4) decimals, in 64
// bits: the rate as m / 10^k, the result is raw × m / 10^(k + 6) rounded, the
// very fraction the exact route rounds. Empty where a step would not fit in
// 64 bits (that route then decides, or throws).
std::optional<std::int64_t> percentIn64Bits(std::int64_t raw, double rate, Rounding rounding, int places)
{
    static constexpr std::int64_t kPow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL,
        10000000LL, 100000000LL, 1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL,
        10000000000000LL, 100000000000000LL, 1000000000000000LL, 10000000000000000LL,
        100000000000000000LL, 1000000000000000000LL};
    // Nothing of nothing at any finite rate, the exact route's answer too
    // (which refuses "never round" for a rate it cannot hold exactly).
    if (raw == 0 && std::isfinite(rate) && rounding != Rounding::Never)
        return 0;
    const std::optional<ExactDecimal> r = exactDecimal(rate);
    // A scale of at most 12 keeps the index scale + 6 within the table, whose last entry is 10^18.
    if (!r || r->scale > 12 || r->mantissa > std::numeric_limits<std::int64_t>::max()
        || r->mantissa < -std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    std::int64_t n = 0;
    // Net 10.05 at 19 percent with two places: 100500 × 19 × 100 = 190950000, divided by 10^6,
    // gives 190 and a rest of 950000, which HalfAway takes to 191. The last step multiplies by
    // 10^2, giving 19100 ten-thousandths, or 1.91.
    if (__builtin_mul_overflow(raw, static_cast<std::int64_t>(r->mantissa), &n)
        || __builtin_mul_overflow(n, kPow10[places], &n))
        return std::nullopt;
    const std::int64_t d = kPow10[r->scale + 6];
    std::int64_t q = n / d;
    const std::int64_t rest = n % d;
    if (rest != 0) {
        // |rest| < d <= 10^18: twice it fits.
        const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
        bool away = false;
        switch (rounding) {
        case Rounding::HalfAway: away = twice >= d; break;
        case Rounding::HalfEven: away = twice > d || (twice == d && q % 2 != 0); break;
        case Rounding::Never: throw RoundingLoss();
        }
        if (away)
            q += n < 0 ? -1 : 1;
    }
    std::int64_t out = 0;
    if (__builtin_mul_overflow(q, kPow10[4 - places], &out))
        return std::nullopt;
    return out;
}

} // namespace

RoundingLoss::RoundingLoss()
    : std::domain_error("Betrag hätte gerundet werden müssen")
{
}

std::optional<ExactDecimal> exactDecimal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Most numbers (prices, quantities, rates) have few decimals: find them
    // without text. n / 10^k == value proves that n·10^-k is a decimal the
    // double stands for, and the smallest such k gives the shortest one.
    double p = 1;
    // The limit of 9.0e15 lies below 2^53, where doubles hold whole numbers exactly, so the cast
    // loses nothing. For 19.5, k = 0 leaves a fraction and k = 1 gives 195 with 195 / 10 == 19.5,
    // hence mantissa 195 and scale 1.
    for (int k = 0; k <= 9; ++k, p *= 10) {
        const double s = value * p;
        if (std::fabs(s) >= 9.0e15)
            break;
        if (s == std::trunc(s) && s / p == value)
            return ExactDecimal{static_cast<i128>(static_cast<long long>(s)), k};
    }
    return parseShortest(value);
}

// --- ExactAmount ---------------------------------------------------------------------------

ExactAmount::ExactAmount(Currency amount)
    : m_num(amount.raw())
    , m_den(Currency::Scale)
    , m_approx(static_cast<long double>(amount.raw()) / Currency::Scale)
{
}

// A number that exactDecimal cannot hold, NaN and infinities included, starts out inexact and
// lives on in m_approx alone.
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

// On overflow the fraction keeps its old value and m_exact goes false, after which only m_approx
// counts. Reducing after each product puts that off: 2.5 × 0.4 is 100000 / 100000, stored as 1 /
// 1.
void ExactAmount::multiply(const ExactDecimal& f)
{
    i128 num = 0;
    i128 den = 0;
    if (__builtin_mul_overflow(m_num, f.mantissa, &num) || __builtin_mul_overflow(m_den, pow10(f.scale), &den)) {
        m_exact = false;
        return;
    }
    const i128 g = gcd(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
}

void ExactAmount::divide(const ExactDecimal& d)
{
    i128 num = 0;
    i128 den = 0;
    if (__builtin_mul_overflow(m_num, pow10(d.scale), &num) || __builtin_mul_overflow(m_den, d.mantissa, &den)) {
        m_exact = false;
        return;
    }
    // The sign moves to the numerator because divideRounded needs a positive denominator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 g = gcd(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
}

ExactAmount& ExactAmount::times(double factor)
{
    // The approximation is kept up even while the fraction is exact, since a later step may
    // overflow and then needs the whole chain so far.
    m_approx *= factor;
    if (!m_exact)
        return *this;
    if (const auto d = exactDecimal(factor))
        multiply(*d);
    else
        m_exact = false;
    return *this;
}

ExactAmount& ExactAmount::times(Currency factor)
{
    m_approx *= static_cast<long double>(factor.raw()) / Currency::Scale;
    if (m_exact)
        multiply(ExactDecimal{factor.raw(), 4});
    return *this;
}

ExactAmount& ExactAmount::dividedBy(double divisor)
{
    // Tested before anything changes, so the object is intact after the throw. -0.0 compares equal
    // to 0 and is refused too.
    if (divisor == 0)
        throw std::domain_error("Division durch 0");
    m_approx /= divisor;
    if (!m_exact)
        return *this;
    if (const auto d = exactDecimal(divisor))
        divide(*d);
    else
        m_exact = false;
    return *this;
}

ExactAmount& ExactAmount::dividedBy(Currency divisor)
{
    if (divisor.isZero())
        throw std::domain_error("Division durch 0");
    m_approx /= static_cast<long double>(divisor.raw()) / Currency::Scale;
    if (m_exact)
        divide(ExactDecimal{divisor.raw(), 4});
    return *this;
}

// a/b - c/d is taken as (a·d - c·b) / (b·d), so 1/2 - 1/3 becomes (3 - 2) / 6. An inexact other
// makes the difference inexact.
ExactAmount& ExactAmount::minus(const ExactAmount& other)
{
    m_approx -= other.m_approx;
    if (!m_exact)
        return *this;
    i128 a = 0;
    i128 b = 0;
    i128 num = 0;
    i128 den = 0;
    if (!other.m_exact || __builtin_mul_overflow(m_num, other.m_den, &a) || __builtin_mul_overflow(other.m_num, m_den, &b)
        || __builtin_sub_overflow(a, b, &num) || __builtin_mul_overflow(m_den, other.m_den, &den)) {
        m_exact = false;
        return *this;
    }
    const i128 g = gcd(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
    return *this;
}

Currency ExactAmount::rounded(Rounding rounding, int places) const
{
    places = checkedPlaces(places, 4);
    const i128 unit = pow10(4 - places);
    i128 scaled = 0;
    i128 raw = 0;
    // Rounds to a whole count of the wanted places, then scales back to ten-thousandths: 1.2345
    // with two places is 1234500 / 10000, rounded to 123, times unit 100 = 12300. If scaling the
    // numerator overflows, the approximation steps in although the fraction is exact.
    if (m_exact && !__builtin_mul_overflow(m_num, pow10(places), &scaled)) {
        raw = divideRounded(scaled, m_den, rounding) * unit;
    } else {
        const long double v = roundedApprox(m_approx * static_cast<long double>(pow10(places)), rounding);
        // Has to come before the cast, which is undefined for NaN and infinities.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18L)
            outOfRange();
        raw = static_cast<i128>(v) * unit;
    }
    // The range is symmetric: the smallest int64 value is refused as well.
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < -std::numeric_limits<std::int64_t>::max())
        outOfRange();
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

double ExactAmount::roundedNumber(Rounding rounding, int places) const
{
    places = checkedPlaces(places, 18);
    i128 scaled = 0;
    if (m_exact && !__builtin_mul_overflow(m_num, pow10(places), &scaled))
        return decimalToDouble(divideRounded(scaled, m_den, rounding), places);
    const long double f = static_cast<long double>(pow10(places));
    return static_cast<double>(roundedApprox(m_approx * f, rounding) / f);
}

double ExactAmount::toDouble() const
{
    if (m_exact)
        return static_cast<double>(static_cast<long double>(m_num) / static_cast<long double>(m_den));
    return static_cast<double>(m_approx);
}

// --- Currency with plain numbers ----------------------------------------------------------

Currency Currency::times(double factor, Rounding rounding, int places) const
{
    return ExactAmount(*this).times(factor).rounded(rounding, places);
}

Currency Currency::times(Currency factor, Rounding rounding, int places) const
{
    return ExactAmount(*this).times(factor).rounded(rounding, places);
}

Currency Currency::percent(double rate, Rounding rounding, int places) const
{
    // The 64-bit route indexes its table by places, so an invalid count goes straight to the exact
    // route, where rounded throws. An empty result also leaves the decision to that route.
    if (places >= 0 && places <= 4)
        if (const std::optional<std::int64_t> raw = percentIn64Bits(m_raw, rate, rounding, places))
            return Currency::fromRaw(*raw);
    return ExactAmount(*this).times(rate).dividedBy(100.0).rounded(rounding, places);
}

Currency Currency::dividedBy(double divisor, Rounding rounding, int places) const
{
    return ExactAmount(*this).dividedBy(divisor).rounded(rounding, places);
}

Currency Currency::dividedBy(Currency divisor, Rounding rounding, int places) const
{
    return ExactAmount(*this).dividedBy(divisor).rounded(rounding, places);
}

Currency Currency::fromNumber(double value, Rounding rounding, int places)
{
    // Going through the decimal makes 1.005 with two places and HalfAway come out as 1.01,
    // although the double itself lies slightly below the half.
    return ExactAmount::fromDouble(value).rounded(rounding, places);
}

Currency vatOf(Currency net, double ratePercent)
{
    return net.percent(ratePercent, Rounding::HalfAway, 2);
}

} // namespace kh
