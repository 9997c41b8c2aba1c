/*
 * Pins how IniFile reads, changes and saves an INI file, from the lookup rules down to the exact
 * bytes on disk. Most tests write through one object, save, and then read the raw file or open a
 * second IniFile on it, so that a fault in memory cannot hide one in the file. Section and key
 * names are found without regard to case, while lines that were not written to keep their bytes.
 * Line breaks in values are turned into blanks, but names that would not read back make the write
 * fail.
 */
#include "core/base/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using kh::IniFile;

TEST(IniFile, KeysWithBlanksAndValuesWithSeparatorsRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KISTENHOF.INI");
    IniFile ini(path);
    // The value holds "=", ";" and a comma. It comes back whole, so the first "=" ends the key and
    // a ";" inside a value starts no comment.
    ini.writeString("LINKS", "Stammdaten - Kunden", "a,b=c; d");
    ini.writeInteger("SYSTEM", "ADSLOCAL", 1);
    ASSERT_TRUE(ini.save());

    IniFile back(path);
    EXPECT_EQ(back.readString("links", "STAMMDATEN - KUNDEN"), "a,b=c; d");
    EXPECT_EQ(back.readInteger("System", "adslocal"), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[LINKS]\r\nStammdaten - Kunden=a,b=c; d\r\n[SYSTEM]\r\nADSLOCAL=1\r\n"));
}

TEST(IniFile, ReadOfMissingFileCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/none.ini");
    // Without a default the integer read gives 0. Neither read may create the file or its folder
    // "sub".
    EXPECT_EQ(kh::iniReadInteger(path, "SYSTEM", "X"), 0);
    EXPECT_EQ(kh::iniReadString(path, "SYSTEM", "X", "d"), "d");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(dir.filePath("sub")));
}

TEST(IniFile, UntouchedLinesOrderAndAnsiBytesSurvive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The literal is split before "e" because a hex escape takes every hex digit that follows:
    // "\xdfe" would be one escape, not ß and an e.
    const QByteArray original("; Kommentar\r\n[B]\r\nz = 1 \r\ny=Gr\xfc\xdf" "e\r\n\r\n[a]\r\nk=v\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    IniFile ini(path);
    EXPECT_EQ(ini.keys("b"), (QStringList{"z", "y"}));
    EXPECT_EQ(ini.readString("B", "Y"), QString::fromUtf8("Grüße"));
    // The blanks around "z = 1 " are trimmed for the reader only; the line itself is saved with
    // them.
    EXPECT_EQ(ini.readString("B", "z"), "1");
    // The name "b" finds the section [B]. The new key goes behind y and before the blank line, so
    // the gap to [a] stays, and € is stored as the single byte 0x80.
    ini.writeString("b", "neu", QString::fromUtf8("€"));
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("; Kommentar\r\n[B]\r\nz = 1 \r\ny=Gr\xfc\xdf" "e\r\nneu=\x80\r\n\r\n[a]\r\nk=v\r\n"));
}

TEST(IniFile, IntegerAndFlagReads)
{
    const IniFile ini = IniFile::fromText("[SYSTEM]\nA=1\nB=2\nC=ja\nD=\n");
    EXPECT_EQ(ini.readInteger("SYSTEM", "B"), 2);
    // The default stands in for a missing key, not for a bad number: "ja" gives 0 although 7 is
    // offered, while the missing key gives 7.
    EXPECT_EQ(ini.readInteger("SYSTEM", "C", 7), 0);
    EXPECT_EQ(ini.readInteger("SYSTEM", "missing", 7), 7);
    EXPECT_TRUE(ini.readBool("SYSTEM", "A"));
    EXPECT_FALSE(ini.readBool("SYSTEM", "C"));
    EXPECT_FALSE(ini.readBool("SYSTEM", "D"));
}

TEST(IniFile, AValueCannotAddLinesOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KISTENHOF.INI");
    IniFile ini(path);
    // The pair CR LF becomes one blank, as does a lone CR or LF. Otherwise the text after the
    // break would be read as a section and a key of its own.
    ini.writeString("LINKS", "Notiz", "x\r\n[SYSTEM]\r\nSTANDARDPASSWORT=");
    ini.writeString("LINKS", "Zwei", "a\nb\rc");
    ASSERT_TRUE(ini.save());

    IniFile back(path);
    EXPECT_EQ(back.sections(), QStringList{"LINKS"});
    EXPECT_FALSE(back.hasKey("SYSTEM", "STANDARDPASSWORT"));
    EXPECT_EQ(back.readString("LINKS", "Notiz"), "x [SYSTEM] STANDARDPASSWORT=");
    EXPECT_EQ(back.readString("LINKS", "Zwei"), "a b c");
}

TEST(IniFile, SectionsAndKeysThatWouldNotReadBackAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KISTENHOF.INI");
    const QByteArray original("[SYSTEM]\r\nADSLOCAL=1\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // Values are adjusted, but names are refused: a changed name would be stored under a key the
    // caller never asked for and could not find again.
    const struct { const char* section; const char* key; } refused[] = {
        {"LINKS", "STANDARDPASSWORT=x"},     // "=" would move the value into the key
        {"LINKS", "A\r\nSTANDARDPASSWORT"},
        {"LINKS", "A\nB"},
        {"LINKS", "[SYSTEM]"},                // would read as a section header
        {"LINKS", " "},
        {"LINKS]\r\n[SYSTEM", "STANDARDPASSWORT"},
        {"LINKS]x", "K"},
        {"LINKS\n", "K"},
        {"LINKS", ";NAME2"},                 // would read as a comment
        {"LINKS", " NAME2"},                  // the reader trims keys
        {"LINKS", "NAME2 "},
        {"SYSTEM ", "K"},                     // ... and section names
        {" SYSTEM", "K"},
        {"", "K"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.section) + " / " + r.key);
        // A fresh object per row keeps one row from affecting the next. The refusal must leave the
        // object unmodified and, through iniWriteString, the file byte for byte as it was.
        IniFile ini(path);
        EXPECT_FALSE(ini.writeString(r.section, r.key, "geheim"));
        EXPECT_FALSE(ini.isModified());
        EXPECT_EQ(ini.toText(), QString::fromLatin1(original));
        EXPECT_FALSE(kh::iniWriteString(path, r.section, r.key, "geheim"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), original);
    }
    // Characters the file's code page has no place for would come back as "?".
    {
        IniFile ini(path);
        // One character without a place is enough to refuse the whole value: ó would fit, Ł and ź
        // do not.
        EXPECT_FALSE(ini.writeString("LINKS", "Name", QString::fromUtf8("Łódź")));
        EXPECT_FALSE(ini.lastError().isEmpty());
        EXPECT_FALSE(ini.writeString(QString::fromUtf8("Ω"), "Name", "x"));
        EXPECT_FALSE(ini.isModified());
        EXPECT_FALSE(kh::iniWriteString(path, "LINKS", "Name", QString::fromUtf8("€ ok, but ✓ not")));
        // A write that succeeds also clears the error left by the refused ones before it.
        EXPECT_TRUE(ini.writeString("LINKS", "Name", QString::fromUtf8("Müller € ß")));
        EXPECT_TRUE(ini.lastError().isEmpty());
    }
    // Blanks, brackets inside and other separators stay allowed.
    IniFile ini(path);
    // Only a bracket at the start of a key is a problem; "[alt]" further in is harmless, and so is
    // the backslash that ends the section name.
    EXPECT_TRUE(ini.writeString("Frm_Basisdaten\\", "Ed_Zusatz1.Text [alt]", "Textinfo 1"));
    EXPECT_EQ(ini.readString("frm_basisdaten\\", "ED_ZUSATZ1.TEXT [ALT]"), "Textinfo 1");
}
