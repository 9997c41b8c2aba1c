// The editor's rules without its window: ruler markers, search and replace,
// the cursor position text, paragraph formats on a selection and its files.
#include "core/richtext/CursorPosition.h"
#include "core/richtext/DocumentFile.h"
#include "core/richtext/ParagraphFormatting.h"
#include "core/richtext/RulerMarkers.h"
#include "core/richtext/TextSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace kh::richtext;

namespace {

// Opened without text mode, so line ends arrive as stored. EXPECT is used because ASSERT cannot
// stand in a function that returns a value; after a failed open the result is empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed on return, so
// the bytes are written out before the test loads them.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(EditorRuler, MarkersFollowTheIndents)
{
    struct Case { ParagraphIndents indents; int width; MarkerPositions at; };
    // Indents are given as first, left, right. Third row: 10 * 4/3 truncates to 13, plus 2 is 15;
    // (5 + 10) * 4/3 is 20, plus 2 is 22; (20 + 6) * 4/3 truncates to 34, and 600 - 34 - 6 is 560.
    const Case cases[] = {
        // trunc(first * 4/3) + 2, trunc((left + first) * 4/3) + 2, width - trunc((right + 6) * 4/3) - 6
        {{30, 0, 0}, 500, {42, 42, 486}},
        {{0, 0, 0}, 500, {2, 2, 486}},
        {{10, 5, 20}, 600, {15, 22, 560}},
        {{7, 0, 1}, 400, {11, 11, 385}},
    };
    for (const Case& c : cases) {
        const MarkerPositions at = markerPositions(c.indents, c.width);
        EXPECT_EQ(at.first, c.at.first) << c.indents.first;
        EXPECT_EQ(at.left, c.at.left) << c.indents.first;
        EXPECT_EQ(at.right, c.at.right) << c.indents.first;
    }
}

// The way back from the markers: 42 and 486 are the positions the first case above gives for
// indents 30 and 0 at width 500. With half = 5, (42 + 5 - 6) * 3/4 = 30.75 truncates to 30, so
// neighbouring pixels can give the same indent.
TEST(EditorRuler, ReleasedMarkersSetTheIndents)
{
    // trunc((x + half - 6) * 3/4)
    EXPECT_EQ(firstIndentAt(42, 5), 30);
    EXPECT_EQ(firstIndentAt(2, 5), 0);
    // The left marker counts from the first indent.
    EXPECT_EQ(leftIndentAt(62, 5, 30), 15);
    // trunc((width + half - x - 2) * 3/4) - 12
    EXPECT_EQ(rightIndentAt(486, 5, 500), 0);
    // (500 + 5 - 459 - 2) * 3/4 is 33, less 12 leaves 21.
    EXPECT_EQ(rightIndentAt(459, 5, 500), 21);
}

// A cursor without a selection does not count as a starting point: position 8 still finds the word
// at 0. Passing each result back in continues the search behind it, and there is no wrap to the
// start after the last match.
TEST(EditorSearch, FindStartsAtTheSelectionsEndAndMatchesCase)
{
    QTextDocument document;
    document.setPlainText("Apfel apfel Apfel");
    QTextCursor none(&document);
    none.setPosition(8);
    QTextCursor found = findNext(document, none, "Apfel");
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.selectionStart(), 0) << "without selection from the start";
    found = findNext(document, found, "Apfel");
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.selectionStart(), 12) << "the lower-case one does not match";
    EXPECT_TRUE(findNext(document, found, "Apfel").isNull()) << "after the last one nothing";
    EXPECT_TRUE(findNext(document, none, "").isNull());
}

// Both functions match case. replaceFirst reports a miss with a null cursor, replaceAll with a
// count of 0, and the document is then left as it was.
TEST(EditorSearch, ReplaceTakesTheFirstAndReplaceAllEveryOne)
{
    QTextDocument document;
    document.setPlainText("aXaXa");
    EXPECT_EQ(replaceAll(document, "a", "b"), 3);
    EXPECT_EQ(document.toPlainText(), "bXbXb");

    document.setPlainText("aXaXa");
    EXPECT_FALSE(replaceFirst(document, "a", "b").isNull());
    EXPECT_EQ(document.toPlainText(), "bXaXa");
    EXPECT_TRUE(replaceFirst(document, "A", "b").isNull());
    EXPECT_EQ(replaceAll(document, "A", "b"), 0);
    EXPECT_EQ(document.toPlainText(), "bXaXa");

    // A replacement holding the text is not replaced again.
    document.setPlainText("aXa");
    // The search has to go on behind the inserted text; starting again inside "aa" would find new
    // matches without end.
    EXPECT_EQ(replaceAll(document, "a", "aa"), 2);
    EXPECT_EQ(document.toPlainText(), "aaXaa");
    EXPECT_EQ(replaceAll(document, "", "x"), 0);
    // Replacing all is one step to undo.
    document.undo();
    // setPlainText clears the undo history, so this single undo can only take back the
    // replacements made since then, both of them together.
    EXPECT_EQ(document.toPlainText(), "aXa");

    EXPECT_EQ(notFoundText("A"), "Nicht gefunden \"A\" im Text");
}

TEST(EditorStatus, CursorPositionText)
{
    QTextDocument document;
    document.setPlainText("erste\nzweite Zeile");
    const LineColumn at = lineColumnAt(document, 6 + 3);
    EXPECT_EQ(at.line, 2);
    EXPECT_EQ(at.column, 4);
    EXPECT_EQ(cursorPositionText(at), "Zeile:   2   Spalte:   4");
    // Numbers are padded to three places but not cut: 1000 simply makes the text longer.
    EXPECT_EQ(cursorPositionText({123, 1000}), "Zeile: 123   Spalte: 1000");
}

TEST(EditorParagraphs, IndentsAndBulletsOnEveryParagraphOfTheSelection)
{
    QTextDocument document;
    document.setPlainText("eins\nzwei\ndrei");
    QTextCursor selection(&document);
    // Positions 2 and 7 lie inside "eins" and "zwei". A paragraph that is only partly selected is
    // changed as a whole, while "drei", from position 10, stays untouched.
    selection.setPosition(2);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    changeSelectionIndents(selection, [](ParagraphIndents& i) { i.first = 30; });
    EXPECT_EQ(selectionIndents(selection), (ParagraphIndents{30, 0, 0}));
    EXPECT_EQ(indentsOf(document.findBlockByNumber(1).blockFormat()).first, 30);
    EXPECT_EQ(indentsOf(document.findBlockByNumber(2).blockFormat()).first, 0);

    setSelectionBullets(selection, true);
    EXPECT_TRUE(selectionHasBullets(selection));
    EXPECT_TRUE(document.findBlockByNumber(1).textList());
    EXPECT_FALSE(document.findBlockByNumber(2).textList());
    setSelectionBullets(selection, false);
    EXPECT_FALSE(document.findBlockByNumber(0).textList());
    EXPECT_FALSE(document.findBlockByNumber(1).textList());
    // Taking a block out of a QTextList can leave the list's indent on the block. It must be back
    // at 0, and the first indent of 30 set earlier must survive switching bullets on and off.
    EXPECT_EQ(document.findBlockByNumber(0).blockFormat().indent(), 0);
    EXPECT_EQ(selectionIndents(selection), (ParagraphIndents{30, 0, 0}));
}

TEST(EditorFiles, PlainTextIsWindows1252UnlessItStartsWithAUtf8Mark)
{
    // CR LF in the file becomes a single line feed in the text; encoding turns it back into CR LF.
    EXPECT_EQ(decodePlainText("M\xE4rz \x80\r\nzwei"), "März €\nzwei");
    EXPECT_EQ(decodePlainText("\xEF\xBB\xBFM\xC3\xA4rz \xE2\x82\xAC"), "März €");
    // Without the mark even valid UTF-8 is Windows-1252.
    EXPECT_EQ(decodePlainText("M\xC3\xA4rz"), "MÃ¤rz");
    EXPECT_EQ(encodePlainText("März €\nzwei"), QByteArray("M\xE4rz \x80\r\nzwei"));
    // What Windows-1252 cannot hold is not lost as '?'.
    EXPECT_EQ(encodePlainText("Łódź"), QByteArray("\xEF\xBB\xBF\xC5\x81\xC3\xB3\x64\xC5\xBA"));
}

TEST(EditorFiles, TxtIsSavedAsPlainTextEverythingElseAsRtf)
{
    QTemporaryDir dir;
    QTextDocument document;
    // The no-break space is there because QTextDocument::toPlainText would turn it into an
    // ordinary space; the saved file must hold it as byte A0.
    document.setPlainText("äöü€\nzweite\u00A0Zeile");
    QTextCursor bold(&document);
    bold.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);

    // The ending is compared without regard to case, and the bold format is dropped. An empty
    // string from saveDocument or loadDocument means success, otherwise it holds a message.
    for (const char* name : {"Brief.txt", "BRIEF.TXT"}) {
        ASSERT_EQ(saveDocument(dir.filePath(name), document), QString());
        EXPECT_EQ(readBytes(dir.filePath(name)), QByteArray("\xE4\xF6\xFC\x80\r\nzweite\xA0Zeile")) << name;
    }
    for (const char* name : {"Brief.rtf", "Brief.doc", "Brief"}) {
        ASSERT_EQ(saveDocument(dir.filePath(name), document), QString());
        EXPECT_TRUE(readBytes(dir.filePath(name)).startsWith("{\\rtf1")) << name;
    }
    // Opening decides by the content, not by the name.
    QTextDocument read;
    writeBytes(dir.filePath("rtf.txt"), "{\\rtf1 {\\b fett}}");
    ASSERT_EQ(loadDocument(dir.filePath("rtf.txt"), read), QString());
    EXPECT_EQ(read.toPlainText(), "fett");
    EXPECT_GE(read.firstBlock().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // An opening brace alone does not make a file RTF, so this one is read as Windows-1252 text
    // despite its name.
    writeBytes(dir.filePath("text.rtf"), "{kein rtf}\r\n\xE4");
    ASSERT_EQ(loadDocument(dir.filePath("text.rtf"), read), QString());
    EXPECT_EQ(read.toPlainText(), "{kein rtf}\nä");
    EXPECT_FALSE(loadDocument(dir.filePath("fehlt.rtf"), read).isEmpty());
    EXPECT_EQ(read.toPlainText(), "{kein rtf}\nä") << "a file that cannot be read leaves the text";
    // The folder does not exist and is not created; saving reports the failure.
    EXPECT_FALSE(saveDocument(dir.filePath("fehlt/neu.rtf"), read).isEmpty());
}
