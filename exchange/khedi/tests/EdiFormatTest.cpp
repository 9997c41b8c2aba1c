// The number routines, GS1 keys, list-number check and output names.
#include "exchange/khedi/edi/EdiFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kh::khedi {
namespace {

// Each value is first brought to fifteen significant digits, then rounded half away from zero to
// the format's decimals. So 2.675, stored slightly below the half, becomes 2.67500000000000 and
// then 2,68.
TEST(EdiFormat, PrintfFormatsRoundTheDecimalValueHalfAwayFromZero)
{
    struct Case { const char* format; double value; const char* text; };
    // In the long rows the first step decides: 4503599627370497 has sixteen digits, its last 7
    // rounds the fifteenth place up and a zero fills the place, giving 4503599627370500.
    const Case cases[] = {
        {"%10.2f", 2.675, "      2,68"},      // the binary 2.67499999... must not give 2,67
        {"%10.2f", -2.675, "     -2,68"},
        {"%10.2f", 1.005, "      1,01"},
        {"%-17.2f", 7, "7,00             "},
        {"%4.0f", 10, "  10"},
        {"%4.0f", 0.5, "   1"},
        {"%-9.5f", 12.5, "12,50000 "},
        {"%10.2f", -0.004, "      0,00"},     // no "-0,00"
        {"%4.2f", 19, "19,00"},               // wider than the width: nothing cut
        {"%10.3f", 99999999.9995, "100000000,000"},
        // fifteen significant digits first: an exact half there goes away from zero,
        {"%4.2f", 1234567890123.125, "1234567890123,13"},
        // a carry through every digit, a sixteenth digit, a binary sum
        {"%4.1f", 99999999999999.95, "100000000000000,0"},
        {"%1.0f", 4503599627370497.0, "4503599627370500"},
        {"%4.2f", 0.1 + 0.2, "0,30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.text)) << c.format << " " << c.value;
    // Raw currency counts ten-thousandths: 26750 is 2.6750, an exact half, and goes to 2,68, while
    // -26749 stays at -2,67.
    EXPECT_EQ(formatFixed(QStringLiteral("%10.2f"), Currency::fromRaw(26750)), QStringLiteral("      2,68"));
    EXPECT_EQ(formatFixed(QStringLiteral("%10.2f"), Currency::fromRaw(-26749)), QStringLiteral("     -2,67"));
    // Formats other than the fixed f kind are refused by an exception, not passed on.
    EXPECT_THROW(formatFixed(QStringLiteral("%d"), 1.0), std::invalid_argument);
}

TEST(EdiFormat, NullLinksAndZahlPunkt)
{
    // Text longer than the width loses characters on the left, so a number too big for its field
    // comes out shortened and without an error.
    EXPECT_EQ(NullLinks(QStringLiteral("123456"), 5), QStringLiteral("23456"));
    // The zeros go in front of the whole text, sign included; the minus is not moved to the front.
    EXPECT_EQ(NullLinks(QStringLiteral("-5,00"), 10), QStringLiteral("00000-5,00"));
    EXPECT_EQ(NullLinks(QStringLiteral("  7 "), 3), QStringLiteral("007"));
    // Format, trim, comma to point, then pad: 12.5 gives 12.500, six characters, and seven zeros
    // fill it up to thirteen.
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-10.3f"), 13, 12.5), QStringLiteral("000000012.500"));
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-4.2f"), 5, 7.0), QStringLiteral("07.00"));
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-4.2f"), 5, 10.7), QStringLiteral("10.70"));
    EXPECT_EQ(ZahlText(QStringLiteral("%-8.4f"), -2.0), QStringLiteral("-2,0000"));
    EXPECT_EQ(DatumKurz(QDate(2026, 1, 9)), QStringLiteral("090126"));
    // A null date gives empty text, not zeros.
    EXPECT_EQ(DatumKurz(QDate()), QString());
}

// Formats read while compiling are read as at run time.
TEST(EdiFormat, ConstantFormatsReadAsTheirText)
{
    struct Case { NumberFormat constant; const char* text; };
    const Case cases[] = {
        {fixedFormat("%-10.3f"), "%-10.3f"}, {fixedFormat("%4.2f"), "%4.2f"}, {fixedFormat("%-9.5f"), "%-9.5f"},
        {fixedFormat("%4.0f"), "%4.0f"}, {fixedFormat("%f"), "%f"}, {fixedFormat("%-f"), "%-f"}, {fixedFormat("%.2f"), "%.2f"},
    };
    for (const Case& c : cases) {
        // Compares the parsed fields instead of formatted output, so a difference in a default, as
        // for a format without width or precision, shows up directly.
        const NumberFormat read = numberFormat(QString::fromLatin1(c.text));
        EXPECT_EQ(c.constant.left, read.left) << c.text;
        EXPECT_EQ(c.constant.width, read.width) << c.text;
        EXPECT_EQ(c.constant.precision, read.precision) << c.text;
    }
}

// The writers' straight path: unpadded digits at the target, or nothing for
// the values left to the slow path.
TEST(EdiFormat, BareNumbersWrittenStraight)
{
    // Turns a null result into the text <slow>, so one table can hold both written and refused
    // values. The digits carry no terminator; the returned end pointer gives the length.
    const auto bare = [](const char* format, auto value, char point) -> std::string {
        char out[kBareNumberRoom];
        const char* end = bareNumberAt(numberFormat(QString::fromLatin1(format)), value, point, out);
        return end ? std::string(out, size_t(end - out)) : std::string("<slow>");
    };
    struct Case { const char* format; double value; char point; const char* text; };
    // A refusal is a correct answer here: it only sends the value to the full routine. Doubles on
    // or next to a half are refused, since the fast arithmetic could pick the wrong side.
    const Case cases[] = {
        {"%-10.3f", 12.5, '.', "12.500"},
        {"%-9.5f", 40, ',', "40,00000"},
        {"%-4.2f", -0.004, ',', "0,00"},                 // no "-0,00"
        {"%-4.2f", -7, ',', "-7,00"},
        {"%4.0f", 0.75, ',', "1"},
        {"%4.0f", 0.5, ',', "<slow>"},                   // an exact half
        {"%-11.2f", 0.1 + 0.2, ',', "0,30"},
        {"%-8.4f", 123456789.0123, ',', "123456789,0123"},   // odd and even digit counts
        {"%-8.9f", 0.000000001, ',', "0,000000001"},
        {"%-4.2f", 0, ',', "0,00"},
        {"%-4.2f", 2.675, ',', "<slow>"},                // halfway at two decimals
        {"%-4.2f", 1e20, ',', "<slow>"},
        {"%-4.10f", 1.5, ',', "<slow>"},
        // around eight digits, where the digits are written from one word
        {"%-4.2f", 0.07, ',', "0,07"},
        {"%-9.5f", -0.00001, ',', "-0,00001"},
        {"%-9.7f", 9.9999999, ',', "9,9999999"},
        {"%-9.7f", 10, ',', "10,0000000"},
        {"%-4.2f", 999999.99, ',', "999999,99"},
        {"%-4.2f", 1000000, ',', "1000000,00"},
        {"%4.0f", 99999999, ',', "99999999"},
        {"%4.0f", 100000000, ',', "100000000"},
        {"%-4.1f", -1234567.8, '.', "-1234567.8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bare(c.format, c.value, c.point), c.text) << c.format << " " << c.value;
    // Currency is exact in decimal, so halves need no refusal: -2.6750 gives -2,68 and 0.5 gives
    // 1, where the double 0.5 above is left to the slow path.
    EXPECT_EQ(bare("%-11.2f", Currency::fromRaw(-26750), ','), "-2,68");
    // -0.0049 rounds to zero and must lose its sign.
    EXPECT_EQ(bare("%-11.2f", Currency::fromRaw(-49), ','), "0,00");
    EXPECT_EQ(bare("%-10.3f", Currency::fromRaw(99999999999995), '.'), "10000000000.000");
    EXPECT_EQ(bare("%-9.5f", Currency::fromRaw(12345678), ','), "1234,56780");
    EXPECT_EQ(bare("%-1.0f", Currency::fromRaw(5000), ','), "1");
}

// A reference written from the rule alone: the value's decimal digits (a
// double at fifteen significant digits, halves away from zero, from its exact
// binary expansion), rounded half away from zero to p decimals as a digit
// string.
std::string roundedDigits(bool negative, std::string digits, int scale, int p, char point)
{
    // Fewer decimals than wanted: zeros are added until scale equals p, which also skips the
    // rounding below. A negative scale works too, each zero then being a missing whole digit.
    for (; scale < p; ++scale)
        digits += '0';
    // Example: digits 2675 with scale 3 and p 2 cut one digit; it is a 5, so 267 becomes 268 and
    // the text 2,68.
    if (scale > p) {
        const size_t cut = size_t(scale - p);
        // Keeps at least one digit in front of the cut: 5 at scale 4 and p 0 becomes 00005, of
        // which 0 remains.
        if (digits.size() <= cut)
            digits.insert(0, cut + 1 - digits.size(), '0');
        // Only the first dropped digit matters for half away from zero. It must be read before the
        // resize removes it.
        const bool up = digits[digits.size() - cut] >= '5';
        digits.resize(digits.size() - cut);
        if (up) {
            size_t i = digits.size();
            // The carry turns trailing nines into zeros; if no other digit is left, 999 becomes
            // 000 and a 1 is put in front.
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0)
                digits.insert(0, 1, '1');
            else
                ++digits[i - 1];
        }
    }
    // Gives the whole part a digit: 7 with two decimals becomes 007 and later 0,07.
    if (digits.size() <= size_t(p))
        digits.insert(0, size_t(p) + 1 - digits.size(), '0');
    const size_t whole = digits.size() - size_t(p);
    size_t first = 0;
    // Drops leading zeros but keeps one in front of the point.
    while (first + 1 < whole && digits[first] == '0')
        ++first;
    // Judged after rounding, so that -0.004 at two decimals carries no minus.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += digits.substr(first, whole - first);
    if (p > 0)
        out += point + digits.substr(whole);
    return out;
}

std::string referenceText(double v, int p, char point)
{
    // Negative zero compares equal to 0 as well and gets the unsigned text.
    if (v == 0)
        return roundedDigits(false, "0", 0, p, point);
    char buf[64];
    // One digit before the point and thirty after it, far more than the fifteen kept. The sign is
    // left out here and comes back in the last call.
    std::snprintf(buf, sizeof buf, "%.30e", std::fabs(v));
    std::string digits;
    const char* e = std::strchr(buf, 'e');
    for (const char* c = buf; c != e; ++c)
        if (*c != '.')
            digits += *c;
    // Reads the signed exponent after the e, so e-03 gives -3.
    const int exponent = std::atoi(e + 1);
    // fifteen significant digits, halves away from zero
    std::string fifteen = roundedDigits(false, digits, int(digits.size()) - 1, 14, '.');
    // One digit, a point and fourteen decimals; without the point these are the fifteen
    // significant digits.
    fifteen.erase(fifteen.find('.'), 1);
    // The digits stand for fifteen / 10^scale: 2.675 has exponent 0 and scale 14. From exponent 15
    // on the scale is negative and roundedDigits fills up with zeros.
    int scale = 14 - exponent;
    if (fifteen.size() > 15) {   // 9.99...95 became 10.00...0
        // The carry made a sixteenth digit. Dropping the last zero and one from the scale leaves
        // the value unchanged.
        fifteen.pop_back();
        --scale;
    }
    return roundedDigits(v < 0, fifteen, scale, p, point);
}

std::string referenceText(Currency c, int p, char point)
{
    const std::int64_t raw = c.raw();
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart and a
    // signed negation would overflow.
    const unsigned long long mag = raw < 0 ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    return roundedDigits(raw < 0, std::to_string(mag), 4, p, point);
}

std::string shown(double v)
{
    char buf[40];
    // Seventeen significant digits name a double uniquely, so a failing value can be typed in
    // again from the message.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
std::string shown(Currency c) { return c.toPlainString().toStdString(); }

// Many random and edge values: the straight path (where it writes) and the
// full routine give the reference's text.
TEST(EdiFormat, NumbersEqualTheirDecimalRoundingOnRandomAndEdgeValues)
{
    // The fixed seed yields the same sequence each time, which makes a failure repeatable.
    std::mt19937_64 gen(42);
    // ASSERT leaves only this lambda, hence the HasFatalFailure checks in the loops that call it.
    const auto check = [](auto value, int p, char point) {
        const NumberFormat f{false, 0, p};
        const std::string want = referenceText(value, p, point);
        ASSERT_EQ(std::string(fixedNumber(f, value, true, point).view().data(), size_t(fixedNumber(f, value, true, point).size())),
                  want)
            << "full, " << p << " decimals, " << shown(value);
        char out[kBareNumberRoom];
        if (const char* end = bareNumberAt(f, value, point, out)) {
            ASSERT_EQ(std::string(out, size_t(end - out)), want) << "straight, " << p << " decimals, " << shown(value);
        }
        // NullLinks of the text, written in its place where it fits.
        for (const int n : {5, 13}) {
            // Room for the padding up to the larger width and for an unpadded number.
            char padded[13 + kBareNumberRoom];
            if (const char* end = zeroPaddedNumberAt(f, value, point, n, padded)) {
                ASSERT_EQ(std::string(padded, size_t(end - padded)),
                          NullLinks(QString::fromStdString(want), n).toStdString())
                    << "padded to " << n << ", " << p << " decimals, " << shown(value);
            } else {
                // Only two reasons for a refusal are accepted: the text is longer than n, where
                // NullLinks would cut it, or the straight path does not take the value at all.
                ASSERT_TRUE(int(want.size()) > n || !bareNumberAt(f, value, point, out))
                    << "padded to " << n << " refused, " << p << " decimals, " << shown(value);
            }
        }
    };
    std::vector<double> doubles = {0.5, 1.5, 2.5, 2.675, 1.005, 0.125, 0.045, 99.995, 999999999.995, 0.0049999999999,
                                   0.1 + 0.2, 1e-10, 5e-10, 4.9999999999e-10, 123456789012345.0, 999999999999999.0,
                                   99999999999999.95, 1234567890123.125, 7, 19, 10.7, 16, 40, 12.5};
    for (int i = 0; i < 8000; ++i) {
        // decimals as typed (k / 10^d), halves of the last place, and any double
        const double k = double(gen() % 100000000000ULL);
        const int d = int(gen() % 8);
        // Up to eleven digits with zero to seven decimals, the kind of amount a user enters.
        doubles.push_back(k / std::pow(10.0, d));
        // A whole number plus one half, divided by a power of ten, lands on or beside a rounding
        // boundary.
        doubles.push_back((std::floor(k / 1000) + 0.5) / std::pow(10.0, int(gen() % 5)));
        // 53 random bits scaled by up to 2^-69, so most of these have no short decimal form.
        doubles.push_back(std::ldexp(double(gen() >> 11), -int(gen() % 70)));
    }
    // Both signs and zero to nine decimals; ten decimals are refused by the straight path, as the
    // table above shows.
    for (double v : doubles)
        for (int p = 0; p <= 9; ++p)
            for (const double s : {v, -v}) {
                check(s, p, p % 2 ? ',' : '.');
                if (HasFatalFailure())
                    return;
            }
    std::vector<std::int64_t> raws = {0, 1, -1, 49, 50, -50, 5000, -5000, 4999, 99999999999995, 999'999'999'999'999'999,
                                      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (int i = 0; i < 20000; ++i)
        raws.push_back(std::int64_t(gen() >> (gen() % 64)) * (gen() % 2 ? 1 : -1));
    for (std::int64_t raw : raws)
        for (int p = 0; p <= 9; ++p) {
            check(Currency::fromRaw(raw), p, ',');
            if (HasFatalFailure())
                return;
        }
}

// What the trimming shortcut leaves as it is, the library never trims.
// The inline rounding of the rate keys gives std::round's bits: halves away
// from zero, signed zeros, the edge of the whole doubles, NaN and infinities.
TEST(EdiFormat, RateKeysRoundAsTheLibrary)
{
    // 0.49999999999999994 catches rounding by adding 0.5 and cutting, since that sum is already
    // 1.0. 4503599627370495.5 is the last half a double can hold; from 2^52 on all are whole.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, 0.49999999999999994, -0.49999999999999994,
                                  0.3, -0.3, 7, 19, 10.7, 7.00005, 7.00004999, 16.00015, -7.00005,
                                  4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                                  1e300, -1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min()};
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        // Steps of 0.00005 between -50 and 50: the odd ones lie halfway between two rate keys.
        values.push_back(double(std::int64_t(gen() % 2000001) - 1000000) / 20000.0);   // many halves of 1e-4
        values.push_back(std::ldexp(double(gen() >> 11), -int(gen() % 80)) * (i % 2 ? -1 : 1));
    }
    // Compared as bits because == takes 0.0 and -0.0 for equal and a NaN for unequal to itself.
    const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
    for (const double v : values) {
        ASSERT_EQ(bits(roundHalfAway(v)), bits(std::round(v))) << shown(v);
        // A rate key has four decimals: 7.00004999 becomes 70000.4999, then 70000, then 7.
        ASSERT_EQ(bits(rateKey(v)), bits(std::round(v * 10000.0) / 10000.0)) << shown(v);
    }
}

// Checked in one direction only. A non-space that untrimmable does not recognise merely costs the
// full trim, but a space taken for untrimmable would stay in the text.
TEST(EdiFormat, UntrimmableCharactersAreNoSpaces)
{
    // The counter is wider than char16_t, which would wrap at 0xFFFF and loop without end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (untrimmable(char16_t(c))) {
            ASSERT_FALSE(QChar(char16_t(c)).isSpace()) << int(c);
        }
    }
    // Includes the no-break space and the em space, which Qt trims too, and the null string.
    for (const QString& t : {QStringLiteral(" Äpfel "), QStringLiteral("Äpfel"), QStringLiteral("\u00A0Öl\u00A0"),
                             QStringLiteral("ß\t"), QStringLiteral("\u2003x"), QString()})
        EXPECT_EQ(trimmedText(t), QStringView(t).trimmed()) << t.toStdString();
}

// The in-place capitals are QString::toUpper's for every character they take.
TEST(EdiFormat, Latin1CapitalsEqualTheLibrarys)
{
    // Counts the accepted characters, as a function refusing everything would pass the comparison
    // in the loop.
    int taken = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const char16_t unit = char16_t(c);
        char16_t out = 0;
        if (!latin1UpperAt(QStringView(&unit, 1), &out))
            continue;
        ++taken;
        ASSERT_EQ(QString(QChar(out)), QString(QChar(unit)).toUpper()) << int(c);
    }
    // all of ASCII and Latin-1 but the three whose capitals lie elsewhere
    EXPECT_EQ(taken, 256 - 3);
    char16_t out[16];
    const QString text = QStringLiteral("Äpfel größer");
    // One refused character refuses the whole text; the caller then has to take the library's way.
    EXPECT_FALSE(latin1UpperAt(text, out));   // ß becomes "SS"
    ASSERT_TRUE(latin1UpperAt(QStringLiteral("Äpfel élan"), out));
    EXPECT_EQ(QStringView(out, 10), QStringLiteral("ÄPFEL ÉLAN"));
}

TEST(EdiFormat, DatesWrittenStraightEqualTheLibrarysPatterns)
{
    const QStringList patterns = {QStringLiteral("yyyyMMdd"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("ddMMyy"),
                                  QStringLiteral("d.M.yy")};
    // Years below 1000 and above 9999 do not fill four digits as usual, and a negative year has a
    // sign; the result must still be the library's.
    QList<QDate> dates = {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-5, 3, 4)};
    for (QDate d(1899, 12, 25); d <= QDate(2101, 1, 5); d = d.addDays(13))
        dates << d;
    // The year, month and day are computed by 400-year eras: the leap days
    // and their absence at centuries, and dates all over the range.
    for (const int year : {1000, 1582, 1600, 1700, 1900, 2000, 2100, 2400, 9996})
        dates << QDate(year, 2, 28) << QDate(year, 2, 28).addDays(1) << QDate(year, 3, 1) << QDate(year, 12, 31);
    // 367 days move the date one or two days further into each following year, so months and days
    // change along with the years.
    for (QDate d(1000, 1, 1); d <= QDate(9999, 12, 31); d = d.addDays(367))
        dates << d;
    for (const QString& pattern : patterns)
        for (const QDate& d : dates)
            ASSERT_EQ(formatDate(d, pattern), d.toString(pattern)) << pattern.toStdString() << " " << d.toJulianDay();
    EXPECT_EQ(formatDate(QDate(), QStringLiteral("yyyyMMdd")), QString());
    EXPECT_EQ(formatDate(QDate(2024, 2, 29), QStringLiteral("dd.MM.yyyy")), QStringLiteral("29.02.2024"));
}

TEST(EdiFormat, Gs1CheckDigits)
{
    // Weights 1 and 3 in turn: 4 + 9 + 8 + 24 + 4 + 3 = 52, and 8 is missing to 60. The last digit
    // 9 is therefore wrong.
    EXPECT_TRUE(glnValid(QStringLiteral("4388410000008")));
    EXPECT_FALSE(glnValid(QStringLiteral("4388410000009")));
    EXPECT_FALSE(glnValid(QStringLiteral("96385074")));          // a GLN has 13 digits
    EXPECT_FALSE(glnValid(QStringLiteral("438841000000X")));
    // One key of each accepted length: 8, 13, 12 and 14 digits. The weights count from the right,
    // so the first digit's weight depends on the length.
    for (const char* ok : {"96385074", "4388410000008", "036000291452", "10614141000415"})
        EXPECT_TRUE(eanValid(QString::fromLatin1(ok))) << ok;
    // Two wrong check digits, a wrong length, empty text, and a blank within otherwise thirteen
    // characters.
    for (const char* bad : {"96385075", "4388410000009", "1234567", "", "4388 10000008"})
        EXPECT_FALSE(eanValid(QString::fromLatin1(bad))) << bad;
}

// Only the last number plus one is new, 1 up to the last number repeats, and zero or a gap is
// refused.
TEST(EdiFormat, ListNumberAgainstTheLastList)
{
    EXPECT_EQ(checkListNumber(8, 7), ListNumberCheck::NewList);
    EXPECT_EQ(checkListNumber(7, 7), ListNumberCheck::Repeat);
    EXPECT_EQ(checkListNumber(3, 7), ListNumberCheck::Repeat);
    EXPECT_EQ(checkListNumber(0, 7), ListNumberCheck::Invalid);
    EXPECT_EQ(checkListNumber(9, 7), ListNumberCheck::Invalid);
    EXPECT_EQ(checkListNumber(1, 0), ListNumberCheck::NewList);   // the first list of a new counter
}

TEST(EdiFormat, OutputFileName)
{
    struct Case { const char* name; const char* suffix; bool mitRL; int list; const char* file; };
    // The name is trimmed and loses its extension, the number is added with five digits, and an
    // empty suffix becomes TXT: RL with list 7 gives RL00007.TXT.
    const Case cases[] = {
        {"RL", "", true, 7, "RL00007.TXT"},
        {"RL", "edi", true, 12, "RL00012.edi"},
        {"INVOIC.dat", "", false, 0, "INVOIC.TXT"},
        {" INVOIC.dat ", " edi ", false, 0, "INVOIC.edi"},
        // the list number is kept when the name has an extension of its own
        {"INVOIC.dat", "", true, 3, "INVOIC00003.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputFileName(QString::fromLatin1(c.name), QString::fromLatin1(c.suffix), c.mitRL, c.list),
                  QString::fromLatin1(c.file))
            << c.name;
}

} // namespace
} // namespace kh::khedi
