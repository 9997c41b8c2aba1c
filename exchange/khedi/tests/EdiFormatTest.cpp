// The number routines, GS1 keys, list-number check and output names.
#include "exchange/khedi/edi/EdiFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace kh::khedi {
namespace {

TEST(EdiFormat, PrintfFormatsRoundTheDecimalValueHalfAwayFromZero)
{
    struct Case { const char* format; double value; const char* text; };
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
    EXPECT_EQ(formatFixed(QStringLiteral("%10.2f"), Currency::fromRaw(26750)), QStringLiteral("      2,68"));
    EXPECT_EQ(formatFixed(QStringLiteral("%10.2f"), Currency::fromRaw(-26749)), QStringLiteral("     -2,67"));
    EXPECT_THROW(formatFixed(QStringLiteral("%d"), 1.0), std::invalid_argument);
}

TEST(EdiFormat, NullLinksAndZahlPunkt)
{
    EXPECT_EQ(NullLinks(QStringLiteral("123456"), 5), QStringLiteral("23456"));
    EXPECT_EQ(NullLinks(QStringLiteral("-5,00"), 10), QStringLiteral("00000-5,00"));
    EXPECT_EQ(NullLinks(QStringLiteral("  7 "), 3), QStringLiteral("007"));
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-10.3f"), 13, 12.5), QStringLiteral("000000012.500"));
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-4.2f"), 5, 7.0), QStringLiteral("07.00"));
    EXPECT_EQ(ZahlPunkt(QStringLiteral("%-4.2f"), 5, 10.7), QStringLiteral("10.70"));
    EXPECT_EQ(ZahlText(QStringLiteral("%-8.4f"), -2.0), QStringLiteral("-2,0000"));
    EXPECT_EQ(DatumKurz(QDate(2026, 1, 9)), QStringLiteral("090126"));
    EXPECT_EQ(DatumKurz(QDate()), QString());
}

// The writers' straight path: unpadded digits at the target, or nothing for
// the values left to the slow path.
TEST(EdiFormat, BareNumbersWrittenStraight)
{
    const auto bare = [](const char* format, auto value, char point) -> std::string {
        char out[kBareNumberRoom];
        const char* end = bareNumberAt(numberFormat(QString::fromLatin1(format)), value, point, out);
        return end ? std::string(out, size_t(end - out)) : std::string("<slow>");
    };
    struct Case { const char* format; double value; char point; const char* text; };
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(bare(c.format, c.value, c.point), c.text) << c.format << " " << c.value;
    EXPECT_EQ(bare("%-11.2f", Currency::fromRaw(-26750), ','), "-2,68");
    EXPECT_EQ(bare("%-11.2f", Currency::fromRaw(-49), ','), "0,00");
    EXPECT_EQ(bare("%-10.3f", Currency::fromRaw(99999999999995), '.'), "10000000000.000");
    EXPECT_EQ(bare("%-9.5f", Currency::fromRaw(12345678), ','), "1234,56780");
    EXPECT_EQ(bare("%-1.0f", Currency::fromRaw(5000), ','), "1");
}

TEST(EdiFormat, DatesWrittenStraightEqualTheLibrarysPatterns)
{
    const QStringList patterns = {QStringLiteral("yyyyMMdd"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("ddMMyy"),
                                  QStringLiteral("d.M.yy")};
    QList<QDate> dates = {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-5, 3, 4)};
    for (QDate d(1899, 12, 25); d <= QDate(2101, 1, 5); d = d.addDays(13))
        dates << d;
    for (const QString& pattern : patterns)
        for (const QDate& d : dates)
            ASSERT_EQ(formatDate(d, pattern), d.toString(pattern)) << pattern.toStdString() << " " << d.toJulianDay();
    EXPECT_EQ(formatDate(QDate(), QStringLiteral("yyyyMMdd")), QString());
    EXPECT_EQ(formatDate(QDate(2024, 2, 29), QStringLiteral("dd.MM.yyyy")), QStringLiteral("29.02.2024"));
}

TEST(EdiFormat, Gs1CheckDigits)
{
    EXPECT_TRUE(glnValid(QStringLiteral("4388410000008")));
    EXPECT_FALSE(glnValid(QStringLiteral("4388410000009")));
    EXPECT_FALSE(glnValid(QStringLiteral("96385074")));          // a GLN has 13 digits
    EXPECT_FALSE(glnValid(QStringLiteral("438841000000X")));
    for (const char* ok : {"96385074", "4388410000008", "036000291452", "10614141000415"})
        EXPECT_TRUE(eanValid(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"96385075", "4388410000009", "1234567", "", "4388 10000008"})
        EXPECT_FALSE(eanValid(QString::fromLatin1(bad))) << bad;
}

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
