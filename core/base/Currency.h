#pragma once
// Money as the system stores and computes it: a signed 64-bit count of
// ten-thousandths. Sums and differences are exact and throw std::range_error
// where the count would overflow. Multiplying with quantities, rates and
// factors is exact as well and rounds once, to the places and in the way the
// caller names (see Money.h for the arithmetic behind it).

#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <stdexcept>

namespace kh {

// How a computed amount comes down to the decimals it keeps.
enum class Rounding {
    HalfAway,   // halves away from zero (commercial rounding)
    HalfEven,   // exact halves to the even neighbour
    Never,      // the result must fit exactly: a remainder throws RoundingLoss
};

// A result under Rounding::Never that would have lost decimals.
class RoundingLoss : public std::domain_error
{
public:
    RoundingLoss();
};

class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;
    // The largest amount a money column holds on every engine: fourteen
    // whole digits and four decimals (99,999,999,999,999.9999; SQLite keeps
    // whole amounts exact to the limit and four decimals up to fifteen
    // significant digits). What lies beyond is refused when written and
    // reported when read, never stored or shown as another amount.
    static constexpr std::int64_t MaxStoredRaw = 999'999'999'999'999'999;
    constexpr bool fitsStorage() const { return m_raw <= MaxStoredRaw && m_raw >= -MaxStoredRaw; }

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromInt(std::int64_t units) { return fromRaw(checkedMul(units, Scale)); }
    // Nearest ten-thousandth, halves away from zero; std::range_error for a
    // value no amount can hold (not finite, or beyond the 64-bit count).
    static Currency fromDouble(double value);
    // Accepts "1234.5", "1234,5", "1.234,56", "-0,01", " 12 "; nullopt when the text is no number.
    // For stored and machine texts; what a user types goes through parseGerman.
    static std::optional<Currency> parse(const QString& text);
    // A computed plain number (taken at its decimal value) as an amount of places (0..4) decimals.
    static Currency fromNumber(double value, Rounding rounding, int places);
    // A number typed by a user, see germanNumberText.
    static std::optional<Currency> parseGerman(const QString& typed);
    // NULL and unconvertible values give 0; numbers and numeric texts convert exactly.
    static Currency fromVariant(const QVariant& value);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // Plain text with a dot and all four decimals trimmed of nothing: "12.3400".
    QString toPlainString() const;
    // German display: "1.234,56" with the given number of decimals (rounded halves away from zero).
    QString toGermanString(int decimals = 2, bool thousands = true) const;

    // Rounded to n decimals (0..4), halves away from zero.
    Currency rounded(int decimals) const;
    // Rounded to n decimals (0..4), exact halves to the even neighbour.
    Currency roundedHalfEven(int decimals) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr Currency operator-() const { return fromRaw(checkedSub(0, m_raw)); }
    constexpr Currency operator+(Currency o) const { return fromRaw(checkedAdd(m_raw, o.m_raw)); }
    constexpr Currency operator-(Currency o) const { return fromRaw(checkedSub(m_raw, o.m_raw)); }
    constexpr Currency& operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr Currency operator*(std::int64_t n) const { return fromRaw(checkedMul(m_raw, n)); }
    // A product with a plain number must say how it rounds (times, percent):
    // without this, "amount * 0.5" would silently multiply by 0.
    template <typename T>
        requires std::is_floating_point_v<T>
    Currency operator*(T) const = delete;

    // The amount times a quantity, rate or factor, rounded once to places (0..4).
    Currency times(double factor, Rounding rounding, int places) const;
    Currency times(Currency factor, Rounding rounding, int places) const;
    // rate percent of the amount (amount × rate / 100), rounded once to places (0..4).
    Currency percent(double rate, Rounding rounding, int places) const;
    // The amount divided, rounded once to places (0..4); division by zero throws std::domain_error.
    Currency dividedBy(double divisor, Rounding rounding, int places) const;
    Currency dividedBy(Currency divisor, Rounding rounding, int places) const;

    constexpr auto operator<=>(const Currency&) const = default;

private:
    [[noreturn]] static void overflow() { throw std::range_error("Betrag außerhalb des Wertebereichs"); }
    static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr std::int64_t checkedMul(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            overflow();
        return r;
    }

    std::int64_t m_raw = 0;
};

// The reader of every number and amount a user types: German notation with
// thousands dots and a decimal comma ("1.234,56", "100.000" = 100000,
// "-0,5"). A single dot that cannot group thousands is the decimal key of the
// number pad ("1000.6", "0.125"). Gives the number in plain notation
// ("-1234.56"); nullopt for anything else: empty text, words, blanks or
// exponents inside, misplaced dots ("1.2.3", "12.34,5").
std::optional<QString> germanNumberText(const QString& typed);

} // namespace kh

Q_DECLARE_METATYPE(kh::Currency)
