// RTF written by hand, as other programs write it, and RTF that is broken:
// the text and formats that are there are read, nothing crashes.
#include "core/richtext/DocumentFile.h"
#include "core/richtext/RtfReader.h"
#include "core/richtext/TextUnits.h"
#include "core/tests/richtext/DocumentDump.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace kh::richtext;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(KH_RICHTEXT_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString textOf(const QByteArray& rtf, RtfReadResult* result = nullptr)
{
    QTextDocument document;
    const RtfReadResult r = readRtf(rtf, document);
    if (result)
        *result = r;
    return plainTextOf(document);
}

QTextCharFormat formatAt(const QTextDocument& document, const QString& text)
{
    const int at = int(document.toPlainText().indexOf(text));
    EXPECT_GE(at, 0) << text.toStdString();
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

} // namespace

TEST(RtfReader, HandWrittenFileWithTablesFormatsHexUnicodeAndUnknownDestinations)
{
    QTextDocument document;
    const RtfReadResult result = readRtf(fixture("formats.rtf"), document);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("März kostet 5 €, fett und grün.\nZweite € Zeile\nEnde"));

    const QTextBlock first = document.firstBlock();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat plain = formatAt(document, "März");
    EXPECT_EQ(familyOf(plain, document.defaultFont()), "Arial");
    EXPECT_EQ(plain.fontPointSize(), 12.0);
    EXPECT_LT(plain.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(plain.foreground().style(), Qt::NoBrush);
    EXPECT_GE(formatAt(document, "fett").fontWeight(), QFont::Bold);
    EXPECT_LT(formatAt(document, " und").fontWeight(), QFont::DemiBold);
    const QTextCharFormat green = formatAt(document, "grün");
    EXPECT_TRUE(green.fontItalic());
    EXPECT_EQ(green.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(familyOf(green, document.defaultFont()), "Times New Roman");
    EXPECT_EQ(green.fontPointSize(), 14.0);
    EXPECT_FALSE(formatAt(document, ".").fontItalic()) << "the group's format ends with the group";

    const QTextBlockFormat second = first.next().blockFormat();
    EXPECT_EQ(second.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // \li720\fi-360\ri144: the first line at 18 pt, the others 18 pt further, 7.2 pt from the right.
    EXPECT_EQ(indentsOf(second), (ParagraphIndents{18, 18, 7}));
    EXPECT_EQ(first.next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfReader, BulletsOfBothKindsAndTheirBulletTextsSkipped)
{
    QTextDocument document;
    EXPECT_TRUE(readRtf(fixture("bullets.rtf"), document).complete);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Apfel\nBirne\nKirsche\nSchluss"));
    QStringList bullets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        bullets << QStringLiteral("%1=%2").arg(block.text()).arg(block.textList() ? 1 : 0);
    EXPECT_EQ(bullets, (QStringList{"Apfel=1", "Birne=1", "Kirsche=1", "Schluss=0"}));
    EXPECT_EQ(indentsOf(document.firstBlock().blockFormat()), (ParagraphIndents{18, 18, 0}));
}

TEST(RtfReader, SmallCasesOfTheSyntax)
{
    struct Case { const char* rtf; const char* text; bool complete; };
    const Case cases[] = {
        // \u with its fallback: one character by default, \ucN others, \uc0 none.
        {"{\\rtf1 a\\u8364?b}", "a€b", true},
        {"{\\rtf1 a\\uc2\\u8364\\'80?b}", "a€b", true},
        {"{\\rtf1\\uc0 \\u-10179\\u-8704 !}", "😀!", true},
        {"{\\rtf1 \\u8364\\'80 x}", "€ x", true},
        // Escaped characters and symbols.
        {"{\\rtf1 \\{\\}\\\\ a\\~b\\tab c\\emdash d}", "{}\\ a\u00A0b\tc—d", true},
        // Line breaks in the file are no text; \line is one.
        {"{\\rtf1 ei\r\nns\\line zwei}", "eins\nzwei", true},
        // Binary data may hold braces and backslashes.
        {"{\\rtf1 vor {\\pict\\bin5 }{\\x\\}nach}", "vor nach", true},
        // An ignorable destination with groups inside, and one we do not know without \*.
        {"{\\rtf1 a{\\*\\x{b{c}}d}e{\\footnote fn}f}", "aef", true},
        // Text after the root group is not read.
        {"{\\rtf1 drin}draussen", "drin", true},
        // Broken off: what came before is kept.
        {"{\\rtf1 Erste\\par Zweite {\\b halb", "Erste\nZweite halb", false},
        {"{\\rtf1 ab\\'e", "ab", false},
        {"{\\rtf1 ab\\", "ab", false},
        {"{\\rtf1 ab\\bin99 xy}", "ab", false},
        // A malformed control: reading stops there.
        {"{\\rtf1 gut \\'zz schlecht}", "gut ", false},
        {"{\\rtf1 gut \\abcdefghijklmnopqrstuvwxyzabcdefgh schlecht}", "gut ", false},
        {"{\\rtf1 gut \\fs12345678901 schlecht}", "gut ", false},
    };
    for (const Case& c : cases) {
        RtfReadResult result;
        EXPECT_EQ(textOf(QByteArray(c.rtf), &result), QString::fromUtf8(c.text)) << c.rtf;
        EXPECT_EQ(result.complete, c.complete) << c.rtf;
    }
}

TEST(RtfReader, AFaultIsReportedWhereItIs)
{
    const QByteArray rtf("{\\rtf1 gut \\'zz schlecht}");
    RtfReadResult result;
    textOf(rtf, &result);
    EXPECT_EQ(result.stoppedAt, rtf.indexOf("\\'zz"));
}

TEST(RtfReader, TenThousandNestedGroupsReadWithTheirText)
{
    const int depth = 10000;
    const QByteArray nested = "{\\rtf1 " + QByteArray(depth, '{') + "\\b tief" + QByteArray(depth, '}') + " ende}";
    QTextDocument document;
    RtfReadResult result = readRtf(nested, document);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(document.toPlainText(), "tief ende");

    // Never closed: the file breaks off, the text is there.
    const QByteArray open = "{\\rtf1 " + QByteArray(depth, '{') + "offen";
    EXPECT_EQ(textOf(open, &result), "offen");
    EXPECT_FALSE(result.complete);
}

TEST(RtfReader, EveryCutOfAFileReadsWithoutHarm)
{
    const QByteArray formats = fixture("formats.rtf");
    const QByteArray whole = formats + fixture("bullets.rtf");
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QTextDocument document;
        const RtfReadResult result = readRtf(whole.left(length), document);
        ASSERT_LE(document.toPlainText().size(), 200) << length;
        // Up to the root group's closing brace the file is incomplete.
        if (length < formats.size() - 2) {
            EXPECT_FALSE(result.complete) << length;
        }
    }
}

TEST(RtfReader, OnlyRtfIsReadAsRtf)
{
    EXPECT_TRUE(isRtf("{\\rtf1 x}"));
    EXPECT_FALSE(isRtf("{\\rt"));
    EXPECT_FALSE(isRtf(" {\\rtf1 x}"));
    EXPECT_FALSE(isRtf("Hallo"));
    QTextDocument document;
    document.setPlainText("alt");
    EXPECT_FALSE(readRtf("Hallo", document).complete);
}
