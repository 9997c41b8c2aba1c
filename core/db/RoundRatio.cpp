#include "core/db/RoundRatio.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kh::db {

namespace {

// Changed whenever the PostgreSQL function's body changes, so that existing
// databases get the new one; the lock class (two-key form) is the
// function's own.
constexpr const char* kPgRoundRatioVersion = "kh_round_ratio body 4";
constexpr int kPgRoundRatioLock = 0x4b46;

constexpr qint64 kLargestResult = 999'999'999'999'999'999;
const char* const kOutOfRange = "Betrag außerhalb des Wertebereichs";

__int128 checkedProduct(__int128 a, __int128 b)
{
    __int128 out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        throw std::range_error(kOutOfRange);
    return out;
}

__int128 powerOfTen(int exponent)
{
    if (exponent > 38)
        throw std::range_error(kOutOfRange);
    __int128 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

ExactOperand normalised(ExactOperand x)
{
    if (x.mantissa == 0)
        return {};
    while (x.mantissa % 10 == 0) {
        x.mantissa /= 10;
        --x.scale;
    }
    return x;
}

} // namespace

ExactOperand exactOperand(qint64 value) { return normalised({value, 0}); }

ExactOperand exactOperand(double value)
{
    if (!std::isfinite(value))
        throw std::range_error(kOutOfRange);
    // Fifteen significant digits, as PostgreSQL turns a double into numeric.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    ExactOperand x;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            x.mantissa = x.mantissa * 10 + (*p - '0');
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    x.scale = 14 - exponent;
    if (negative)
        x.mantissa = -x.mantissa;
    return normalised(x);
}

ExactOperand exactOperand(const QString& text)
{
    const QString t = text.trimmed();
    ExactOperand x;
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            x.mantissa = checkedProduct(x.mantissa, 10) + (c.unicode() - '0');
            if (point)
                ++x.scale;
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits || i != t.size())
        throw std::invalid_argument("keine Dezimalzahl");
    if (negative)
        x.mantissa = -x.mantissa;
    return normalised(x);
}

qint64 roundRatio(ExactOperand a, ExactOperand m, ExactOperand d, int places, bool halfEven)
{
    if (d.mantissa == 0)
        throw std::domain_error("division by zero");
    // a·m/d·10^places = am·mm·10^e / dm with e = ds + places - as - ms.
    __int128 n = checkedProduct(a.mantissa, m.mantissa);
    __int128 den = d.mantissa;
    const int e = d.scale + places - a.scale - m.scale;
    if (n == 0)
        return 0;
    if (e >= 0)
        n = checkedProduct(n, powerOfTen(e));
    else
        den = checkedProduct(den, powerOfTen(-e));
    if (den < 0) {
        den = -den;
        n = -n;
    }
    __int128 q = n / den;
    const __int128 rest = n < 0 ? -(n % den) : n % den;
    const __int128 toNext = den - rest;
    if (rest > toNext || (rest == toNext && (!halfEven || q % 2 != 0)))
        q += n < 0 ? -1 : 1;
    if (q > kLargestResult || q < -kLargestResult)
        throw std::range_error(kOutOfRange);
    return qint64(q);
}

namespace {

ExactOperand operandOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return exactOperand(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return exactOperand(sqlite3_value_double(v));
    default:
        return exactOperand(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                              sqlite3_value_bytes(v)));
    }
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The usual call: a floating or whole amount times a whole factor, divisor 1
// (an amount re-rounded to its places, an amount in ten-thousandths). The
// exact operand of a double is its decimal of fifteen significant digits,
// at most 5e-15 of the value away from it; the floating product adds at most
// 1.2e-16. Unless the product lies within 1e-14 of itself from a half of the
// last place, it rounds to the same whole number as the exact product, in
// either mode. Otherwise (and for large values, whole operands that
// overflow, other divisors) the exact computation decides. False when it has
// to.
bool roundRatioFast(sqlite3_value* a, qint64 m, int places, qint64& out)
{
    qint64 factor = 0;
    if (__builtin_mul_overflow(m, qint64(kPowersOfTen[places]), &factor) || factor > (qint64(1) << 53)
        || factor < -(qint64(1) << 53))
        return false;
    switch (sqlite3_value_type(a)) {
    case SQLITE_INTEGER: {
        qint64 q = 0;
        if (__builtin_mul_overflow(sqlite3_value_int64(a), factor, &q) || q > kLargestResult || q < -kLargestResult)
            return false;   // the exact computation reports the range
        out = q;
        return true;
    }
    case SQLITE_FLOAT: {
        const double s = sqlite3_value_double(a) * double(factor);
        if (!(std::fabs(s) < 1e13))
            return false;
        const double frac = std::fabs(s - std::trunc(s));
        if (!(std::fabs(frac - 0.5) > std::fabs(s) * 1e-14 + 1e-300))
            return false;
        out = qint64(std::llround(s));
        return true;
    }
    default: return false;
    }
}

void setResult(sqlite3_context* ctx, qint64 q, int places)
{
    if (places == 0)
        sqlite3_result_int64(ctx, q);
    else
        sqlite3_result_double(ctx, double(q) / kPowersOfTen[places]);   // the nearest double of the decimal
}

void setError(sqlite3_context* ctx, const std::exception& e)
{
    if (dynamic_cast<const std::range_error*>(&e)) {
        sqlite3_result_error(ctx, kOutOfRange, -1);
        sqlite3_result_error_code(ctx, SQLITE_RANGE);
    } else {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void roundRatioFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    for (int i = 0; i < 5; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const int places = sqlite3_value_int(argv[3]);
    if (places < 0 || places > 8) {
        sqlite3_result_error(ctx, "_KH_ROUND_RATIO: 0 bis 8 Nachkommastellen", -1);
        return;
    }
    try {
        qint64 q = 0;
        const bool wholeFactor = sqlite3_value_type(argv[1]) == SQLITE_INTEGER && sqlite3_value_type(argv[2]) == SQLITE_INTEGER
                                 && sqlite3_value_int64(argv[2]) == 1;
        if (!wholeFactor || !roundRatioFast(argv[0], sqlite3_value_int64(argv[1]), places, q))
            q = roundRatio(operandOf(argv[0]), operandOf(argv[1]), operandOf(argv[2]), places, sqlite3_value_int(argv[4]) != 0);
        setResult(ctx, q, places);
    } catch (const std::exception& e) {
        setError(ctx, e);
    }
}

// The money sums (Dialect::sumMoney): a term is its amount in whole
// ten-thousandths, halves away from zero, as _KH_ROUND_RATIO(a, 10000, 1, 0,
// 0) gives it; the integers are added by SUM; the total is that sum in
// units, _KH_ROUND_RATIO(s, 1, 10000, 4, 0), and the average the sum over
// the count, _KH_ROUND_RATIO(s, 1, 10000 * n, 4, 0).
void moneyTermFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        qint64 q = 0;
        if (!roundRatioFast(argv[0], 10000, 0, q))
            q = roundRatio(operandOf(argv[0]), exactOperand(qint64(10000)), exactOperand(qint64(1)), 0, false);
        sqlite3_result_int64(ctx, q);
    } catch (const std::exception& e) {
        setError(ctx, e);
    }
}

void moneyTotalFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    try {
        const ExactOperand count = argc == 2 ? operandOf(argv[1]) : exactOperand(qint64(1));
        const ExactOperand divisor{count.mantissa * 10000, count.scale};
        setResult(ctx, roundRatio(operandOf(argv[0]), exactOperand(qint64(1)), divisor, 4, false), 4);
    } catch (const std::exception& e) {
        setError(ctx, e);
    }
}

} // namespace

void registerRoundRatio(sqlite3* db)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, kRoundRatioFunction, 5, flags, nullptr, &roundRatioFn, nullptr, nullptr);
    sqlite3_create_function(db, kMoneyTermFunction, 1, flags, nullptr, &moneyTermFn, nullptr, nullptr);
    sqlite3_create_function(db, kMoneyTotalFunction, 1, flags, nullptr, &moneyTotalFn, nullptr, nullptr);
    sqlite3_create_function(db, kMoneyAverageFunction, 2, flags, nullptr, &moneyTotalFn, nullptr, nullptr);
}

QString pgCreateRoundRatio()
{
    // _kh_round_ratio is an SQL function that the planner inlines and folds
    // with the usual constant arguments: halves away from zero with divisor 1
    // or 10000 is one built-in cast to numeric(18, places), which rounds that
    // way and fails with 22003 beyond eighteen digits in units of the last
    // place (the money range at four places); a factor of 1 (an amount
    // re-rounded, as the open-item views do per value and row) is not
    // multiplied: a * 1 is a with its scale. Halves to even of an amount
    // re-rounded is that cast too wherever the amount has no more decimals
    // than the result (a numeric(19,4) column at four places: nothing to
    // round, so the mode does not matter). Everything else (halves to even
    // that need rounding, other divisors) is one call of
    // _kh_round_ratio_exact, where div() truncates exactly and the rest
    // decides the last place. That call is declared cheap: an expression
    // with it stays cheap enough for an enclosing call to be inlined too (a
    // money sum over such a column).
    //
    // The parts of a money sum (RoundRatio.h) are inlined the same way: a
    // term is the cast to numeric(18,4), the total the same cast of the sum
    // (exact already: it only checks the range), the average the sum in
    // ten-thousandths divided by the count with div() (exact truncation), the
    // rest deciding the last place (any other input: the exact computation).
    //
    // Databases of older releases have other bodies or lack the parts of
    // the sum; the marker in the bodies tells the current ones. The
    // replacement runs under a transaction advisory lock, so two programs
    // connecting at once do not replace the functions at the same moment;
    // the second sees the new bodies and leaves them. A login that does not
    // own _kh_round_ratio keeps its old body, which gives the same results;
    // one that can create neither the parts of the sum nor finds them fails.
    const QString marker = QLatin1String(kPgRoundRatioVersion);
    const auto current = [&](const char* signature) {
        return QStringLiteral("EXISTS (SELECT 1 FROM pg_proc WHERE oid = to_regprocedure('%1') AND position('%2' IN prosrc) > 0)")
            .arg(QLatin1String(signature), marker);
    };
    const QString rr = current("_kh_round_ratio(numeric,numeric,numeric,integer,integer)");
    const QString parts = QStringLiteral("(%1 AND %2 AND %3)")
                              .arg(current("_kh_money_term(numeric)"), current("_kh_money_total(numeric)"),
                                   current("_kh_money_avg(numeric,numeric)"));
    // typmod of numeric(18, places): (18 << 16) + places + 4
    return QStringLiteral(
               " IF NOT (%1 AND %2) THEN"
               "  PERFORM pg_advisory_xact_lock(%3, 1);"
               "  IF NOT %1 THEN"
               "   BEGIN"
               "   CREATE OR REPLACE FUNCTION _kh_round_ratio_exact(a numeric, m numeric, d numeric, places integer, half_even integer)"
               "   RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE COST 0.01 AS $f$"
               "   DECLARE n numeric := a * m; q numeric; r numeric;"
               "   BEGIN"
               "     IF d = 1 AND scale(n) <= places AND places BETWEEN 0 AND 8 THEN"   // exact already: nothing to round
               "       RETURN pg_catalog.\"numeric\"(n, 1179652 + places);"
               "     END IF;"
               "     n := n * power(10::numeric, places);"
               "     q := div(n, d);"
               "     r := abs(n - q * d);"
               "     IF r > abs(d) - r OR (r = abs(d) - r AND (half_even = 0 OR mod(q, 2) <> 0)) THEN"
               "       q := q + sign(n) * sign(d);"
               "     END IF;"
               "     IF abs(q) > 999999999999999999 THEN"
               "       RAISE EXCEPTION 'Betrag außerhalb des Wertebereichs' USING ERRCODE = '22003';"
               "     END IF;"
               "     RETURN round(q / power(10::numeric, places), places);"
               "   END $f$;"
               "   CREATE OR REPLACE FUNCTION _kh_round_ratio(a numeric, m numeric, d numeric, places integer, half_even integer)"
               "   RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$"
               "   SELECT /* %4 */ CASE"
               "     WHEN half_even = 0 AND d = 1 AND m = 1 AND places BETWEEN 0 AND 8"
               "       THEN pg_catalog.\"numeric\"(a, 1179652 + places)"
               "     WHEN half_even = 0 AND d = 1 AND places BETWEEN 0 AND 8"
               "       THEN pg_catalog.\"numeric\"(a * m, 1179652 + places)"
               "     WHEN half_even = 0 AND d = 10000 AND places BETWEEN 0 AND 8"
               "       THEN pg_catalog.\"numeric\"(a * m * 0.0001, 1179652 + places)"
               "     WHEN half_even <> 0 AND d = 1 AND m = 1 AND places BETWEEN 0 AND 8 AND scale(a) <= places"
               "       THEN pg_catalog.\"numeric\"(a, 1179652 + places)"
               "     ELSE _kh_round_ratio_exact(a, m, d, places, half_even)"
               "   END $f$;"
               "   EXCEPTION WHEN insufficient_privilege THEN"
               "     IF to_regprocedure('_kh_round_ratio(numeric,numeric,numeric,integer,integer)') IS NULL THEN RAISE; END IF;"
               "   END;"
               "  END IF;"
               "  IF NOT %2 THEN"
               "   BEGIN"
               "   CREATE OR REPLACE FUNCTION _kh_money_term(a numeric)"
               "   RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$"
               "   SELECT /* %4 */ pg_catalog.\"numeric\"(a, 1179656) $f$;"
               "   CREATE OR REPLACE FUNCTION _kh_money_total(s numeric)"
               "   RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$"
               "   SELECT /* %4 */ pg_catalog.\"numeric\"(s, 1179656) $f$;"
               "   CREATE OR REPLACE FUNCTION _kh_money_avg(s numeric, n numeric)"
               "   RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$"
               "   SELECT /* %4 */ CASE WHEN n > 0 AND scale(s) <= 4"   // a sum of terms: whole ten-thousandths
               "     THEN pg_catalog.\"numeric\"((div(s * 10000, n) + CASE WHEN 2 * abs(mod(s * 10000, n)) >= n THEN sign(s) ELSE 0 END)"
               "                                 * 0.0001, 1179656)"
               "     ELSE _kh_round_ratio(s, 1, n, 4, 0) END $f$;"
               "   EXCEPTION WHEN insufficient_privilege THEN"
               "     IF to_regprocedure('_kh_money_term(numeric)') IS NULL OR to_regprocedure('_kh_money_total(numeric)') IS NULL"
               "        OR to_regprocedure('_kh_money_avg(numeric,numeric)') IS NULL THEN RAISE; END IF;"
               "   END;"
               "  END IF;"
               " END IF;")
        .arg(rr, parts)
        .arg(kPgRoundRatioLock)
        .arg(marker);
}

} // namespace kh::db
