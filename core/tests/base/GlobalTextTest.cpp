/*
 * Covers text helpers around database searches and forms: search patterns and conditions, checks
 * of typed e-mail addresses and dates, and the masks, titles and captions shown to the user. Most
 * cases are tables of input and expected output. The search condition is the one result in two
 * parts, SQL with a placeholder and the values to bind to it.
 */
#include "core/base/GlobalText.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(GlobalText, LikePatterns)
{
    struct Case { const char* in; const char* out; };
    // A leading blank lets the pattern match anywhere, otherwise the text must begin with it. Runs
    // of blanks collapse into one percent sign, and the end gets exactly one.
    const Case cases[] = {
        {"", ""}, {" ab cd", "%ab%cd%"}, {"ab cd", "ab%cd%"}, {"ab", "ab%"},
        {"ab  cd ", "ab%cd%"}, {"   ", "%"}, {"O'Neil", "O'Neil%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLikeString(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(GlobalText, PositionBoundConditionKeepsTheTextOutOfTheSql)
{
    // The leading blanks set the position: two blanks before ABC mean that the three characters
    // from position 3 must be ABC.
    SqlCondition c = GetSelektSQLString("  ABC", "KD_NAME");
    EXPECT_EQ(c.sql, "SUBSTRING(KD_NAME,3,3)=?");
    EXPECT_EQ(c.values, QVariantList{"ABC"});

    // The trailing blank is trimmed before counting, which leaves 12 characters from position 2.
    // The quotes travel in the bound value and never enter the SQL.
    c = GetSelektSQLString(" x' OR '1'='1 ", "KD_NAME");
    EXPECT_EQ(c.sql, "SUBSTRING(KD_NAME,2,12)=?");
    EXPECT_EQ(c.values, QVariantList{"x' OR '1'='1"});

    EXPECT_TRUE(GetSelektSQLString("   ", "KD_NAME").isEmpty());
    // The column name becomes part of the SQL itself, so one with other characters yields an empty
    // condition. A table prefix with a dot is accepted.
    EXPECT_TRUE(GetSelektSQLString("A", "KD_NAME;DROP TABLE X").isEmpty());
    EXPECT_EQ(GetSelektSQLString("A", "K.KD_NAME").sql, "SUBSTRING(K.KD_NAME,1,1)=?");
}

TEST(GlobalText, EmailAddresses)
{
    struct Case { const char* address; bool valid; };
    // The texts are read as Latin-1, so \xfc is ü, a letter outside the allowed set.
    const Case cases[] = {
        {"a@ab.cd", true}, {"hans.meier@obst-gross.de", true}, {"info_1@x-y.com", true},
        {"a@b.c", false},          // domain of three characters
        {"a@abc", false},          // no dot in the domain
        {"a..b@obst.de", false},   {"a@obst..de", false},
        {"a@abcd.", false},        {"a@abc.d", false},  // dot in one of the last two positions
        {"@obst.de", false},       {"obst.de", false},
        {"a b@obst.de", false},    {"a@obst@de.de", false}, {"m\xfcller@obst.de", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidEmail(QString::fromLatin1(c.address)), c.valid) << c.address;
    EXPECT_TRUE(CheckAllowed("Ab-9._"));
    EXPECT_FALSE(CheckAllowed("a+b"));
}

TEST(GlobalText, DatesAndSqlDateLiterals)
{
    EXPECT_EQ(Tage_im_Monat(QDate(2024, 2, 10)), 29);
    EXPECT_EQ(Tage_im_Monat(QDate(2023, 2, 1)), 28);
    EXPECT_EQ(Tage_im_Monat(QDate(2023, 12, 31)), 31);
    // Single-digit days and months, two-digit years and surrounding blanks pass, but the day must
    // exist: 29.02. is valid in 2024 and not in 2023.
    for (const char* ok : {"01.03.2024", "1.3.2024", "29.02.2024", " 31.12.99 "})
        EXPECT_TRUE(DatumOK(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "29.02.2023", "32.01.2024", "2024-03-01", "1.3", "01.03.2024x"})
        EXPECT_FALSE(DatumOK(QString::fromLatin1(bad))) << bad;
    // The quotes belong to the result, so the caller adds none.
    EXPECT_EQ(MakeSQLDateString(QDate(2024, 3, 1)), "'2024-03-01'");
}

TEST(GlobalText, DocumentKindsTemplatesAndTitles)
{
    struct Case { const char* dir; const char* kind; const char* mask; };
    // A kind has its own mask only under a matching first letter: B under E, but not under V.
    // Other pairs fall back to all files.
    const Case cases[] = {
        {"E", "B", "EKB*.rtm"}, {"E", "R", "EKR*.rtm"}, {"E", "F", "*.*"}, {"V", "F", "VKA*.rtm"},
        {"V", "N", "VKN*.rtm"}, {"V", "B", "*.*"},     {"X", "R", "*.*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetFormularArt(c.dir, c.kind), QString::fromLatin1(c.mask)) << c.dir << c.kind;

    // The old entry must be gone afterwards: the list is replaced, not extended.
    QStringList kinds{"alt"};
    LoadBelegarten(kinds);
    EXPECT_EQ(kinds.first(), "EK_BESTELLUNG");
    EXPECT_EQ(kinds.last(), "VK_REKLAMATION");
    EXPECT_EQ(kinds.size(), 11);

    // The prefix up to the underscore is dropped and the rest gets one capital. KD_N, with a
    // single letter left, stays whole, as does a name without an underscore.
    EXPECT_EQ(readableColumnTitle("KD_NAME"), "Name");
    EXPECT_EQ(readableColumnTitle("AR_VKPREIS"), "Vkpreis");
    EXPECT_EQ(readableColumnTitle("KD_N"), "KD_N");
    EXPECT_EQ(readableColumnTitle("Menge"), "Menge");
    EXPECT_EQ(formCaption("Verkauf ", "Obsthof", "MEIER"), "Verkauf [Obsthof][MEIER]");
}
