#pragma once
// Rounding of amounts as documents, prices and totals need it. Each routine
// exists on floating-point values (with the arithmetic the stored figures
// were always computed with) and on Currency, where it is exact decimal
// arithmetic, so no binary noise reaches a stored value.

#include "core/base/Currency.h"

namespace kh {

// Two decimals, halves away from zero; a remainder of 0.499999 hundredths
// already rounds up (so 0.004999995 gives 0.01).
double Bereinigt2NK(double x);
Currency Bereinigt2NK(Currency x);

// n decimals with round-to-nearest, exact halves to the even neighbour;
// n <= 0 rounds to a whole number. (Currency keeps at most four decimals.)
double BereinigtXNK(int n, double x);
Currency BereinigtXNK(int n, Currency x);

// Whole number, halves away from zero.
double RoundUp(double x);
Currency RoundUp(Currency x);

// RoundUp of x * 10^n, divided by 10^n.
double RoundX(int n, double x);
Currency RoundX(int n, Currency x);

// Two decimals, then up to the next multiple of 0.05 (1.21 -> 1.25,
// 1.26 -> 1.30, 1.25 and 1.20 stay). Negative amounts mirror positive ones
// (-1.21 -> -1.25).
double RoundUpToNULL(double x);
Currency RoundUpToNULL(Currency x);

} // namespace kh
