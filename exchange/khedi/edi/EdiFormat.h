#pragma once
// The number, date and check routines the EDI writers share. Numbers are
// written in the suite's fixed German notation (decimal comma); a printf-style
// "%w.df" rounds the decimal value half away from zero: a Currency exactly,
// a double taken at its fifteen significant digits (2.675 gives "2,68",
// never the binary 2.67499...).

#include "exchange/khedi/edi/EdiBuffer.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QLatin1StringView>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <QString>
#include <QStringView>

namespace kh::khedi {

// A character no trimming takes: visible ASCII or a Latin-1 character
// above the no-break space.
constexpr bool untrimmable(char16_t c)
{
    return (c > 0x20 && c < 0x7F) || (c > 0xA0 && c <= 0xFF);
}
// The text trimmed as QStringView::trimmed() does; a text that starts and
// ends with an untrimmable character is taken as it is, without the call.
inline QStringView trimmedText(QStringView text)
{
    if (text.isEmpty() || (untrimmable(text.front().unicode()) && untrimmable(text.back().unicode())))
        return text;
    return text.trimmed();
}
inline QLatin1StringView trimmedText(QLatin1StringView text)
{
    const auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
    if (text.isEmpty() || (visible(text.front().toLatin1()) && visible(text.back().toLatin1())))
        return text;
    return text.trimmed();
}

// QString::toUpper of a text written at out (as many units as the text) when
// every character is ASCII or Latin-1 with its capital there too; false
// (out unusable) for any other (ß, µ, ÿ and all beyond U+00FF), which
// toUpper then gives.
inline bool latin1UpperAt(QStringView text, char16_t* out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.utf16()[i];
        if (c < 0x80)
            out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            out[i] = char16_t(c - 0x20);
        else if (c < 0x100 && c != 0xB5 && c != 0xDF && c != 0xFF)
            out[i] = c;
        else
            return false;
    }
    return true;
}

// A short text kept in place (a longer one on the heap): the writers place
// many numbers into their records without making a string of each.
class ShortText
{
public:
    // Room for n characters, to be filled.
    QChar* resize(qsizetype n)
    {
        m_size = n;
        if (n <= Capacity)
            return m_chars;
        m_long = QString(n, Qt::Uninitialized);
        return m_long.data();
    }
    QStringView view() const { return m_size <= Capacity ? QStringView(m_chars, m_size) : QStringView(m_long); }
    operator QStringView() const { return view(); }
    QString toString() const { return m_size <= Capacity ? QString(m_chars, m_size) : m_long; }

private:
    static constexpr qsizetype Capacity = 40;
    QChar m_chars[Capacity];
    qsizetype m_size = 0;
    QString m_long;
};

// A number's text as ASCII bytes, kept in place (a longer one on the heap):
// what the writers put into their records.
class NumberText
{
public:
    NumberText() = default;
    NumberText(NumberText&&) = default;
    NumberText& operator=(NumberText&&) = default;
    // Room for n characters, to be filled (what was there is not kept).
    char* resize(qsizetype n)
    {
        m_size = n;
        if (n <= Capacity)
            return m_chars;
        m_long = std::make_unique<char[]>(size_t(n));
        return m_long.get();
    }
    qsizetype size() const { return m_size; }
    QLatin1StringView view() const { return QLatin1StringView(m_size <= Capacity ? m_chars : m_long.get(), m_size); }
    operator QLatin1StringView() const { return view(); }

private:
    static constexpr qsizetype Capacity = 48;
    char m_chars[Capacity];
    qsizetype m_size = 0;
    std::unique_ptr<char[]> m_long;
};

// std::round of x (halves away from zero, the sign of a zero kept), inline:
// the whole part by truncation and its exact remainder.
inline double roundHalfAway(double x)
{
    // From 2^52 on every double is whole (and NaN and infinities stay).
    if (!(std::fabs(x) < 4503599627370496.0))
        return x;
    const double whole = double(static_cast<std::int64_t>(x));
    const double rest = x - whole;   // exact
    if (rest >= 0.5)
        return whole + 1;
    if (rest <= -0.5)
        return whole - 1;
    return std::copysign(whole, x);
}
// A VAT rate as the rates are matched, at four decimals:
// std::round(rate * 10000) / 10000.
inline double rateKey(double rate)
{
    return roundHalfAway(rate * 10000.0) / 10000.0;
}

// A printf-style "%[-]w.df", read once.
struct NumberFormat
{
    bool left = false;
    int width = 0;
    int precision = 6;
};
// Throws std::invalid_argument for another format.
NumberFormat numberFormat(const QString& format);
// The same reading of a format known while compiling: a writer's formats
// are constants, so that their decimals fold into the code that writes them
// (bareNumberInlineAt); a malformed one does not compile.
consteval NumberFormat fixedFormat(std::string_view format)
{
    if (format.size() < 2 || format.front() != '%' || format.back() != 'f')
        throw "Ungültiges Zahlenformat";
    NumberFormat f;
    size_t i = 1;
    const size_t end = format.size() - 1;
    if (i < end && format[i] == '-') {
        f.left = true;
        ++i;
    }
    const auto number = [&](int& out) {
        const size_t from = i;
        int v = 0;
        while (i < end && format[i] >= '0' && format[i] <= '9')
            v = v * 10 + (format[i++] - '0');
        if (i != from)
            out = v;
        return i != from;
    };
    number(f.width);
    if (i < end && format[i] == '.') {
        ++i;
        if (!number(f.precision))
            throw "Ungültiges Zahlenformat";
    }
    if (i != end)
        throw "Ungültiges Zahlenformat";
    return f;
}
// formatFixed by a format read once; bare: unpadded (as trimmed); point:
// the decimal separator.
NumberText fixedNumber(const NumberFormat& format, Currency value, bool bare = false, char point = ',');
NumberText fixedNumber(const NumberFormat& format, double value, bool bare = false, char point = ',');
// NullLinks of a number's text.
NumberText nullLinksNumber(const NumberText& text, int n);
// The room bareNumberAt needs at its target.
constexpr qsizetype kBareNumberRoom = 40;   // at least 32
// fixedNumber(format, value, true, point) written straight at out (room for
// kBareNumberRoom bytes) for the common values: at most eight decimals
// (nine for a double) and a value that needs no slow rounding; the end of the
// bytes written, or nullptr (nothing written) for any other value, which
// fixedNumber then gives.
inline char* bareNumberAt(const NumberFormat& format, Currency value, char point, char* out);
inline char* bareNumberAt(const NumberFormat& format, double value, char point, char* out);
// NullLinks(bare text, n) of the number at out (room for n + kBareNumberRoom
// bytes): the text of bareNumberAt right-aligned after '0's in n
// characters. Its length is known before any byte is written, so the text
// is stored in its place and never read back; the end (out + n), or nullptr
// (nothing written) where bareNumberAt gives no text or the text is longer
// than n. Inlined where it is written (for a writer's constant format).
template<typename T> inline char* zeroPaddedNumberAt(const NumberFormat& format, T value, char point, int n, char* out);
// bareNumberAt inlined where it is written (for a writer's constant format).
template<typename T> inline char* bareNumberInlineAt(const NumberFormat& format, T value, char point, char* out);
// The decimal digits of a whole number (a leading "-" when negative) at out
// (room for 20 bytes); the end of the bytes written.
inline char* integerAt(qint64 value, char* out)
{
    return std::to_chars(out, out + 20, value).ptr;
}

// printf-style "%[-]w.df" ("%10.2f", "%-17.2f", "%4.0f") with a decimal comma.
QString formatFixed(const QString& format, Currency value);
QString formatFixed(const QString& format, double value);

// The text trimmed and left-padded with "0" to n characters; a longer text
// keeps its last n characters.
QString NullLinks(const QString& text, int n);
// The same texts in place.
ShortText formatFixedText(const QString& format, Currency value);
ShortText formatFixedText(const QString& format, double value);
ShortText NullLinksText(QStringView text, int n);
ShortText ZahlTextText(const QString& format, double value);
ShortText ZahlTextText(const QString& format, Currency value);
ShortText ZahlPunktText(const QString& format, int n, double value);
ShortText ZahlPunktText(const QString& format, int n, Currency value);
// The decimal digits of a whole number (a leading "-" when negative).
NumberText integerText(qint64 value);
// formatFixed, trimmed, "," replaced by ".", then NullLinks to n.
QString ZahlPunkt(const QString& format, int n, double value);
QString ZahlPunkt(const QString& format, int n, Currency value);
// formatFixed, trimmed (decimal comma).
QString ZahlText(const QString& format, double value);
QString ZahlText(const QString& format, Currency value);
// "ddmmyy"; an invalid date gives "".
QString DatumKurz(const QDate& date);
// formatDate's text for the patterns it writes straight, at out (room for
// 10 bytes); the end of the bytes written, or nullptr (nothing written) for
// an invalid date, a year outside 1000..9999 or another pattern.
char* dateAt(const QDate& date, QStringView format, char* out);
// The date by a QDate pattern; "yyyyMMdd", "dd.MM.yyyy" and "ddMMyy" of a
// year 1000..9999 written straight, every other one by QDate.
QString formatDate(const QDate& date, const QString& format);

// GS1 keys: the last digit is the mod-10 check digit over the others
// (weights 3 and 1 from the right). A GLN has 13 digits; an EAN 8, 12, 13 or 14.
bool gs1CheckDigitValid(const QString& digits);
bool glnValid(const QString& gln);
bool eanValid(const QString& ean);

// The new list number against the last one.
enum class ListNumberCheck { NewList, Repeat, Invalid };
ListNumberCheck checkListNumber(int newNumber, int lastNumber);

// The export file name: with mitRL the trimmed name followed by the list
// number in five digits, otherwise the trimmed name; either way the
// extension replaced by the suffix (".TXT" for an empty one).
QString outputFileName(const QString& name, const QString& suffix, bool mitRL, int listNumber);

// --- the straight path, inline for the writers --------------------------------

namespace detail {

// The two digits of each of 0..99.
inline constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

// The eight decimal digits of v (below 10^8) at out, leading zeros
// included: four pairs computed side by side, not one after the other.
inline void eightDigits(std::uint32_t v, char* out)
{
    const std::uint32_t high = v / 10000, low = v % 10000;
    std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
}

// The eight decimal digits of v (below 10^8) as the digit values 0..9 in
// the bytes of one word, the first digit in the lowest byte: the four pairs
// and then the eight digits split side by side in the word's lanes, each
// division by 100 and 10 a multiplication and shift that is exact for the
// lane's range (x * 10486 >> 20 is x / 100 below 10^4, x * 103 >> 10 is
// x / 10 below 100), the lanes far enough apart that none carries into the
// next. Nothing goes through memory, so no load waits on narrower stores.
inline std::uint64_t eightDigitValues(std::uint32_t v)
{
    const std::uint64_t halves = (v / 10000) | (std::uint64_t(v % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((pairs - 10 * tens) << 8);
}

// The unpadded text of `scaled` units of the last of `precision` decimals
// (at most nine), the same as fixedNumber's, written at out (at most 31
// bytes: sign, 20 digits, point, nine decimals; the room's bytes after the
// text may be overwritten).
// The digits of the common values, held in one word: at most eight, with
// at least one of them before the point.
struct ShortDigits
{
    std::uint64_t text = 0;   // the eight digits' ASCII, the first in the lowest byte
    int digits = 0;           // those written: after the leading zeros, at least precision + 1
};
inline bool shortDigits(unsigned long long scaled, int precision, ShortDigits& d)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (scaled >= 100000000ULL || precision > 7)
        return false;
    const std::uint64_t values = eightDigitValues(std::uint32_t(scaled));
    // The digits after the leading zeros (none for 0: all eight bytes zero).
    d.digits = std::max(8 - std::countr_zero(values) / 8, precision + 1);
    d.text = values | 0x3030303030303030ULL;
    return true;
}
// The length of their text (with the sign).
inline int shortDigitsLength(const ShortDigits& d, bool sign, int precision)
{
    return (sign ? 1 : 0) + d.digits + (precision > 0 ? 1 : 0);
}
// Their text at out: the whole part and the decimals each stored by one
// eight-byte store of the word shifted to them (room for 18 bytes).
inline char* shortDigitsAt(const ShortDigits& d, bool sign, int precision, char point, char* out)
{
    char* at = out;
    if (sign)
        *at++ = '-';
    const std::uint64_t lead = d.text >> (8 * (8 - d.digits));
    std::memcpy(at, &lead, 8);
    at += d.digits - precision;
    if (precision > 0) {
        *at++ = point;
        const std::uint64_t decimals = d.text >> (8 * (8 - precision));
        std::memcpy(at, &decimals, 8);
        at += precision;
    }
    return at;
}

inline char* bareScaledAt(bool negative, unsigned long long scaled, int precision, char point, char* out)
{
    // The common values: their digits stay in a register.
    if (ShortDigits d; shortDigits(scaled, precision, d))
        return shortDigitsAt(d, negative && scaled != 0, precision, point, out);
    static constexpr unsigned long long kPow10[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
        10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
        10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
        100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
    // The value's twenty digits with their leading zeros, ending at all + 24
    // (then room to read sixteen bytes from any digit).
    char all[40];
    if (scaled < kPow10[8]) {
        std::memset(all, '0', 16);
        eightDigits(std::uint32_t(scaled), all + 16);
    } else if (scaled < kPow10[16]) {
        std::memset(all, '0', 8);
        eightDigits(std::uint32_t(scaled / kPow10[8]), all + 8);
        eightDigits(std::uint32_t(scaled % kPow10[8]), all + 16);
    } else {
        const unsigned long long low = scaled % kPow10[16];
        char top[8];
        eightDigits(std::uint32_t(scaled / kPow10[16]), top);   // below 1845
        std::memset(all, '0', 4);
        std::memcpy(all + 4, top + 4, 4);
        eightDigits(std::uint32_t(low / kPow10[8]), all + 8);
        eightDigits(std::uint32_t(low % kPow10[8]), all + 16);
    }
    // The count of its digits from its bit width (log10 2 ~ 1233 / 4096),
    // at least one before the point.
    const int estimate = int((std::bit_width(scaled | 1) * 1233) >> 12);
    int digits = estimate + 1 - (scaled < kPow10[estimate] ? 1 : 0);
    digits = std::max(digits, precision + 1);
    char* at = out;
    if (negative && scaled != 0)
        *at++ = '-';
    // The whole part, then the point and the decimals: sixteen bytes
    // stored at a time (all has them; out has room for them), not a copy
    // of a counted length.
    const int whole = digits - precision;
    const char* from = all + 24 - digits;
    std::memcpy(at, from, 8);
    std::memcpy(at + 8, from + 8, 8);
    if (whole > 16)
        std::memcpy(at + 16, from + 16, 4);
    at += whole;
    if (precision > 0) {
        *at++ = point;
        std::memcpy(at, all + 24 - precision, 8);
        at[8] = all[23];
        at += precision;
    }
    return at;
}

// The magnitude of a Currency in units of the format's last decimal, when
// that needs no slow path: its four decimals held exactly, cut to fewer half
// away from zero, or widened.
inline bool currencyScaled(const NumberFormat& f, Currency value, bool& negative, unsigned long long& scaled)
{
    const std::int64_t raw = value.raw();
    negative = raw < 0;
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    // Each unit a constant, so that no division is done at run time.
    const auto cut = [mag](unsigned long long unit) { return mag / unit + (mag % unit >= unit / 2 ? 1 : 0); };
    switch (f.precision) {
    case 0: scaled = cut(10000); return true;
    case 1: scaled = cut(1000); return true;
    case 2: scaled = cut(100); return true;
    case 3: scaled = cut(10); return true;
    default: break;
    }
    static constexpr unsigned long long kPow10[] = {1, 10, 100, 1000, 10000};
    if (f.precision >= 4 && f.precision <= 8 && mag < 1000000000000000ULL) {
        scaled = mag * kPow10[f.precision - 4];
        return true;
    }
    return false;
}

// The value at fifteen significant digits rounded half away from zero to the
// format's decimals, when the value scaled by them lies clearly away from a
// half: the scaled double and the scaled fifteen-digit decimal lie less than
// 5.2e-15 of it apart (half a unit of the fifteenth digit and one rounding),
// so both round to the same whole number. False when too close to decide
// (2.675 at two decimals) or too large.
inline bool roundScaled(double magnitude, int precision, unsigned long long& rounded)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (precision < 0 || precision > 9)
        return false;
    const double s = magnitude * kPow10[precision];
    if (!(s < 1e15))
        return false;
    // The whole part by truncation (s >= 0, below 2^53: exact), no library call.
    const unsigned long long whole = static_cast<unsigned long long>(s);
    const double fraction = s - double(whole);   // exact
    if (std::fabs(fraction - 0.5) <= 6e-15 * s)
        return false;
    rounded = whole + (fraction > 0.5 ? 1 : 0);
    return true;
}

} // namespace detail

namespace detail {

// The sign and the magnitude in units of the format's last decimal that
// bareScaledAt writes, where the straight path takes the value.
inline bool scaledValue(const NumberFormat& format, Currency value, bool& negative, unsigned long long& scaled)
{
    return currencyScaled(format, value, negative, scaled);
}
inline bool scaledValue(const NumberFormat& format, double value, bool& negative, unsigned long long& scaled)
{
    if (!std::isfinite(value))
        return false;
    if (format.precision < 0 || format.precision > 9)
        return false;
    negative = value < 0;
    scaled = 0;
    if (value == 0) {
        negative = false;
        return true;
    }
    return roundScaled(std::fabs(value), format.precision, scaled);
}

// The length of the text bareScaledAt writes.
inline int bareScaledLength(bool negative, unsigned long long scaled, int precision)
{
    static constexpr unsigned long long kPow10[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
        10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
        10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
        100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
    const int estimate = int((std::bit_width(scaled | 1) * 1233) >> 12);
    const int digits = std::max(estimate + 1 - (scaled < kPow10[estimate] ? 1 : 0), precision + 1);
    return (negative && scaled != 0 ? 1 : 0) + digits + (precision > 0 ? 1 : 0);
}

} // namespace detail

inline char* bareNumberAt(const NumberFormat& format, Currency value, char point, char* out)
{
    bool negative = false;
    unsigned long long scaled = 0;
    if (!detail::scaledValue(format, value, negative, scaled))
        return nullptr;
    return detail::bareScaledAt(negative, scaled, format.precision, point, out);
}

inline char* bareNumberAt(const NumberFormat& format, double value, char point, char* out)
{
    bool negative = false;
    unsigned long long scaled = 0;
    if (!detail::scaledValue(format, value, negative, scaled))
        return nullptr;
    return detail::bareScaledAt(negative, scaled, format.precision, point, out);
}

// bareNumberAt inlined where it is written, for a constant format: the
// common values without a call, their decimals folded into the code.
template<typename T>
[[gnu::always_inline]] inline char* bareNumberInlineAt(const NumberFormat& format, T value, char point, char* out)
{
    bool negative = false;
    unsigned long long scaled = 0;
    if (!detail::scaledValue(format, value, negative, scaled))
        return nullptr;
    if (detail::ShortDigits d; detail::shortDigits(scaled, format.precision, d))
        return detail::shortDigitsAt(d, negative && scaled != 0, format.precision, point, out);
    return detail::bareScaledAt(negative, scaled, format.precision, point, out);
}

template<typename T>
[[gnu::always_inline]] inline char* zeroPaddedNumberAt(const NumberFormat& format, T value, char point, int n, char* out)
{
    bool negative = false;
    unsigned long long scaled = 0;
    if (!detail::scaledValue(format, value, negative, scaled))
        return nullptr;
    const bool sign = negative && scaled != 0;
    if (detail::ShortDigits d; detail::shortDigits(scaled, format.precision, d)) {
        const int length = detail::shortDigitsLength(d, sign, format.precision);
        if (length > n)
            return nullptr;
        fillBytes(out, '0', n - length);
        return detail::shortDigitsAt(d, sign, format.precision, point, out + (n - length));
    }
    const int length = detail::bareScaledLength(negative, scaled, format.precision);
    if (length > n)
        return nullptr;
    fillBytes(out, '0', n - length);
    return detail::bareScaledAt(negative, scaled, format.precision, point, out + (n - length));
}

} // namespace kh::khedi
