/*
 * Checks how amounts are turned into Polish words from a word file, first on the table class and
 * then through the report function built on it. The fixture writes word files into a temporary
 * folder of its own and loads them, so the tests control encoding, gaps and replaced files. The
 * table answers an amount outside its range with an empty text and a word it lacks with stars,
 * while the report function gives stars in both cases. The report function also keeps the words it
 * has read for a folder, which is why tests that call it depend on the order of writing and
 * asking.
 */
#include "documentflow/ZahlWort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using kh::Currency;
using kh::ZahlWortTabelle;

namespace {

// The usual Polish number words, written out here rather than taken from
// the shipped file.
const char* const kWorte = "[ZAHL]\r\n"
                           "1=jeden\r\n2=dwa\r\n3=trzy\r\n4=cztery\r\n5=pięć\r\n6=sześć\r\n7=siedem\r\n8=osiem\r\n"
                           "9=dziewięć\r\n10=dziesięć\r\n11=jedenaście\r\n12=dwanaście\r\n13=trzynaście\r\n"
                           "14=czternaście\r\n15=piętnaście\r\n16=szesnaście\r\n17=siedemnaście\r\n18=osiemnaście\r\n"
                           "19=dziewiętnaście\r\n20=dwadzieścia\r\n30=trzydzieści\r\n40=czterdzieści\r\n"
                           "50=pięćdziesiąt\r\n60=sześćdziesiąt\r\n70=siedemdziesiąt\r\n80=osiemdziesiąt\r\n"
                           "90=dziewięćdziesiąt\r\n100=sto\r\n200=dwieście\r\n300=trzysta\r\n400=czterysta\r\n"
                           "500=pięćset\r\n600=sześćset\r\n700=siedemset\r\n800=osiemset\r\n900=dziewięćset\r\n"
                           "1000=tysiąc\r\n4000=tysiące\r\n5000=tysięcy\r\n"
                           "1000000=milion\r\n2000000=miliony\r\n5000000=milionów\r\n";

// The parse result is dereferenced without a check, so pass well-formed amounts only.
Currency betrag(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

class ZahlWortTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the bytes unchanged and returns the path. The QFile is closed when it goes out of
    // scope, so the content is on disk before a caller opens the path. A file of the same name is
    // overwritten.
    QString schreibe(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The file name
    // is the same on each call, so a second call replaces the first file.
    ZahlWortTabelle geladen(const QByteArray& bytes)
    {
        ZahlWortTabelle t;
        EXPECT_TRUE(t.LadenZahlWortINI(schreibe(QStringLiteral("ZW_POLEN.INI"), bytes)));
        return t;
    }

    QTemporaryDir dir;
};

TEST_F(ZahlWortTest, AmountsInPolishWords)
{
    const ZahlWortTabelle t = geladen(QByteArray(kWorte));
    // The noun follows the group's number. A group of 2 to 4, or one ending so, takes "tysiące"
    // (22000, 124000), but 12 and 112 take "tysięcy", as does 101. A lone thousand is just
    // "tysiąc", yet after a million it becomes "jeden tysiąc". Amounts below 1 and from 1000000000
    // up give an empty text, and the sign is dropped.
    const struct { const char* betrag; const char* worte; } faelle[] = {
        {"0", ""},
        {"0.99", ""},
        {"1", "jeden"},
        {"11", "jedenaście"},
        {"15", "piętnaście"},
        {"19", "dziewiętnaście"},
        {"25", "dwadzieścia pięć"},
        {"100", "sto"},
        {"101", "sto jeden"},
        {"110", "sto dziesięć"},
        {"1000", "tysiąc"},
        {"1001", "tysiąc jeden"},
        {"2000", "dwa tysiące"},
        {"3000", "trzy tysiące"},
        {"7000", "siedem tysięcy"},
        {"12345", "dwanaście tysięcy trzysta czterdzieści pięć"},
        {"22000", "dwadzieścia dwa tysiące"},
        {"100000", "sto tysięcy"},
        {"101000", "sto jeden tysięcy"},
        {"112000", "sto dwanaście tysięcy"},
        {"124000", "sto dwadzieścia cztery tysiące"},
        {"1000000", "jeden milion"},
        {"1001000", "jeden milion jeden tysiąc"},
        {"2500000", "dwa miliony pięćset tysięcy"},
        {"5000000", "pięć milionów"},
        {"12000000", "dwanaście milionów"},
        {"22000000", "dwadzieścia dwa miliony"},
        {"999999999", "dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt dziewięć tysięcy "
                      "dziewięćset dziewięćdziesiąt dziewięć"},
        {"1000000000", ""},
        {"123.45", "sto dwadzieścia trzy 45/100"},
        {"-250.50", "dwieście pięćdziesiąt 50/100"},
        {"7.05", "siedem 05/100"},
        {"99.999", "sto"},          // rounded to cents first: no "100/100"
        {"42.004", "czterdzieści dwa"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(t.GetZahlwort_POL(betrag(f.betrag)), QString::fromUtf8(f.worte)) << f.betrag;
}

TEST_F(ZahlWortTest, WordsNeverHaveGapsOrDoubleBlanks)
{
    const ZahlWortTabelle t = geladen(QByteArray(kWorte));
    qint64 longest = 0;
    // The step is 102947 plus 0 to 96, which takes a bit under ten thousand samples through the
    // whole range. The varying part keeps the last digits from following a fixed pattern: 1 is
    // followed by 102949.
    for (qint64 n = 1; n < 1000000000; n += 7919 * 13 + (n % 97)) {
        const QString w = t.GetZahlwort_POL(Currency::fromInt(n));
        ASSERT_FALSE(w.isEmpty()) << n;
        ASSERT_FALSE(w.contains(QStringLiteral("  ")) || w.startsWith(u' ') || w.endsWith(u' ')) << n << " " << w.toStdString();
        ASSERT_NE(w, QStringLiteral("***")) << n;
        longest = std::max<qint64>(longest, w.size());
    }
    // The size counts QString characters, not UTF-8 bytes, so a Polish letter counts as one.
    EXPECT_LE(longest, kh::BruttoZahlwortLaenge);
}

// The section name is in lower case here and must be found all the same. The literals are split
// before a "c" because it is a hex digit and would otherwise be drawn into the escape in front of
// it.
TEST_F(ZahlWortTest, Windows1250FileReadsAlike)
{
    // ą B9, ę EA, ć E6, ś 9C, ó F3 in Windows-1250; the bytes are no valid UTF-8.
    const QByteArray cp1250 = "[zahl]\r\n1=jeden\r\n2=dwa\r\n5=pi\xEA\xE6\r\n12=dwana\x9C" "cie\r\n300=trzysta\r\n"
                              "40=czterdzie\x9C" "ci\r\n500=pi\xEA\xE6set\r\n1000=tysi\xB9" "c\r\n4000=tysi\xB9" "ce\r\n"
                              "5000=tysi\xEA" "cy\r\n2000000=miliony\r\n5000000=milion\xF3w\r\n";
    // The file holds just the words these three amounts need: 12345, for one, takes the keys 12,
    // 5000, 300, 40 and 5.
    const ZahlWortTabelle t = geladen(cp1250);
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(12345)), QStringLiteral("dwanaście tysięcy trzysta czterdzieści pięć"));
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(2500000)), QStringLiteral("dwa miliony pięćset tysięcy"));
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(5000000)), QStringLiteral("pięć milionów"));
}

TEST_F(ZahlWortTest, MissingWordGivesStarsNotAGap)
{
    // Key 300 is removed altogether, while key 4000 stays with an empty word. Both must count as
    // lacking: 12345 needs the first and 2000 the second.
    QByteArray ohne300 = QByteArray(kWorte).replace("300=trzysta\r\n", "");
    ohne300.replace("4000=tysiące", "4000=");
    const ZahlWortTabelle t = geladen(ohne300);
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(12345)), QStringLiteral("***"));
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(2000)), QStringLiteral("***"));
    // 12045 uses neither of the two keys, so a gap in the table spoils only the amounts that need
    // it.
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(12045)), QStringLiteral("dwanaście tysięcy czterdzieści pięć"));
}

TEST_F(ZahlWortTest, MissingFileKeepsTheTable)
{
    ZahlWortTabelle t = geladen(QByteArray(kWorte));
    // A load that fails returns false and must leave the words read before in place.
    EXPECT_FALSE(t.LadenZahlWortINI(dir.filePath(QStringLiteral("NICHTDA.INI"))));
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(2)), QStringLiteral("dwa"));
    // A file read again replaces every key, also with an empty word.
    EXPECT_TRUE(t.LadenZahlWortINI(schreibe(QStringLiteral("B.INI"), "[ZAHL]\r\n1=jeden\r\n")));
    // The second file has no key 2, so the earlier "dwa" must be gone rather than shine through.
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(2)), QStringLiteral("***"));
    EXPECT_EQ(t.GetZahlwort_POL(Currency::fromInt(1)), QStringLiteral("jeden"));
}

TEST_F(ZahlWortTest, ReportFieldByLanguageAndFile)
{
    // This folder exists but holds no word file, so the last check fails on the file and not on
    // the folder.
    const QString leer = dir.filePath(QStringLiteral("leer"));
    ASSERT_TRUE(QDir().mkpath(leer));
    const QString prog = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(prog));
    QFile f(QDir(prog).filePath(QStringLiteral("zw_polen.ini")));  // found without regard to case
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kWorte);
    // Closing flushes the buffered words before BruttoZahlwort opens the file itself.
    f.close();

    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog, betrag("123.45")), QStringLiteral("sto dwadzieścia trzy 45/100"));
    // For zero the table yields an empty text; the report field shows stars instead. The same
    // holds for 1000000000, the first amount beyond the range.
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog, Currency()), QStringLiteral("***"));
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog, Currency::fromInt(1000000000)), QStringLiteral("***"));
    // The folder does hold the words, so these stars come from the language alone.
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("DE"), prog, betrag("123.45")), QStringLiteral("***"));
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("NTV"), prog, betrag("123.45")), QStringLiteral("***"));
    // The words already read from the other folder must not be used for this one.
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), leer, betrag("123.45")), QStringLiteral("***"));
}

// The words are kept for the whole run, so this test relies on the fixture's fresh temporary
// folder: words kept for another test's folder cannot answer here.
TEST_F(ZahlWortTest, TheWordFileIsReadAtTheFirstDocumentOnly)
{
    const QString prog = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(prog));
    const QString datei = QDir(prog).filePath(QStringLiteral("ZW_POLEN.INI"));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kWorte);
    f.close();
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog, betrag("3")), QStringLiteral("trzy"));

    // Another document of the same run: a changed or removed file goes unread.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening with WriteOnly truncates the file. Reading it again would give "drei" for 3.
    f.write("[ZAHL]\r\n3=drei\r\n");
    f.close();
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog, betrag("3")), QStringLiteral("trzy"));
    ASSERT_TRUE(QFile::remove(datei));
    // The trailing slash must still mean the same folder. The amount 4 was not asked before, so
    // the answer shows that the whole table is kept and not just earlier results.
    EXPECT_EQ(kh::BruttoZahlwort(QStringLiteral("PLK"), prog + QStringLiteral("/"), betrag("4")), QStringLiteral("cztery"));
}

TEST_F(ZahlWortTest, ShippedWordFileHoldsTheStandardWords)
{
    QFile shipped(QStringLiteral(KH_SOURCE_DIR "/data/ZW_POLEN.INI"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The shipped bytes go through the same loader as the expected words, so both sides are
    // compared after decoding.
    const ZahlWortTabelle ausDatei = geladen(shipped.readAll());
    const ZahlWortTabelle erwartet = geladen(QByteArray(kWorte));
    // The comparison runs over the keys the table knows; any further key in the shipped file goes
    // unnoticed.
    for (const QString& key : ZahlWortTabelle::Schluessel())
        EXPECT_EQ(ausDatei.wort(key), erwartet.wort(key)) << key.toStdString();
}

} // namespace
