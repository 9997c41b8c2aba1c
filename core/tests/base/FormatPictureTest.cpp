#include "core/base/FormatPicture.h"

#include "core/base/Currency.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(FormatPicture, SectionsForNegativeAndZeroValues)
{
    const struct
    {
        const char* amount;
        const char* picture;
        const char* expected;
    } cases[] = {
        // the plain display of grids: whole numbers, the sign kept
        {"1234.56", "#0;0", "1235"},
        {"-1234.56", "#0;0", "-1235"},
        {"-0.4", "#0;0", "0"},
        {"0", "#0;0", "0"},
        {"1234.56", "#,##0.00", "1.234,56"},
        {"-1234.56", "#,##0.00", "-1.234,56"},
        // a negative section with its own sign writes it instead
        {"-1234.56", "#,##0.00;(#,##0.00)", "(1.234,56)"},
        {"-5", "0.00;- 0.00", "- 5,00"},
        {"0", "#,##0.00;-#,##0.00;-", "-"},
        {"0", "#,##0.00;-#,##0.00;0", "0"},
        {"0", "#,##0.00;;", "0,00"},
        {"-7", "#,##0.00;", "-7,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(Currency::parse(QString::fromLatin1(c.amount))->raw(),
                               QString::fromUtf8(c.picture)),
                  QString::fromUtf8(c.expected))
            << c.amount << " / " << c.picture;
}

TEST(FormatPicture, OptionalDecimalsAndThousandsAfterThePoint)
{
    // "#" after the point is a digit shown only when it is not a trailing
    // zero; a "," anywhere asks for thousands separators.
    const struct
    {
        const char* amount;
        const char* picture;
        const char* expected;
    } cases[] = {
        {"1234.5", "0.00#,##", "1.234,50"},
        {"0.1234", "0.00#,##", "0,1234"},
        {"1234567.125", "0.00#,##", "1.234.567,125"},
        {"-1234.5", "0.00#,##", "-1.234,50"},
        {"0", "0.00#,##", "0,00"},
        {"12.5", "0.00#,## %", "12,50 %"},
        {"7.0625", "0.00#,## %", "7,0625 %"},
        {"3", "0.##", "3"},
        {"3.1", "0.##", "3,1"},
        {"1234.5", "#,###0.000", "1.234,500"},
        {"1.5", "0.000000", "1,500000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(Currency::parse(QString::fromLatin1(c.amount))->raw(),
                               QString::fromUtf8(c.picture)),
                  QString::fromUtf8(c.expected))
            << c.amount << " / " << c.picture;
}
