#pragma once
// The one SQL function behind money in SQL, under the same name on both
// engines so that views and queries are written once:
//
//   _KH_ROUND_RATIO(a, m, d, places, half_even)
//
// is a × m / d computed exactly and rounded to `places` decimals, halves
// away from zero (half_even 0) or to the even neighbour (half_even 1).
// Arguments are exact decimals: integers and PostgreSQL numerics as they
// are, floating values as their decimal of fifteen significant digits (what
// PostgreSQL's CAST(double AS NUMERIC) gives; SQL passes floating columns
// through CAST(... AS NUMERIC), which SQLite leaves as they are). NULL gives
// NULL, d = 0 the engine's division-by-zero error. A result of more than
// eighteen digits counted in units of its last place (at four places: beyond
// the money range) is an error, OutOfRange on both engines.
//
// SQLite gets the function from the connection (C++ below); PostgreSQL keeps
// it in the tenant database, created by the connection when missing or of an
// older body. The leading "_" keeps the database update from dropping it (and
// its helper _kh_round_ratio_exact) with the script's own functions.
//
// Both are cheap for the usual calls (an amount re-rounded to its places, an
// amount in ten-thousandths for a sum): SQLite rounds the floating product
// directly wherever it is not within its error of a half; PostgreSQL's is an
// SQL function that the planner inlines and folds to one built-in cast (for
// halves to even only where the amount has no more places than the result),
// or, for other halves to even and other divisors, to one call of the exact
// computation (_kh_round_ratio_exact).

#include <QString>

struct sqlite3;

namespace kh::db {

inline constexpr const char* kRoundRatioFunction = "_KH_ROUND_RATIO";

// The parts of a money sum (Dialect::sumMoney, avgMoney), written the same on
// both engines, each engine adding exactly in its own way:
//
//   _KH_MONEY_TOTAL(SUM(_KH_MONEY_TERM(a)))      _KH_MONEY_AVG(SUM(_KH_MONEY_TERM(a)), COUNT(a))
//
// A term is the amount rounded to four places, halves away from zero; on
// SQLite it is the whole number of ten-thousandths (what _KH_ROUND_RATIO(a,
// 10000, 1, 0, 0) gives), which SUM adds as 64-bit integers, on PostgreSQL
// the numeric of four places, which SUM adds exactly. The total turns the
// sum back into the amount (OutOfRange beyond the money range), the average
// divides it by the count to four places, halves away from zero. A term on
// its own is therefore no amount on SQLite: the three go together only.
inline constexpr const char* kMoneyTermFunction = "_KH_MONEY_TERM";
inline constexpr const char* kMoneyTotalFunction = "_KH_MONEY_TOTAL";
inline constexpr const char* kMoneyAverageFunction = "_KH_MONEY_AVG";

// Registers the functions on an open SQLite connection.
void registerRoundRatio(sqlite3* db);

// A PL/pgSQL statement block (for a DO block) that creates the functions
// when the database lacks them or has older bodies.
QString pgCreateRoundRatio();

// The computation itself (SQLite's side): std::range_error when the result
// leaves the range or an intermediate product exceeds 128 bits (only with
// operands of many significant digits on both sides, where PostgreSQL still
// computes), std::domain_error for d = 0.
struct ExactOperand
{
    __int128 mantissa = 0;
    int scale = 0;   // value = mantissa × 10^-scale
};
ExactOperand exactOperand(double value);
ExactOperand exactOperand(qint64 value);
// "-12.3400"; std::invalid_argument when the text is no plain decimal.
ExactOperand exactOperand(const QString& text);
// The rounded result in units of its last place (10^-places).
qint64 roundRatio(ExactOperand a, ExactOperand m, ExactOperand d, int places, bool halfEven);

} // namespace kh::db
