#include "core/base/GlobalRounding.h"

#include <cmath>
#include <cstdint>

namespace kh {

double Bereinigt2NK(double x)
{
    const double v = 100.0 * x;
    if (v > 0)
        return std::trunc(v + 0.500001) / 100.0;
    if (v < 0)
        return std::trunc(v - 0.500001) / 100.0;
    return 0.0;
}

Currency Bereinigt2NK(Currency x)
{
    // In ten-thousandths the 0.000001 tolerance lies below the resolution:
    // a remainder of 50 ten-thousandths (half a hundredth) rounds away from zero.
    return x.rounded(2);
}

double BereinigtXNK(int n, double x)
{
    if (n <= 0)
        return std::nearbyint(x);
    std::int64_t factor = 1;
    for (int i = 0; i < n && i < 18; ++i)
        factor *= 10;
    const double f = static_cast<double>(factor);
    return std::nearbyint(x * f) / f;
}

Currency BereinigtXNK(int n, Currency x)
{
    if (n >= 4)
        return x;
    return x.roundedHalfEven(n <= 0 ? 0 : n);
}

double RoundUp(double x)
{
    const double whole = std::trunc(x);
    return whole + std::trunc(2.0 * (x - whole));
}

Currency RoundUp(Currency x)
{
    return x.rounded(0);
}

double RoundX(int n, double x)
{
    const double f = std::pow(10.0, n);
    return RoundUp(x * f) / f;
}

Currency RoundX(int n, Currency x)
{
    if (n >= 4)
        return x;
    return x.rounded(n < 0 ? 0 : n);
}

namespace {

// Increment in hundredths that lifts a hundredths digit to the next 0 or 5.
int incrementToFive(int digit)
{
    if (digit == 0 || digit == 5)
        return 0;
    return digit < 5 ? 5 - digit : 10 - digit;
}

} // namespace

double RoundUpToNULL(double x)
{
    // Work in whole hundredths so the addition adds no binary noise.
    const std::int64_t c = std::llround(RoundX(2, x) * 100.0);
    const std::int64_t magnitude = c < 0 ? -c : c;
    const std::int64_t lifted = magnitude + incrementToFive(static_cast<int>(magnitude % 10));
    return static_cast<double>(c < 0 ? -lifted : lifted) / 100.0;
}

Currency RoundUpToNULL(Currency x)
{
    const std::int64_t cents = RoundX(2, x).raw() / 100;
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    const std::int64_t lifted = magnitude + incrementToFive(static_cast<int>(magnitude % 10));
    return Currency::fromRaw((cents < 0 ? -lifted : lifted) * 100);
}

} // namespace kh
