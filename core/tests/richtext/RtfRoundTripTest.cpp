// Documents written as RTF and read back keep their text and formats, and
// what we write is RTF that another reader (unrtf) understands.
#include "core/richtext/DocumentFile.h"
#include "core/richtext/ParagraphFormatting.h"
#include "core/richtext/RtfReader.h"
#include "core/richtext/RtfWriter.h"
#include "core/tests/richtext/DocumentDump.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kh::richtext;

namespace {

// Starts from an empty format, so nothing carries over from the run before, and the colour stays
// unset unless the caller sets one.
QTextCharFormat font(const char* family, double points)
{
    QTextCharFormat f;
    setFamily(f, QString::fromUtf8(family));
    f.setFontPointSize(points);
    return f;
}

// A new document already holds one empty block. The first paragraph formats that block, since
// inserting another would leave an empty line at the top. Each block format is built anew and
// belongs to no list, so bullets do not spread to the paragraph that follows.
void paragraph(QTextCursor& cursor, bool first, Qt::Alignment align, const ParagraphIndents& indents)
{
    QTextBlockFormat block;
    block.setAlignment(align);
    setIndents(block, indents);
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
}

// Every format the editor offers, umlauts and the euro sign, a character
// beyond Windows-1252, RTF's own special characters, bullets and an empty line.
void buildSample(QTextDocument& document)
{
    document.setDefaultFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QTextCursor c(&document);
    paragraph(c, true, Qt::AlignHCenter, {});
    c.insertText(QStringLiteral("Normal "), font("Arial", 10));
    QTextCharFormat bold = font("Arial", 10);
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("fett"), bold);
    QTextCharFormat italic = font("Arial", 10);
    italic.setFontItalic(true);
    c.insertText(QStringLiteral(" kursiv"), italic);
    QTextCharFormat underline = font("Arial", 10);
    underline.setFontUnderline(true);
    c.insertText(QStringLiteral(" unter"), underline);
    QTextCharFormat strike = font("Arial", 10);
    strike.setFontStrikeOut(true);
    c.insertText(QStringLiteral(" durch"), strike);
    // RTF counts font sizes in half points, so 14.5 is the finest step it can hold, written as 29.
    QTextCharFormat red = font("Times New Roman", 14.5);
    red.setForeground(QColor(255, 0, 0));
    c.insertText(QStringLiteral(" rot"), red);

    // Three different indents, so that a mix-up between them shows in the dump. In RTF the left
    // indent is measured from the margin and the first line relative to it: 40 pt with -10 pt for
    // first 30 and left 10.
    paragraph(c, false, Qt::AlignRight, {30, 10, 20});
    c.insertText(QStringLiteral("äöü€ Łódź ✓ {x} \\ tab\there"), font("Courier New", 12));
    paragraph(c, false, Qt::AlignLeft, {0, 18, 0});
    c.insertText(QStringLiteral("Punkt eins"), font("Arial", 10));
    paragraph(c, false, Qt::AlignLeft, {0, 18, 0});
    c.insertText(QStringLiteral("Punkt zwei"), font("Arial", 10));
    // Blocks count from 0, so 2 and 3 are the two "Punkt" paragraphs; a paragraph added above them
    // would shift these numbers.
    QTextCursor list(document.findBlockByNumber(2));
    list.setPosition(document.findBlockByNumber(3).position(), QTextCursor::KeepAnchor);
    setSelectionBullets(list, true);
    // Left without text on purpose: its alignment must come through although no run follows it.
    paragraph(c, false, Qt::AlignJustify, {0, 0, 0});
    paragraph(c, false, Qt::AlignLeft, {-5, 0, 0});
    QTextCharFormat blue = font("Arial", 9);
    // The second colour after red. The colour table test below expects exactly these two in this
    // order, so another colour in the sample changes that string too.
    blue.setForeground(QColor(0, 0, 200));
    blue.setFontWeight(QFont::Bold);
    blue.setFontItalic(true);
    c.insertText(QStringLiteral("Ende"), blue);
}

} // namespace

TEST(RtfRoundTrip, FormatsAlignmentsIndentsBulletsAndUmlautsComeBackEqual)
{
    QTextDocument written;
    buildSample(written);
    const QString expected = kh::test::dumpDocument(written);
    // Two dumps without bullets would also be equal, so the sample is first shown to contain some.
    ASSERT_TRUE(expected.contains("bullet=1")) << expected.toStdString();

    QTextDocument read;
    // The dump falls back on the default font where a run names no family or size, so both
    // documents need the same one.
    read.setDefaultFont(written.defaultFont());
    const RtfReadResult result = readRtf(writeRtf(written), read);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(kh::test::dumpDocument(read), expected);

    // And once more through the file the editor saves.
    QTemporaryDir dir;
    const QString path = dir.filePath("Brief.rtf");
    ASSERT_EQ(saveDocument(path, written), QString());
    QTextDocument reopened;
    reopened.setDefaultFont(written.defaultFont());
    ASSERT_EQ(loadDocument(path, reopened), QString());
    EXPECT_EQ(kh::test::dumpDocument(reopened), expected);
    EXPECT_EQ(reopened.toPlainText(), written.toPlainText());
}

TEST(RtfRoundTrip, TheFileIsSevenBitRtfInCodePage1252)
{
    QTextDocument document;
    buildSample(document);
    const QByteArray rtf = writeRtf(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.left(60).toStdString();
    // Where char is signed, a byte such as E4 is negative and would pass the comparison without
    // the cast.
    for (const char byte : rtf)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "a byte beyond ASCII in the file";
    EXPECT_TRUE(rtf.contains("\\'e4\\'f6\\'fc\\'80")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\u321?\\'f3d\\u378?")) << rtf.toStdString(); // Łódź
    // The space after \tab ends the control word and is no text; without it "\tabhere" would read
    // as one unknown word.
    EXPECT_TRUE(rtf.contains("\\{x\\} \\\\ tab\\tab here")) << rtf.toStdString();
    // The empty entry before the first semicolon is index 0, the automatic colour, so red is 1 and
    // blue 2.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue200;}"))
        << rtf.toStdString();
    // Escaped braces are counted as well; this works because the sample text holds one of each.
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
}

TEST(RtfRoundTrip, EscapingOfSingleCharacters)
{
    struct Case { const char* text; const char* rtf; };
    const Case cases[] = {
        {"a{b}c\\", "a\\{b\\}c\\\\"},
        {"ä", "\\'e4"},
        {"€", "\\'80"},
        {"\xE2\x80\x9E", "\\'84"},              // „ is in the code page
        {"\xE2\x9C\x93", "\\u10003?"},          // ✓ is not
        {"\xE2\x80\xA8", "\\line "},            // line break within a paragraph
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"}, // beyond 16 bits: both halves
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtfEscaped(QString::fromUtf8(c.text)), QByteArray(c.rtf)) << c.text;
}

TEST(RtfRoundTrip, UnrtfReadsOurFile)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is missing (scripts/setup installs it)";
    QTextDocument document;
    buildSample(document);
    QTemporaryDir dir;
    const QString path = dir.filePath("Brief.rtf");
    ASSERT_EQ(saveDocument(path, document), QString());

    // unrtf writes its text output in Latin-1, which has no euro sign; its
    // HTML output names every character.
    const auto run = [&](const char* mode) {
        // Failures in here do not end the test, as the lambda returns a value; the checks below
        // then run on whatever output there is.
        QProcess process;
        process.start(unrtf, {QString::fromLatin1(mode), path});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    const QString text = QString::fromLatin1(run("--text"));
    // The first entry spans six differently formatted runs, so it also shows that no space is lost
    // or added where formats change.
    for (const char* expected : {"Normal fett kursiv unter durch rot", "äöü", "Punkt eins", "Punkt zwei", "Ende"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " missing in:\n" << text.toStdString();
    const QByteArray html = run("--html");
    EXPECT_TRUE(html.contains("&auml;&ouml;&uuml;&euro;")) << html.toStdString();
    // This is the name of an RTF control word for bullets; it must not turn up as readable text.
    EXPECT_FALSE(text.contains("pnlvlblt")) << text.toStdString();
}
