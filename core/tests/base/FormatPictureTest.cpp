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
