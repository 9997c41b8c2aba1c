#include "core/db/RoundRatio.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kh::db {

namespace {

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
        const qint64 q = roundRatio(operandOf(argv[0]), operandOf(argv[1]), operandOf(argv[2]), places,
                                    sqlite3_value_int(argv[4]) != 0);
        if (places == 0)
            sqlite3_result_int64(ctx, q);
        else
            sqlite3_result_double(ctx, double(q) / std::pow(10.0, places));   // the nearest double of the decimal
    } catch (const std::range_error&) {
        sqlite3_result_error(ctx, kOutOfRange, -1);
        sqlite3_result_error_code(ctx, SQLITE_RANGE);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

void registerRoundRatio(sqlite3* db)
{
    sqlite3_create_function(db, kRoundRatioFunction, 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &roundRatioFn,
                            nullptr, nullptr);
}

QString pgCreateRoundRatio()
{
    // div() truncates exactly; the rest decides the last place.
    return QStringLiteral(
        " IF to_regprocedure('_kh_round_ratio(numeric,numeric,numeric,integer,integer)') IS NULL THEN"
        "   CREATE FUNCTION _kh_round_ratio(a numeric, m numeric, d numeric, places integer, half_even integer)"
        "   RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS $f$"
        "   DECLARE n numeric := a * m * power(10::numeric, places); q numeric; r numeric;"
        "   BEGIN"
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
        " END IF;");
}

} // namespace kh::db
