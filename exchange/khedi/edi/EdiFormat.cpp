#include "exchange/khedi/edi/EdiFormat.h"


#include <QByteArray>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kh::khedi {

namespace {

using FixedFormat = NumberFormat;
using detail::bareScaledAt;
using detail::currencyScaled;
using detail::roundScaled;

FixedFormat parseFormat(const QString& format)
{
    // "%[-][width][.precision]f"
    const auto bad = [&format] { return std::invalid_argument("Ungültiges Zahlenformat " + format.toStdString()); };
    if (format.size() < 2 || format.front() != QLatin1Char('%') || format.back() != QLatin1Char('f'))
        throw bad();
    FixedFormat f;
    qsizetype i = 1;
    const qsizetype end = format.size() - 1;
    if (i < end && format.at(i) == QLatin1Char('-')) {
        f.left = true;
        ++i;
    }
    const auto number = [&](int& out) {
        const qsizetype from = i;
        int v = 0;
        while (i < end && format.at(i).isDigit())
            v = v * 10 + (format.at(i++).unicode() - '0');
        if (i != from)
            out = v;
        return i != from;
    };
    number(f.width);
    if (i < end && format.at(i) == QLatin1Char('.')) {
        ++i;
        if (!number(f.precision))
            throw bad();
    }
    if (i != end)
        throw bad();
    return f;
}

// The decimal digits of a value under construction (no sign), on the stack
// for every value the writers meet.
using Digits = QVarLengthArray<char, 96>;

// digits (no sign) with `scale` digits after the point, rounded half away
// from zero to `precision` decimals and written with a decimal comma. The
// digits live in a window of one buffer with room for the zeros and the carry
// that may come before them and the zeros that may come after them.
NumberText roundDecimal(bool negative, const Digits& digits, int scale, const FixedFormat& f, char point = ',')
{
    const qsizetype left = std::max(scale, 0) + f.precision + 4;
    QVarLengthArray<char, 1024> buffer(left + digits.size() + std::max(-scale, 0) + f.precision + 4);
    char* b = buffer.data() + left;
    char* e = std::copy(digits.begin(), digits.end(), b);
    const auto prependZeros = [&b](qsizetype n) {
        b -= n;
        std::fill_n(b, n, '0');
    };
    if (scale < 0) {
        e = std::fill_n(e, -scale, '0');
        scale = 0;
    }
    if (scale > f.precision) {
        const int cut = scale - f.precision;
        if (e - b <= cut)
            prependZeros(cut + 1 - (e - b));
        const bool up = *(e - cut) >= '5';
        e -= cut;
        if (up) {
            char* i = e - 1;
            while (i >= b && *i == '9')
                *i-- = '0';
            if (i < b)
                *--b = '1';
            else
                ++*i;
        }
        scale = f.precision;
    }
    if (scale < f.precision) {
        e = std::fill_n(e, f.precision - scale, '0');
        scale = f.precision;
    }
    if (e - b <= scale)
        prependZeros(scale + 1 - (e - b));
    // Leading zeros of the whole part go, one stays.
    while (b < e - scale - 1 && *b == '0')
        ++b;
    const bool zero = std::all_of(b, e, [](char c) { return c == '0'; });
    // A value that rounds to zero carries no sign.
    const bool sign = negative && !zero;
    const qsizetype whole = (e - b) - scale;
    const qsizetype length = (sign ? 1 : 0) + whole + (scale > 0 ? 1 + scale : 0);
    const qsizetype padding = std::max<qsizetype>(0, f.width - length);
    NumberText text;
    char* out = text.resize(length + padding);
    if (!f.left)
        out = std::fill_n(out, padding, ' ');
    if (sign)
        *out++ = '-';
    out = std::copy(b, b + whole, out);
    if (scale > 0) {
        *out++ = point;
        out = std::copy(b + whole, e, out);
    }
    if (f.left)
        std::fill_n(out, padding, ' ');
    return text;
}

// The exponent of a "...e+XX" text.
int exponentOf(const char* e, const char* end)
{
    int value = 0;
    const bool negative = *e == '-';
    std::from_chars(e + (*e == '+' || *e == '-' ? 1 : 0), end, value);
    return negative ? -value : value;
}

// The mantissa digits and exponent of a scientific text "d.ddde±x".
int scientificDigits(const char* begin, const char* end, Digits& digits)
{
    const char* e = std::find(begin, end, 'e');
    for (const char* c = begin; c != e; ++c)
        if (*c != '.')
            digits.append(*c);
    return exponentOf(e + 1, end);
}

// Adds one unit in the fifteenth digit of a fifteen-digit mantissa; a carry
// out of the first digit makes it "1000…" one decade up.
void roundUpFifteen(Digits& digits, int& exponent)
{
    qsizetype i = 14;
    while (i >= 0 && digits[i] == '9') {
        digits[i] = '0';
        --i;
    }
    if (i < 0) {
        digits[0] = '1';
        ++exponent;
    } else {
        ++digits[i];
    }
}

// The decimal value of a positive finite double at fifteen significant
// digits (its digits and their scale); false when the value lies exactly
// halfway between two such decimals, which the slow path decides.
bool fifteenDigits(double x, Digits& digits, int& scale)
{
    char buf[64];
    // The shortest text that reads back as x: with at most fifteen digits it
    // is x at fifteen digits (every such decimal survives the way there and back).
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    int exponent = scientificDigits(buf, r.ptr, digits);
    if (digits.size() <= 15) {
        scale = int(digits.size()) - 1 - exponent;
        return true;
    }
    // Sixteen or seventeen: x and that text lie less than 0.111 of a unit of
    // the fifteenth digit apart (half a binary step at most), so digits 16
    // and 17 at least 0.12 away from the half decide the fifteenth for x too.
    int tail = (digits[15] - '0') * 10 + (digits.size() > 16 ? digits[16] - '0' : 0);
    if (tail <= 38 || tail >= 62) {
        digits.resize(15);
        if (tail >= 62)
            roundUpFifteen(digits, exponent);
        scale = 14 - exponent;
        return true;
    }
    // Otherwise seventeen correctly rounded digits: the last two decide the
    // fifteenth unless they are exactly "50".
    digits.clear();
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 16);
    exponent = scientificDigits(buf, r.ptr, digits);
    tail = (digits[15] - '0') * 10 + (digits[16] - '0');
    if (tail == 50)
        return false;
    digits.resize(15);
    if (tail > 50)
        roundUpFifteen(digits, exponent);
    scale = 14 - exponent;
    return true;
}

// The value by the format; unpadded (the text trimmed) when bare, with point
// as the decimal separator.
// A value already rounded: `scaled` units of the format's last decimal.
// The same text as roundDecimal of its digits, written straight.
NumberText scaledText(bool negative, unsigned long long scaled, const FixedFormat& f, char point)
{
    char digits[24];
    const qsizetype count = std::to_chars(digits, digits + sizeof digits, scaled).ptr - digits;
    const qsizetype p = f.precision;
    // At least one digit before the point.
    const qsizetype whole = std::max<qsizetype>(count - p, 1);
    const qsizetype zeros = whole + p - count;   // leading zeros before the digits
    char all[64];
    if (zeros + count > qsizetype(sizeof all))
        return roundDecimal(negative, Digits(digits, digits + count), int(p), f, point);
    const bool sign = negative && scaled != 0;
    const qsizetype length = (sign ? 1 : 0) + whole + (p > 0 ? 1 + p : 0);
    const qsizetype padding = std::max<qsizetype>(0, f.width - length);
    NumberText text;
    char* out = text.resize(length + padding);
    if (!f.left)
        out = std::fill_n(out, padding, ' ');
    if (sign)
        *out++ = '-';
    // The digits with their leading zeros, the point after the whole part.
    std::copy(digits, digits + count, std::fill_n(all, zeros, '0'));
    out = std::copy(all, all + whole, out);
    if (p > 0) {
        *out++ = point;
        out = std::copy(all + whole, all + whole + p, out);
    }
    if (f.left)
        std::fill_n(out, padding, ' ');
    return text;
}

NumberText formatCurrency(FixedFormat f, Currency value, bool bare, char point)
{
    if (bare)
        f.width = 0;
    bool negative = false;
    unsigned long long scaled = 0;
    if (currencyScaled(f, value, negative, scaled))
        return scaledText(negative, scaled, f, point);
    const std::int64_t raw = value.raw();
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    Digits digits(24);
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), mag);
    digits.resize(r.ptr - digits.data());
    return roundDecimal(negative, digits, 4, f, point);
}

NumberText formatDouble(FixedFormat f, double value, bool bare, char point)
{
    if (bare)
        f.width = 0;
    if (!std::isfinite(value))
        throw std::invalid_argument("Kein endlicher Zahlenwert");
    Digits digits;
    if (value == 0) {
        digits.append('0');
        return roundDecimal(false, digits, 0, f, point);
    }
    if (unsigned long long rounded = 0; roundScaled(std::fabs(value), f.precision, rounded))
        return scaledText(value < 0, rounded, f, point);
    int scale = 0;
    if (fifteenDigits(std::fabs(value), digits, scale))
        return roundDecimal(value < 0, digits, scale, f, point);
    // Fifteen significant digits by the library: d.dddddddddddddde±x
    const QByteArray e = QString::number(std::fabs(value), 'e', 14).toLatin1();
    digits.clear();
    const int exponent = scientificDigits(e.constData(), e.constData() + e.size(), digits);
    return roundDecimal(value < 0, digits, 14 - exponent, f, point);
}

// The ASCII text as a text.
ShortText wide(const NumberText& t)
{
    ShortText out;
    const QLatin1StringView v = t.view();
    std::copy(v.begin(), v.end(), out.resize(v.size()));
    return out;
}

} // namespace

NumberFormat numberFormat(const QString& format) { return parseFormat(format); }
NumberText fixedNumber(const NumberFormat& format, Currency value, bool bare, char point)
{
    return formatCurrency(format, value, bare, point);
}
NumberText fixedNumber(const NumberFormat& format, double value, bool bare, char point)
{
    return formatDouble(format, value, bare, point);
}


NumberText nullLinksNumber(const NumberText& text, int n)
{
    QLatin1StringView t = text.view().trimmed();
    NumberText out;
    if (t.size() >= n) {
        t = t.right(n);
        std::copy(t.begin(), t.end(), out.resize(t.size()));
        return out;
    }
    char* at = std::fill_n(out.resize(n), n - t.size(), '0');
    std::copy(t.begin(), t.end(), at);
    return out;
}

ShortText formatFixedText(const QString& format, Currency value) { return wide(formatCurrency(parseFormat(format), value, false, ',')); }
ShortText formatFixedText(const QString& format, double value) { return wide(formatDouble(parseFormat(format), value, false, ',')); }
QString formatFixed(const QString& format, Currency value) { return formatFixedText(format, value).toString(); }
QString formatFixed(const QString& format, double value) { return formatFixedText(format, value).toString(); }

ShortText NullLinksText(QStringView text, int n)
{
    const QStringView t = text.trimmed();
    ShortText out;
    if (t.size() >= n) {
        const QStringView r = t.right(n);
        std::copy(r.begin(), r.end(), out.resize(r.size()));
        return out;
    }
    QChar* at = std::fill_n(out.resize(n), n - t.size(), QLatin1Char('0'));
    std::copy(t.begin(), t.end(), at);
    return out;
}

NumberText integerText(qint64 value)
{
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    NumberText t;
    std::copy(digits, end, t.resize(end - digits));
    return t;
}

QString NullLinks(const QString& text, int n) { return NullLinksText(text, n).toString(); }

// The unpadded text with a decimal point is the trimmed one with "," replaced.
ShortText ZahlPunktText(const QString& format, int n, double value)
{
    return NullLinksText(wide(formatDouble(parseFormat(format), value, true, '.')), n);
}

ShortText ZahlPunktText(const QString& format, int n, Currency value)
{
    return NullLinksText(wide(formatCurrency(parseFormat(format), value, true, '.')), n);
}

QString ZahlPunkt(const QString& format, int n, double value) { return ZahlPunktText(format, n, value).toString(); }
QString ZahlPunkt(const QString& format, int n, Currency value) { return ZahlPunktText(format, n, value).toString(); }

ShortText ZahlTextText(const QString& format, double value) { return wide(formatDouble(parseFormat(format), value, true, ',')); }
QString ZahlText(const QString& format, double value) { return ZahlTextText(format, value).toString(); }

ShortText ZahlTextText(const QString& format, Currency value) { return wide(formatCurrency(parseFormat(format), value, true, ',')); }
QString ZahlText(const QString& format, Currency value) { return ZahlTextText(format, value).toString(); }

QString DatumKurz(const QDate& date)
{
    return date.isValid() ? formatDate(date, QStringLiteral("ddMMyy")) : QString();
}

namespace {

// The format is the pattern (compared inline: the dates of a list are many).
template<size_t N> bool isPattern(QStringView format, const char (&pattern)[N])
{
    return format.size() == qsizetype(N - 1)
           && std::equal(format.begin(), format.end(), pattern, pattern + N - 1,
                         [](QChar c, char p) { return c.unicode() == char16_t(p); });
}

} // namespace

char* dateAt(const QDate& date, QStringView format, char* out)
{
    if (!date.isValid())
        return nullptr;
    // Year, month and day of the Julian day in the proleptic Gregorian
    // calendar QDate keeps, by whole eras of 400 years (146097 days) from
    // 1 March of year 0, without the library's general calendar code.
    const qint64 days = date.toJulianDay() - 1721120;   // from 0000-03-01
    // Only the years 1000..9999 are written here: what lies clearly outside
    // (before year 900, after year 10100) is left at once, the rest is
    // counted in unsigned 32 bits.
    if (days < 900 * 365 || days > 10100 * 366)
        return nullptr;
    const std::uint32_t z = std::uint32_t(days);
    const std::uint32_t era = z / 146097;
    const std::uint32_t doe = z - era * 146097;                                   // day of the era
    const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;   // year of the era
    const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);            // from 1 March
    const std::uint32_t mp = (5 * doy + 2) / 153;                                 // month from March
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const int y = int(yoe + era * 400) + (m <= 2 ? 1 : 0);
    if (y < 1000 || y > 9999)
        return nullptr;
    const auto two = [](char* at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
        return at + 2;
    };
    const auto four = [&two](char* at, int v) { return two(two(at, v / 100), v % 100); };
    if (isPattern(format, "yyyyMMdd"))
        return two(two(four(out, y), m), d);
    if (isPattern(format, "dd.MM.yyyy")) {
        char* at = two(out, d);
        *at++ = '.';
        at = two(at, m);
        *at++ = '.';
        return four(at, y);
    }
    if (isPattern(format, "ddMMyy"))
        return two(two(two(out, d), m), y % 100);
    return nullptr;
}

QString formatDate(const QDate& date, const QString& format)
{
    char text[10];
    if (const char* end = dateAt(date, format, text))
        return QString::fromLatin1(text, end - text);
    return date.toString(format);
}

bool gs1CheckDigitValid(const QString& digits)
{
    if (digits.size() < 2)
        return false;
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // From the right, the check digit excluded: weights 3, 1, 3, ...
    const int last = int(digits.size()) - 1;
    for (int i = last - 1, w = 3; i >= 0; --i, w = 4 - w)
        sum += (digits.at(i).unicode() - '0') * w;
    return (10 - sum % 10) % 10 == digits.at(last).unicode() - '0';
}

bool glnValid(const QString& gln)
{
    return gln.size() == 13 && gs1CheckDigitValid(gln);
}

bool eanValid(const QString& ean)
{
    const auto n = ean.size();
    return (n == 8 || n == 12 || n == 13 || n == 14) && gs1CheckDigitValid(ean);
}

ListNumberCheck checkListNumber(int newNumber, int lastNumber)
{
    if (newNumber <= 0 || newNumber > lastNumber + 1)
        return ListNumberCheck::Invalid;
    return newNumber == lastNumber + 1 ? ListNumberCheck::NewList : ListNumberCheck::Repeat;
}

QString outputFileName(const QString& name, const QString& suffix, bool mitRL, int listNumber)
{
    const QString ext = suffix.trimmed().isEmpty() ? QStringLiteral(".TXT") : QLatin1Char('.') + suffix.trimmed();
    QString base = name.trimmed();
    // The extension is what follows the last dot of the file part; it goes
    // before the list number is added, so the number stays in the name.
    const int slash = int(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(base.lastIndexOf(QLatin1Char('.')));
    if (dot > slash)
        base.truncate(dot);
    if (mitRL)
        base += QString::number(listNumber).rightJustified(5, QLatin1Char('0'));
    return base + ext;
}

} // namespace kh::khedi
