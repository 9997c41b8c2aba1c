/*
 * Checks the conversion between bytes and text for one-byte code pages in both directions, and the
 * reader that takes bytes as UTF-8 when they are valid and otherwise falls back to the given code
 * page.
 */
#include "core/base/Codepage.h"

#include <gtest/gtest.h>

using kh::Codepage;

TEST(CodepageTest, Windows1250HoldsThePolishLetters)
{
    // The Polish letters as Windows-1250 stores them.
    const QByteArray bytes = "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF";
    const QString letters = QStringLiteral("ĄąĆćĘęŁłŃńÓóŚśŹźŻż");
    EXPECT_EQ(kh::decode(bytes, Codepage::Windows1250), letters);
    EXPECT_EQ(kh::encode(letters, Codepage::Windows1250), bytes);
    EXPECT_EQ(kh::encode(QStringLiteral("€ä"), Codepage::Windows1250), QByteArray("\x80\xE4"));
    // Windows-1250 has no ñ, so it becomes a question mark and not 0xF1, which is ń here.
    EXPECT_EQ(kh::encode(QStringLiteral("ñ"), Codepage::Windows1250), QByteArray("?"));
}

TEST(CodepageTest, Utf8WhenValidElseFallback)
{
    EXPECT_EQ(kh::decodeUtf8Or("pi\xC4\x99\xC4\x87", Codepage::Windows1250), QStringLiteral("pięć"));
    // A leading byte order mark is dropped from the text.
    EXPECT_EQ(kh::decodeUtf8Or("\xEF\xBB\xBFsto", Codepage::Windows1250), QStringLiteral("sto"));
    EXPECT_EQ(kh::decodeUtf8Or("pi\xEA\xE6", Codepage::Windows1250), QStringLiteral("pięć"));
    // A sequence cut off at the end is no valid UTF-8 either.
    EXPECT_EQ(kh::decodeUtf8Or("a\xC4", Codepage::Windows1252), QStringLiteral("aÄ"));
}
