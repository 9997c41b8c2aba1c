/*
 * Checks how the text of a pick-list file becomes a definition, how a window size follows from it,
 * and how the file's bytes are decoded. parsePickList works on text alone, so most tests need no
 * file. pickListSizeFor also depends on sizes remembered from earlier calls, which is why its test
 * resets that state.
 */
#include "core/ui/PickListFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {

QString lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out.join(QStringLiteral("\r\n"));
}

} // namespace

TEST(PickListFile, SplitsStatementColumnsAndSettingsByFirstCharacter)
{
    const PickListDefinition def = parsePickList(lines({
        "* a comment, SELECT nothing",
        "   @CA = Kunden suchen  ",
        "@RE=KD_NUMMER",
        "@re=KD_NAME1",   // keys keep their case: not the key field
        "",
        "  #KD_NUMMER=Kd-Nr.,60",
        "#KD_NAME1=Name, Vorname ,200",
        "#KD_ORT=Ort",
        "SELECT KD_NUMMER, KD_NAME1, KD_ORT  ",
        "   FROM KUNDEN",
        "ORDER BY KD_NUMMER",
    }));
    // Lines are trimmed one by one and stay separate; the comment line is missing here although it
    // contains SELECT.
    EXPECT_EQ(def.sqlLines, (QStringList{"SELECT KD_NUMMER, KD_NAME1, KD_ORT", "FROM KUNDEN", "ORDER BY KD_NUMMER"}));
    EXPECT_EQ(def.caption, "Kunden suchen");
    EXPECT_EQ(def.keyField, "KD_NUMMER");
    // The three are CA, RE and re.
    EXPECT_EQ(def.settings.size(), 3);
    ASSERT_EQ(def.columns.size(), 3);
    EXPECT_EQ(def.columns[0], (PickListColumn{"KD_NUMMER", "Kd-Nr.", 60}));
    // A title may hold commas; the width stands behind the last one.
    EXPECT_EQ(def.columns[1], (PickListColumn{"KD_NAME1", "Name, Vorname", 200}));
    EXPECT_EQ(def.columns[2].title, "Ort");
    EXPECT_FALSE(def.showsAllColumns());
    EXPECT_FALSE(def.width.has_value());
}

TEST(PickListFile, AllColumnsFlag)
{
    struct Case { const char* value; bool expected; };
    for (const Case& c : {Case{"False", false}, Case{"0", false}, Case{"1", true}, Case{"True", true},
                          Case{"true", true}, Case{"-1", true}, Case{"ja", false}, Case{"", false}}) {
        const PickListDefinition def =
            parsePickList(QStringLiteral("@LG=%1\n#A=a,10\nSELECT 1 AS A").arg(QString::fromUtf8(c.value)));
        EXPECT_EQ(def.allColumns, c.expected) << c.value;
        EXPECT_EQ(def.showsAllColumns(), c.expected) << c.value;
    }
    // Without any column lines all columns show, even though the flag is not set.
    EXPECT_TRUE(parsePickList(QStringLiteral("SELECT 1")).showsAllColumns());
}

TEST(PickListFile, SizeOfOneListStaysForTheNextOnes)
{
    // The size outlives a single definition, so reset before the test and again after it, or the
    // order of tests would change the results.
    resetPickListSize();
    auto sizeOf = [](const char* text) { return pickListSizeFor(parsePickList(QString::fromUtf8(text))); };
    PickListSize s = sizeOf("SELECT 1");
    EXPECT_EQ(s.width, 450);
    EXPECT_EQ(s.height, 300);
    s = sizeOf("@BR=700\n@HO=120\nSELECT 1");
    EXPECT_EQ(s.width, 700);
    // 120 lies below the smallest height, so 300 stands.
    EXPECT_EQ(s.height, 300);
    // The next list gives no size: the last one given holds.
    s = sizeOf("SELECT 1");
    EXPECT_EQ(s.width, 700);
    EXPECT_EQ(s.height, 300);
    s = sizeOf("@BR=449\n@HO=500\nSELECT 1");
    // 449 is raised to the minimum of 450, not ignored: otherwise the 700 from before would still
    // hold.
    EXPECT_EQ(s.width, 450);
    EXPECT_EQ(s.height, 500);
    resetPickListSize();
}

TEST(PickListFile, AnsiUnlessTheFileStartsWithAByteOrderMark)
{
    QTemporaryDir dir;
    const QString ansi = dir.filePath("ansi.sql");
    const QString utf8 = dir.filePath("utf8.sql");
    {
        QFile f(ansi);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
        // the two apart. The "e" is escaped because it would otherwise be read as a further hex
        // digit of 6E.
        f.write("@CA=Gr\xFC\x6E\x65 Ware \x80\r\nSELECT 1\r\n");
    }
    {
        QFile f(utf8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The mark must be gone after reading, or the first line would not begin with "@" and the
        // caption would be lost.
        f.write("\xEF\xBB\xBF@CA=Gr\xC3\xBCne Ware \xE2\x82\xAC\r\nSELECT 1\r\n");
    }
    const auto a = readPickListFile(ansi);
    const auto u = readPickListFile(utf8);
    ASSERT_TRUE(a && u);
    EXPECT_EQ(parsePickList(*a).caption, QStringLiteral("Grüne Ware €"));
    EXPECT_EQ(parsePickList(*u).caption, QStringLiteral("Grüne Ware €"));
    EXPECT_FALSE(readPickListFile(dir.filePath("missing.sql")).has_value());
}
