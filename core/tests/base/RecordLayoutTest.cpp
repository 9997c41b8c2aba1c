/*
 * Pins the three line forms of RecordLayout (fixed columns, separated fields and tagged fields),
 * the encoding of LayoutFile, and the faster FixedLine and DelimitedLine. A record goes through
 * write() to a line and through read() back to a record. The line builders are checked against
 * what write() gives for the same values, so write() is the reference and a change to its output
 * has to be followed in the builders. Values that do not fit the form are refused with
 * LayoutError, not altered.
 */
#include "core/base/RecordLayout.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Positions count from 1, as the refusal of position 0 further down shows.
LayoutField fixedField(const char* name, int pos, int len, FieldAlign align = FieldAlign::Left, char pad = ' ')
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.position = pos;
    f.length = len;
    f.align = align;
    f.pad = QLatin1Char(pad);
    return f;
}

// An empty when means the field has no condition, as for KEY and TXT below.
LayoutField tagField(const char* name, const char* tag, const char* after = "",
                     std::function<bool(const LayoutRecord&)> when = {})
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.tag = QString::fromLatin1(tag);
    f.after = QString::fromLatin1(after);
    f.when = std::move(when);
    return f;
}

} // namespace

TEST(RecordLayoutTest, FixedLinePadsAlignsAndReadsBack)
{
    // NAME ends at column 16 and ENDE stands at 20, so the columns 17 to 19 belong to no field and
    // are filled with blanks: "Öl" is followed by four blanks of padding and three of gap.
    const RecordLayout l = RecordLayout::fixed({fixedField("SATZ", 1, 2), fixedField("BETRAG", 3, 8, FieldAlign::Right, '0'),
                                                fixedField("NAME", 11, 6), fixedField("ENDE", 20, 1)});
    const LayoutRecord r{{"SATZ", "C"}, {"BETRAG", "1234"}, {"NAME", "Öl"}, {"ENDE", "X"}};
    const QString line = l.write(r);
    EXPECT_EQ(line, QStringLiteral("C 00001234Öl       X"));
    const LayoutRecord back = l.read(line);
    EXPECT_EQ(back.value("SATZ"), "C");
    // Reading takes the padding off again: "00001234" comes back as "1234".
    EXPECT_EQ(back.value("BETRAG"), "1234");
    EXPECT_EQ(back.value("NAME"), QStringLiteral("Öl"));
    EXPECT_EQ(back.value("ENDE"), "X");
    // A value that does not fit is refused, not cut.
    EXPECT_THROW(l.write({{"NAME", "Sieben7"}}), LayoutError);
    EXPECT_THROW(RecordLayout::fixed({fixedField("X", 0, 3)}), LayoutError);
}

TEST(RecordLayoutTest, DelimitedLineRoundTripAndRefusesTheSeparatorInAValue)
{
    LayoutField a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    const RecordLayout l = RecordLayout::delimited(QLatin1Char(';'), {a, b, c});
    EXPECT_EQ(l.write({{"A", "1"}, {"C", "drei"}}), "1;;drei");
    const LayoutRecord back = l.read("1;;drei");
    EXPECT_EQ(back.value("A"), "1");
    EXPECT_EQ(back.value("B"), "");
    EXPECT_EQ(back.value("C"), "drei");
    // There is no quoting in this form, so a ";" inside a value would shift the fields behind it.
    EXPECT_THROW(l.write({{"B", "a;b"}}), LayoutError);
}

TEST(RecordLayoutTest, TaggedLineWritesConditionsAndReadsWithoutCase)
{
    const RecordLayout l = RecordLayout::tagged(
        {tagField("KEY", "[Bu]="), tagField("TXT", "<Txt>="),
         tagField("NTG", "<NTg>=", "", [](const LayoutRecord& r) { return r.value("NTG").toInt() > 0; })});
    EXPECT_EQ(l.write({{"KEY", "1"}, {"TXT", "a"}, {"NTG", "0"}}), "[Bu]=1<Txt>=a");
    EXPECT_EQ(l.write({{"KEY", "1"}, {"TXT", "a"}, {"NTG", "30"}}), "[Bu]=1<Txt>=a<NTg>=30");
    // Names without case; a "<" that opens no tag belongs to the value.
    const LayoutRecord back = l.read("[bu]=7<TXT>=<ohne Buchungstext> a<b<ntg>=14");
    EXPECT_EQ(back.value("KEY"), "7");
    EXPECT_EQ(back.value("TXT"), "<ohne Buchungstext> a<b");
    EXPECT_EQ(back.value("NTG"), "14");
    // A tag missing from the line leaves no entry in the record, which keeps it apart from a tag
    // with an empty value.
    EXPECT_FALSE(l.read("[Bu]=1").contains("TXT"));
}

TEST(RecordLayoutTest, FileSideIsWindows1252WithCrLfAndNoBom)
{
    LayoutFile file;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    file.writeLine(buf, QStringLiteral("Müller"));
    file.writeLine(buf, QString());
    EXPECT_EQ(bytes, QByteArray("M\xFCller\r\n\r\n"));
    // The line end after the last line does not count as one more empty line: two lines written,
    // two read.
    EXPECT_EQ(file.readLines(bytes), (QStringList{QStringLiteral("Müller"), QString()}));
    // This buffer was never opened, so the write fails and must be reported.
    QBuffer closed;
    EXPECT_THROW(file.writeLine(closed, "x"), LayoutError);
}

TEST(RecordLayoutTest, LinesBuiltInPlaceEqualTheWrittenRecord)
{
    // Gaps, a zero-padded right-aligned field, a field padded with '0' on the
    // right, a field never set; the line made at least 30 long.
    const RecordLayout fixed =
        RecordLayout::fixed({fixedField("A", 1, 3), fixedField("B", 6, 5, FieldAlign::Right, '0'),
                             fixedField("C", 12, 4, FieldAlign::Left, '0'), fixedField("D", 17, 2, FieldAlign::Right)});
    const QList<LayoutRecord> records = {
        {},
        {{"A", "x"}, {"B", "12"}, {"C", "7"}, {"D", "9"}},
        {{"A", "Äbc"}, {"B", "12345"}, {"C", "abcd"}, {"D", "ab"}},
        {{"B", ""}, {"C", "1"}},
    };
    // The same table with its line length of 30, and once more overlong.
    const RecordLayout fixed30 = RecordLayout::fixed(fixed.fields(), 30);
    for (const LayoutRecord& r : records) {
        // The three ways to a line length: a minimum given to the line, the length of the layout
        // itself, and a minimum beyond the layout's own.
        FixedLine line(fixed, 30), own(fixed30), longer(fixed30, 34);
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            line.set(fixed.indexOf(it.key()), it.value());
            own.set(fixed.indexOf(it.key()), it.value());
            longer.set(fixed.indexOf(it.key()), it.value());
        }
        // write() ends with the last field at column 18, so its result is filled up with blanks
        // before the comparison.
        EXPECT_EQ(line.text(), fixed.write(r).leftJustified(30, QLatin1Char(' '))) << fixed.write(r).toStdString();
        EXPECT_EQ(own.text(), line.text());
        EXPECT_EQ(longer.text(), fixed.write(r).leftJustified(34, QLatin1Char(' ')));
    }
    // A later value of a field replaces the earlier one whole; a value too long is refused.
    FixedLine again(fixed);
    // The shorter value must clear the rest of the longer one: the field holds 00007 afterwards,
    // not 12347.
    again.set(1, u"12345");
    again.set(1, u"7");
    EXPECT_EQ(again.text(), fixed.write({{"B", "7"}}));
    EXPECT_THROW(again.set(0, u"vier"), LayoutError);

    // Fields sharing a place: the later field of the table wins, as in write().
    const RecordLayout shared = RecordLayout::fixed({fixedField("L", 1, 4), fixedField("R", 3, 4, FieldAlign::Right, '0')}, 8);
    FixedLine overlap(shared);
    // R is set before L, yet R wins the shared columns 3 and 4, since the order of the table
    // decides and not that of the calls: "abcd" and "0009" give "ab0009". The two blanks come from
    // the line length of 8, which write() does not fill.
    overlap.set(1, u"9");
    overlap.set(0, u"abcd");
    EXPECT_EQ(overlap.text(), shared.write({{"L", "abcd"}, {"R", "9"}}) + QStringLiteral("  "));
    EXPECT_EQ(overlap.text(), QStringLiteral("ab0009  "));

    LayoutField a, b, c;
    a.name = "A";
    b.name = "B";
    c.name = "C";
    const RecordLayout delimited = RecordLayout::delimited(QLatin1Char(';'), {a, b, c});
    DelimitedLine d(delimited);
    // With no field set, the prefix is followed by the two separators between three empty fields.
    EXPECT_EQ(d.text(u"100;"), QStringLiteral("100;;;"));
    d.set(2, QStringLiteral("drei"));
    d.set(0, QStringLiteral("eins"));
    EXPECT_EQ(d.text(u"100;"), "100;" + delimited.write({{"A", "eins"}, {"C", "drei"}}));
    // set() takes the value as it is; the separator inside it is noticed when text() builds the
    // line.
    d.set(1, QStringLiteral("a;b"));
    EXPECT_THROW(d.text(), LayoutError);
}

TEST(RecordLayoutTest, AppendedLinesEncodeEveryCharacterAsTheCodePageDoes)
{
    // Every UTF-16 unit, each at the end of an ASCII run long enough for the
    // block-wise copy and at an odd place, so that runs and single characters
    // meet at every offset.
    for (const Codepage cp : {Codepage::Windows1252, Codepage::Cp850, Codepage::Windows1250, Codepage::Utf8}) {
        LayoutFile file;
        file.codepage = cp;
        file.lineEnd = "\n";
        // The counter is wider than 16 bits because a char16_t could never exceed 0xFFFF and the
        // loop would not end. Halves of surrogate pairs are included, so both ways must also agree
        // on text that is not valid UTF-16.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            // The run before the character is 0 to 36 long, and up to four more copies follow
            // "xyz". U+0025, number 37, therefore gets no run and two copies at the end.
            const QString line = QString(int(c % 37), QLatin1Char('a')) + QChar(char16_t(c)) + QStringLiteral("xyz")
                                 + QString(int(c % 5), QChar(char16_t(c)));
            // Existing content shows that appendLine adds to the buffer and does not replace it.
            QByteArray out("prefix");
            file.appendLine(out, line);
            const QByteArray expected = "prefix" + encode(line, cp) + "\n";
            if (out != expected) {
                ADD_FAILURE() << "code page " << int(cp) << " U+" << std::hex << unsigned(c);
                // Ends the loop for this code page after the first difference; one fault could
                // otherwise report thousands of characters.
                break;
            }
        }
    }
}
