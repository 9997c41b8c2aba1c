/*
 * Fills a ParameterValues from a row held in memory, so that the rules for reading it can be
 * checked without a database. fullRow() builds a complete row, a test changes or removes columns,
 * and rowOf() wraps the result as the field reader that assignParameterValues() calls. The reader
 * throws for a missing column, which is how an older database is imitated.
 */
#include "core/app/ParameterValues.h"

#include <gtest/gtest.h>

#include <QMap>

#include <stdexcept>

using namespace kh;

namespace {

// The lambda keeps its own copy of the row, so a temporary may be passed in and later changes to
// the caller's map do not reach it.
ParameterField rowOf(const QMap<QString, QVariant>& row)
{
    return [row](const QString& column) {
        if (!row.contains(column))
            throw std::runtime_error(("Feld nicht gefunden: " + column).toStdString());
        return row.value(column);
    };
}

QMap<QString, QVariant> fullRow()
{
    QMap<QString, QVariant> row;
    // Options count from 1 and the characters from 0, so option n is the character at n - 1.
    QString vk(100, u'0');
    vk[8] = u'1';  // option 9
    vk[46] = u'1'; // option 47
    row["PA_VK"] = vk;
    row["PA_EK"] = QString(100, u'1');
    row["PA_ST"] = QString(100, u'0');
    for (int i = 1; i <= 10; ++i) {
        row[QStringLiteral("PA_FAKTOR%1").arg(i)] = 5.5 * i;
        row[QStringLiteral("PA_AUFSCHLAG%1").arg(i)] = QStringLiteral("0.25");
    }
    row["PA_SP_PF_LA"] = 4;
    row["PA_SP_PF_VS"] = 2;
    row["PA_SP_PF_BS"] = 3;
    row["PA_GELDKONTO"] = "1000";
    row["PA_URSPRUNGSLAND"] = "NL";
    row["PA_SPRACHE"] = 2;
    row["PA_GJAHRVON"] = QDate(2024, 1, 1);
    row["PA_GJAHRBIS"] = QDate(2024, 12, 31);
    row["PA_ABGBIS"] = QDate(2023, 12, 31);
    row["PA_SYSPASS"] = "0123456789";
    return row;
}

} // namespace

TEST(ParameterValues, TakesTheRow)
{
    ParameterValues v;
    assignParameterValues(v, rowOf(fullRow()));
    EXPECT_TRUE(v.vkOption9);
    EXPECT_FALSE(v.vkOption10);
    EXPECT_TRUE(v.ekOption4 && v.ekOption6);
    EXPECT_EQ(v.vkModus, 1);
    // Index 9 belongs to PA_FAKTOR10: 5.5 * 10 = 55.
    EXPECT_EQ(v.faktor[9], Currency::fromInt(55));
    // The raw value counts ten-thousandths, so the text "0.25" becomes 2500.
    EXPECT_EQ(v.aufschlag[0], Currency::fromRaw(2500));
    EXPECT_EQ(v.pfandStelleVon, 2);
    EXPECT_EQ(v.ursprungsland, "NL");
    EXPECT_EQ(v.gjahr, 2024);
    EXPECT_EQ(v.abgBis, QDate(2023, 12, 31));
    EXPECT_EQ(v.sysPass, "0123456789"); // whole: a stored hash must not be cut
}

TEST(ParameterValues, SalesModeHighestWinsAndNoneKeepsThePrevious)
{
    struct Case { const char* set; int before; int expected; };
    // Options 46, 47 and 48 stand for the modes 0, 1 and 2. With 46 and 48 both set the result is
    // 2; with none set the earlier mode stays.
    const Case cases[] = {{"", 2, 2}, {"46", 2, 0}, {"47", 0, 1}, {"48", 0, 2}, {"46,47", 0, 1}, {"46,48", 1, 2}};
    for (const Case& c : cases) {
        auto row = fullRow();
        QString vk(100, u'0');
        // Without SkipEmptyParts the empty case would give one empty part, whose toInt() is 0, and
        // so the index -1.
        for (const QString& n : QString::fromLatin1(c.set).split(u',', Qt::SkipEmptyParts))
            vk[n.toInt() - 1] = u'1';
        row["PA_VK"] = vk;
        ParameterValues v;
        v.vkModus = c.before;
        assignParameterValues(v, rowOf(row));
        EXPECT_EQ(v.vkModus, c.expected) << c.set;
    }
}

TEST(ParameterValues, OlderDatabaseWithoutLanguageKeepsTheLaterValues)
{
    auto row = fullRow();
    row.remove("PA_SPRACHE");
    ParameterValues v;
    v.sprache = 7;
    v.abgBis = QDate(2000, 1, 1);
    v.sysPass = "alt";
    assignParameterValues(v, rowOf(row));
    EXPECT_EQ(v.geldkonto, "1000");
    EXPECT_EQ(v.ursprungsland, "NL");
    // The missing column ends the reading quietly: values taken before it are new, while this one
    // and those read after it keep what they had.
    EXPECT_EQ(v.sprache, 7);
    EXPECT_EQ(v.abgBis, QDate(2000, 1, 1));
    EXPECT_EQ(v.sysPass, "alt");

    row = fullRow();
    row.remove("PA_GELDKONTO"); // before the trap: a real error
    EXPECT_THROW(assignParameterValues(v, rowOf(row)), std::runtime_error);
}
