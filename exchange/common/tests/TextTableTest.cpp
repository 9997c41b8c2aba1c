// The text table against files written by hand: fixed-width cutting and
// padding, header and footer lines, delimited quoting both ways, the end of
// a line import, binary records, and the untouched file when there is no
// dataset or the export fails.
#include "exchange/common/TTextTable.h"

#include "core/db/MemTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;
using kh::db::FieldType;
using kh::db::MemTable;

namespace {

// Runs TTextTable between small in-memory tables and files in a temporary directory, and compares
// the result byte for byte or row by row. A test builds a MemTable, hands it over as DataSource,
// sets mode and file name, and calls Execute; the same object can run again with changed settings.
// Exports are checked through the raw bytes, so padding, line ends and the Windows-1252 encoding
// count. Imports are checked through the rows and the values the table then holds.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker text, so it cannot pass for an empty export.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT leaves only this helper, not the calling test, and needs a void function. The bytes
    // are on disk once the QFile goes out of scope at the end.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TextTable : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(TextTable, FixedExportCutsPadsAndAligns)
{
    MemTable t;
    t.addField("T", FieldType::String, 4);
    t.addField("N", FieldType::Integer, 5);
    t.addField("S", FieldType::String, 3);
    t.Open();
    struct Row { QVariant text; QVariant number; };
    // One row with text too long for its width of 4, one with a number too long for 5, and one
    // with nulls, which come out as 4 + 5 = 9 blanks.
    for (const Row& r : {Row{"12345", 42}, Row{"1", 123456}, Row{QVariant(), QVariant()}}) {
        t.Append();
        t.FieldByName("T").setValue(r.text);
        t.FieldByName("N").setValue(r.number);
        t.FieldByName("S").setAsString("Müh");
        t.Post();
    }
    TTextTable tt;
    tt.DataSource = &t;
    tt.Mode = TTextTableMode::tmExportFixed;
    tt.FileName = path("f.txt");
    tt.Execute();
    // Integers right-aligned and cut to their first w characters; Windows-1252.
    EXPECT_EQ(readAll(tt.FileName), QByteArray("1234   42M\xFCh\r\n"
                                               "1   12345M\xFCh\r\n"
                                               "         M\xFCh\r\n"));

    // Width and visibility are the text table's own settings.
    tt.setDisplayWidth("t", 2);
    // A hidden field takes no room at all: the line shrinks to 2 + 3 characters. The width above
    // was set through "t", so field names match regardless of case.
    tt.setVisible("N", false);
    tt.Execute();
    EXPECT_EQ(readAll(tt.FileName), QByteArray("12M\xFCh\r\n1 M\xFCh\r\n  M\xFCh\r\n"));
}

TEST_F(TextTable, HeaderAndFooterLinesOnlyInTheirModes)
{
    MemTable t;
    t.addField("T", FieldType::String, 4);
    t.Open();
    // The table stays empty, so the files hold nothing but header and footer lines. Without
    // handlers the fixed mode writes 2 + 1 empty lines and the delimited mode none; with handlers
    // the header handler supplies both header lines and the footer handler the last one.
    struct Case { TTextTableMode mode; bool handlers; QByteArray expected; };
    const Case cases[] = {
        {TTextTableMode::tmExportFixed, false, "\r\n\r\n\r\n"},
        {TTextTableMode::tmExportSemiDelimited, false, ""},
        {TTextTableMode::tmExportCommaDelimited, true, "H\r\nH\r\nF\r\n"},
    };
    for (const Case& c : cases) {
        TTextTable tt;
        tt.DataSource = &t;
        tt.Mode = c.mode;
        tt.HeaderLines = 2;
        tt.FooterLines = 1;
        if (c.handlers) {
            tt.OnHeader = [](TTextTable&, TTextTableMode, QString& l) { l = "H"; };
            tt.OnFooter = [](TTextTable&, TTextTableMode, QString& l) { l = "F"; };
        }
        tt.FileName = path("h.txt");
        tt.Execute();
        EXPECT_EQ(readAll(tt.FileName), c.expected) << int(c.mode);
    }
}

TEST_F(TextTable, DelimitedExportQuotesTextAndDoublesInnerQuotes)
{
    MemTable t;
    t.addField("A", FieldType::String, 10);
    t.addField("B", FieldType::Boolean);
    t.addField("C", FieldType::Currency);
    t.addField("D", FieldType::Integer);
    t.Open();
    t.Append();
    t.FieldByName("A").setAsString("x\"y;z");
    t.FieldByName("B").setAsBoolean(true);
    t.FieldByName("C").setAsCurrency(*Currency::parse("12.5"));
    t.FieldByName("D").setAsInteger(-7);
    t.Post();
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("d.txt");
    tt.Mode = TTextTableMode::tmExportSemiDelimited;
    tt.Execute();
    // Only the text is quoted, and its inner quote is doubled. Currency comes out with a dollar
    // sign, a decimal comma and two places, although it was parsed from "12.5".
    EXPECT_EQ(readAll(tt.FileName), QByteArray("\"x\"\"y;z\";TRUE;$12,50;-7\r\n"));
    tt.Mode = TTextTableMode::tmExportCommaDelimited;
    tt.UseQuotes = false;
    tt.Execute();
    // With quotes off the text goes out as it is, its inner quote single.
    EXPECT_EQ(readAll(tt.FileName), QByteArray("x\"y;z,TRUE,$12,50,-7\r\n"));
}

TEST_F(TextTable, DelimitedImportReadsQuotedSeparatorsAndDoubledQuotes)
{
    writeFile(path("in.txt"), "\"a;b\";c\r\n\"x\"\"y\";z\r\n;\r\nlast;1\r\n");
    MemTable t;
    t.addField("A", FieldType::String, 10);
    t.addField("B", FieldType::String, 10);
    t.Open();
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("in.txt");
    tt.Mode = TTextTableMode::tmImportSemiDelimited;
    tt.Execute();
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next())
        rows << t.FieldByName("A").asString() + "|" + t.FieldByName("B").asString();
    // The third line holds just a separator and still counts as a record with two empty fields; it
    // does not end the import.
    EXPECT_EQ(rows, QStringList({"a;b|c", "x\"y|z", "|", "last|1"}));
}

TEST_F(TextTable, LineImportEndsAtAnEmptyLineAndHoldsBackFooterLines)
{
    MemTable t;
    t.addField("A", FieldType::String, 2);
    t.addField("N", FieldType::Integer, 3);
    t.Open();
    // In the first case the empty line stops the import, so "ef333" is never stored. With one
    // footer line the last line goes to OnFooter instead of the table, even when it is the only
    // line in the file.
    struct Case { QByteArray file; int footer; QStringList rows; QString footerLine; };
    const Case cases[] = {
        {"ab  1\r\ncd 22\r\n\r\nef333\r\n", 0, {"ab|1", "cd|22"}, {}},
        {"ab  1\r\ncd 22\r\nSUMME\r\n", 1, {"ab|1", "cd|22"}, "SUMME"},
        {"SUMME\r\n", 1, {}, "SUMME"},
    };
    for (const Case& c : cases) {
        writeFile(path("fx.txt"), c.file);
        // Closing and reopening empties the table; otherwise the rows of the case before would be
        // counted again.
        t.Close();
        t.Open();
        TTextTable tt;
        tt.DataSource = &t;
        tt.FileName = path("fx.txt");
        tt.Mode = TTextTableMode::tmImportFixed;
        tt.FooterLines = c.footer;
        QString footer;
        tt.OnFooter = [&](TTextTable&, TTextTableMode, QString& l) { footer = l; };
        tt.Execute();
        QStringList rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName("A").asString() + "|" + t.FieldByName("N").asString();
        EXPECT_EQ(rows, c.rows) << c.file.constData();
        EXPECT_EQ(footer, c.footerLine);
    }
}

TEST_F(TextTable, RefusedValuesAreSkippedAndCounted)
{
    writeFile(path("bad.txt"), "1;x\r\nzz;y\r\n3;w\r\n");
    MemTable t;
    t.addField("N", FieldType::Integer);
    t.addField("S", FieldType::String, 5);
    t.Open();
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("bad.txt");
    tt.Mode = TTextTableMode::tmImportSemiDelimited;
    tt.Execute();
    EXPECT_EQ(tt.Fehleranzahl(), 1);
    // "zz" is no integer: the error is counted once, but its record stays, with N null and S
    // filled. Record numbers start at 1, so number 2 is that row.
    EXPECT_EQ(t.RecordCount(), 3);
    t.setRecNo(2);
    EXPECT_TRUE(t.FieldByName("N").isNull());
    EXPECT_EQ(t.FieldByName("S").asString(), "y");
}

TEST_F(TextTable, MaxLineLenEndsALineWithoutReadingAnythingTwice)
{
    writeFile(path("m.txt"), "abcdef\r\ngh\r\n");
    MemTable t;
    t.addField("A", FieldType::String, 10);
    t.Open();
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("m.txt");
    tt.Mode = TTextTableMode::tmImportFixed;
    // The field is 10 wide, so the cut after 3 characters comes from this limit alone. "abcdef"
    // gives "abc" and "def"; the line break behind "def" must not count as an empty line, which
    // would end the import before "gh".
    tt.MaxLineLen = 3;
    tt.Execute();
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next())
        rows << t.FieldByName("A").asString();
    EXPECT_EQ(rows, QStringList({"abc", "def", "gh"}));
}

TEST_F(TextTable, RecordImportReadsFixedLengthBinaryRecords)
{
    // Record of 12 bytes: text 3, small integer 2 (signed), integer 4,
    // boolean 1, two bytes beyond the fields.
    QByteArray file;
    // Lengths are given because the data contains zero bytes. Numbers are little-endian: FE FF is
    // -2 as a signed 16-bit value, 10 27 00 00 is 0x2710 = 10000. The zero byte in the text field
    // ends the text, leaving "ab".
    file += QByteArray("ab\0", 3) + QByteArray("\xFE\xFF", 2) + QByteArray("\x10\x27\0\0", 4) + QByteArray("\x01", 1) + "..";
    file += QByteArray("M\xFCh", 3) + QByteArray("\x05\0", 2) + QByteArray("\xFF\xFF\xFF\xFF", 4) + QByteArray("\0", 1) + "..";
    writeFile(path("r.bin"), file);
    MemTable t;
    t.addField("S", FieldType::String, 3);
    t.addField("K", FieldType::Integer, 2);
    t.addField("I", FieldType::Integer, 4);
    t.addField("B", FieldType::Boolean, 1);
    t.Open();
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("r.bin");
    tt.Mode = TTextTableMode::tmImportRecord;
    // In this mode the setting is the record length: 3 + 2 + 4 + 1 bytes of fields and 2 to skip.
    // With 10 the second record would start two bytes early.
    tt.MaxLineLen = 12;
    tt.Execute();
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("S").asString(), "ab");
    EXPECT_EQ(t.FieldByName("K").asInteger(), -2);
    EXPECT_EQ(t.FieldByName("I").asInteger(), 10000);
    EXPECT_TRUE(t.FieldByName("B").asBoolean());
    t.Next();
    EXPECT_EQ(t.FieldByName("S").asString(), "Müh");
    EXPECT_EQ(t.FieldByName("K").asInteger(), 5);
    EXPECT_EQ(t.FieldByName("I").asInteger(), -1);
    EXPECT_FALSE(t.FieldByName("B").asBoolean());

    // Without a record length the import refuses instead of never ending.
    tt.MaxLineLen = 0;
    EXPECT_THROW(tt.Execute(), std::invalid_argument);
}

TEST_F(TextTable, ProgressReportsRecordsOnExportAndBytesOnImport)
{
    MemTable t;
    t.addField("T", FieldType::String, 2);
    t.Open();
    for (const char* v : {"a", "b", "c"}) {
        t.Append();
        t.FieldByName("T").setAsString(v);
        t.Post();
    }
    TTextTable tt;
    tt.DataSource = &t;
    tt.FileName = path("p.txt");
    tt.Mode = TTextTableMode::tmExportFixed;
    QList<std::pair<qint64, qint64>> seen;
    tt.OnProgress = [&](TTextTable&, qint64 pos, qint64 size) { seen << std::pair{pos, size}; };
    tt.Execute();
    EXPECT_EQ(seen, (QList<std::pair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));

    seen.clear();
    MemTable in;
    in.addField("T", FieldType::String, 2);
    in.Open();
    // The file just exported is read into a second table, so the count of 3 comes from the import
    // alone. Each line is two characters plus CR LF, 12 bytes in total; one line is read ahead, so
    // the first report already says 8.
    tt.DataSource = &in;
    tt.Mode = TTextTableMode::tmImportFixed;
    tt.Execute();
    EXPECT_EQ(in.RecordCount(), 3);
    // Reported after the next line is read: the position behind it.
    EXPECT_EQ(seen, (QList<std::pair<qint64, qint64>>{{8, 12}, {12, 12}, {12, 12}}));
}

TEST_F(TextTable, NoDatasetOrAFailedExportLeavesTheFileAsItWas)
{
    writeFile(path("old.txt"), "old contents\r\n");
    TTextTable tt;
    tt.FileName = path("old.txt");
    tt.Mode = TTextTableMode::tmExportFixed;
    tt.Execute();
    EXPECT_EQ(readAll(tt.FileName), QByteArray("old contents\r\n"));

    MemTable t;
    t.addField("T", FieldType::String, 4);
    t.Open();
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.FieldByName("T").setAsString("r");
        t.Post();
    }
    tt.DataSource = &t;
    tt.FooterLines = 1;
    // The footer comes after the three records, so the export fails late, with lines already
    // produced. The old contents must survive even then, which rules out writing straight into the
    // target file.
    tt.OnFooter = [](TTextTable&, TTextTableMode, QString&) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(tt.Execute(), std::runtime_error);
    EXPECT_EQ(readAll(tt.FileName), QByteArray("old contents\r\n"));
    // The exception must not leave the dataset with its controls disabled, as the caller goes on
    // using it.
    EXPECT_FALSE(t.ControlsDisabled());
}

} // namespace
