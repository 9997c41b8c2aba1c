#include "core/base/RecordLayout.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace kh;

namespace {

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
    const RecordLayout l = RecordLayout::fixed({fixedField("SATZ", 1, 2), fixedField("BETRAG", 3, 8, FieldAlign::Right, '0'),
                                                fixedField("NAME", 11, 6), fixedField("ENDE", 20, 1)});
    const LayoutRecord r{{"SATZ", "C"}, {"BETRAG", "1234"}, {"NAME", "Öl"}, {"ENDE", "X"}};
    const QString line = l.write(r);
    EXPECT_EQ(line, QStringLiteral("C 00001234Öl       X"));
    const LayoutRecord back = l.read(line);
    EXPECT_EQ(back.value("SATZ"), "C");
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
    EXPECT_EQ(file.readLines(bytes), (QStringList{QStringLiteral("Müller"), QString()}));
    QBuffer closed;
    EXPECT_THROW(file.writeLine(closed, "x"), LayoutError);
}
