// The three converter files of the fixture list, byte for byte, against
// records written out here field by field from the record layouts.
#include "EdiFixture.h"

#include <QFile>

#include <utility>
#include <vector>

namespace kh::test {
namespace {

using Fields = std::vector<std::pair<int, QString>>;

// Windows-1252 bytes of the expected text (only "€" lies outside Latin-1 here).
QByteArray ansi(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("€"), QStringLiteral("\x01"));
    QByteArray b = t.toLatin1();
    b.replace('\x01', '\x80');
    return b;
}

// Puts CR LF after the last line as well as between the lines, since the export ends its last
// record the same way. An empty list would still give one CR LF.
QByteArray file(const QStringList& lines)
{
    return ansi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Line by line first (a readable failure), then the bytes.
void expectFile(const QByteArray& actual, const QStringList& expected)
{
    // The reverse of ansi(): Latin-1 turns each byte into the character of the same value, so the
    // euro byte arrives as U+0080 and is mapped back before the lines are compared with the
    // expected text.
    QString text = QString::fromLatin1(actual);
    text.replace(QChar(0x80), QStringLiteral("€"));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The closing CR LF leaves one empty piece after the split, which is no record. A file without
    // that line end would give the same lines here, so only the byte comparison at the end notices
    // it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Expected, not asserted: with a differing count the lines both sides have are still compared,
    // which shows where a record was dropped or added.
    EXPECT_EQ(lines.size(), expected.size());
    for (int i = 0; i < std::min(lines.size(), expected.size()); ++i) {
        if (lines[i] == expected[i])
            continue;
        // Counts the characters both lines share from the start. If one line is the beginning of
        // the other, the count stops at the shorter length and the message shows an empty text for
        // that side.
        int at = 0;
        while (at < lines[i].size() && at < expected[i].size() && lines[i][at] == expected[i][at])
            ++at;
        // The position is reported 1-based, so for a SEE record it can be looked up directly among
        // the field positions given to see().
        ADD_FAILURE() << "line " << i + 1 << " differs at position " << at + 1 << ": \""
                      << lines[i].mid(at, 20).toStdString() << "\" instead of \"" << expected[i].mid(at, 20).toStdString() << "\"";
    }
    // Compared as a plain condition, so a failure prints this short text and not two whole files;
    // the detail comes from the loop above.
    EXPECT_TRUE(actual == file(expected)) << "the bytes differ";
}

// An 800-character SEE record: each value at its 1-based position.
QString see(const Fields& fields)
{
    // Starts from blanks, so a position no field names is expected to be blank in the export too.
    // This is how the tests notice a value written where none belongs.
    QString line(800, QLatin1Char(' '));
    // Each value replaces exactly as many characters as it has, which keeps the length at 800: {4,
    // "381"} fills positions 4 to 6. Where fields overlap the later one wins without notice, and a
    // value running past position 800 would lengthen the record.
    for (const auto& [pos, value] : fields)
        line.replace(pos - 1, value.size(), value);
    return line;
}

// An RWE line: the prefix, then n fields with the given values.
QString rwe(const QString& prefix, int n, const Fields& fields)
{
    // Begins with n empty strings, so unset fields still get their separators: 13 fields with only
    // the first set to DP give DP and twelve semicolons. The field numbers are 1-based and must
    // lie within 1 to n.
    QStringList f(n);
    for (const auto& [i, value] : fields)
        f[i - 1] = value;
    // No separator is added between the two parts; the prefix has to end with its own semicolon.
    return prefix + f.join(QLatin1Char(';'));
}

// Both numbers need their 13 characters: the SEE trailer sets them side by side at 33, 46, 59 and
// 72, with the first amount at 85. Some RWE expectations repeat the digits as plain text, so a
// change here has to be made there too.
const QString ILN_RES = QStringLiteral("4012345000009");
const QString ILN_KD = QStringLiteral("4388410000008");

// Adds nothing to the fixture but gives these tests a suite name of their own, which TEST_P and
// the instantiation at the end must both use.
class EdiFilesTest : public EdiTest {};

// Runs without choosing a converter, so it also pins SEE as the format the fixture starts with;
// the VMR and RWE tests switch before they export.
TEST_P(EdiFilesTest, SeeListMatchesTheRecordLayouts)
{
    // Asserted, because the file name and the contents checked next mean nothing after a failed
    // export. List number 8 comes back in the name with five digits.
    ASSERT_TRUE(exportNow(8));
    EXPECT_EQ(run->ausgabeDatei, QStringLiteral("RL00008.TXT"));
    // Shared by the credit note and the invoice: both go to the same customer, so their 120
    // records must be identical.
    const Fields kopf120{{1, "120"}, {4, ILN_RES}, {34, "DE123456789"}, {61, ILN_KD}, {74, ILN_KD}, {100, "9"},
                         {103, ILN_KD}, {120, "Frischmarkt Süd"}, {225, "Hauptstr. 5"}, {330, "Kleinstadt"}, {365, "54321"}};
    // The apples: 4 x 25,00 = 100,00, less 5,00 and 1,00, gives 94,00 net, 6,58 tax and 100,58
    // gross. Zeros fill in front of the sign, hence 00000-6,00. A rate in a four-character field
    // loses its last digit (19,0), while position 330 has room for 19,00. The trailer takes the
    // credit note off: 129,14 - 10,70 = 118,44, with 94,00 - 10,00 = 84,00 net at 7 percent.
    const QStringList expected{
        // credit note 100
        see({{1, "100"}, {4, "381"}, {7, "100"}, {24, "20261202"}, {32, "20261202"}, {43, "100"}, {60, "20261202"},
             {85, "20261202"}, {93, "ABO"}, {96, "8"}, {113, "20261205"}, {121, "2"}, {219, "EUR"}, {237, "9"}, {418, "7"}}),
        see(kopf120),
        see({{1, "200"}, {4, "1"}, {10, "1"}, {11, "96385074"}, {24, "APF"}, {90, "Äpfel Elstar"}, {116, "Äpfel Elstar"},
             {146, "ÄPFEL ELST"}, {156, "PCE"}, {179, "PCE"}, {202, "000010,000"}, {222, "PCE"}, {225, "0010"},
             {310, "0000010,00"}, {330, "7,00"}, {335, "0000010,70"}, {345, "000000,70"}, {463, "0000010,00"},
             {473, "0000000,00"}, {493, "N"}}),
        see({{1, "220"}, {4, "0000010,00"}, {14, "0000010,00"}, {24, "0001"}, {28, "PCE"}}),
        see({{1, "200"}, {4, "2"}, {10, "2"}, {11, "KA-1"}, {24, "KA-1"}, {90, "Äpfel Elstar"}, {156, "PCE"},
             {202, "0000010,00"}}),
        see({{1, "300"}, {4, "2"}, {9, "0000010,70"}, {19, "0000000,00"}, {214, "0000010,00"}, {224, "0000010,00"},
             {244, "0000000,70"}, {264, "0000010,70"}}),
        // invoice 100
        see({{1, "100"}, {4, "380"}, {7, "100"}, {24, "20261201"}, {32, "20261130"}, {43, "LS-55"}, {60, "20261130"},
             {68, "A-1"}, {85, "20261128"}, {93, "ABO"}, {96, "8"}, {113, "20261205"}, {121, "2"}, {219, "EUR"},
             {237, "9"}, {418, "7"}}),
        see(kopf120),
        see({{1, "200"}, {4, "1"}, {10, "1"}, {11, "96385074"}, {24, "APF"}, {90, "Äpfel Elstar"}, {116, "Äpfel Elstar"},
             {146, "ÄPFEL ELST"}, {156, "PCE"}, {179, "PCE"}, {202, "000040,000"}, {222, "PCE"}, {225, "0010"},
             {310, "0000094,00"}, {330, "7,00"}, {335, "0000100,58"}, {345, "000006,58"}, {463, "0000040,00"},
             {473, "00000-6,00"}, {493, "N"}}),
        see({{1, "220"}, {4, "0000025,00"}, {14, "0000025,00"}, {24, "0001"}, {28, "PCE"}}),
        see({{1, "230"}, {4, "A"}, {7, "3"}, {8, "1"}, {9, "7,00"}, {13, "5,00"}, {17, "0000005,00"}, {37, "RABATT"},
             {81, "DI"}, {144, "PCE"}}),
        see({{1, "230"}, {4, "A"}, {7, "3"}, {8, "1"}, {9, "7,00"}, {13, "1,00"}, {17, "0000001,00"}, {37, "ENTSORGUNG"},
             {81, "DI"}, {144, "PCE"}}),
        see({{1, "200"}, {4, "2"}, {10, "2"}, {11, "KA-1"}, {24, "KA-1"}, {90, "Äpfel Elstar"}, {156, "PCE"},
             {202, "0000010,00"}}),
        // line 2 is a text line: counted (3), no record
        see({{1, "200"}, {4, "4"}, {10, "0"}, {24, "BAN"}, {90, "Bananen € Aktion"}, {116, "Bananen € Aktion"},
             {146, "BANANEN €"}, {156, "PCE"}, {179, "PCE"}, {202, "000012,500"}, {222, "PCE"}, {225, "0001"},
             {310, "0000018,00"}, {330, "19,00"}, {335, "0000021,42"}, {345, "000003,42"}, {463, "0000012,50"},
             {473, "00000-2,00"}, {493, "N"}}),
        see({{1, "220"}, {4, "0000001,60"}, {14, "0000001,60"}, {24, "0001"}, {28, "PCE"}}),
        see({{1, "230"}, {4, "A"}, {7, "3"}, {8, "1"}, {9, "19,0"}, {13, "10,0"}, {17, "0000002,00"}, {37, "RABATT"},
             {81, "DI"}, {144, "PCE"}}),
        see({{1, "200"}, {4, "5"}, {10, "0"}, {24, "PF"}, {90, "Pfandkiste"}, {116, "Pfandkiste"}, {146, "PFANDKISTE"},
             {156, "PCE"}, {179, "PCE"}, {202, "000004,000"}, {222, "PCE"}, {225, "0000"}, {276, "J"},
             {310, "0000006,00"}, {330, "19,00"}, {335, "0000007,14"}, {345, "000001,14"}, {463, "0000004,00"},
             {473, "0000000,00"}, {493, "J"}}),
        see({{1, "220"}, {4, "0000001,50"}, {14, "0000001,50"}, {24, "0001"}, {28, "PCE"}}),
        see({{1, "200"}, {4, "6"}, {10, "1"}, {11, "96385074"}, {24, "PET"}, {90, "Petersilie gratis"},
             {116, "Petersilie gratis"}, {146, "PETERSILIE"}, {156, "PCE"}, {179, "PCE"}, {212, "000001,000"},
             {222, "PCE"}, {225, "0001"}, {310, "0000000,00"}, {330, "7,00"}, {335, "0000000,00"}, {345, "000000,00"},
             {463, "0000001,00"}, {473, "0000000,00"}, {493, "N"}}),
        see({{1, "220"}, {4, "0000000,00"}, {14, "0000000,00"}, {24, "0001"}, {28, "PCE"}}),
        see({{1, "300"}, {4, "6"}, {9, "0000129,14"}, {19, "0000000,00"}, {214, "0000118,00"}, {224, "0000118,00"},
             {244, "0000006,58"}, {264, "0000129,14"}}),
        // list trailer: VAT rows in the order first met (7, 0, 19); the credit note subtracted
        see({{1, "500"}, {4, "393"}, {7, "8"}, {24, "20261205"}, {33, ILN_RES}, {46, ILN_KD}, {59, ILN_RES}, {72, ILN_KD},
             {85, "0000118,44"}, {95, "7,00"}, {99, "0000084,00"}, {109, "0000005,88"}, {143, "19,0"},
             {147, "0000024,00"}, {157, "0000004,56"}, {167, "EUR"}, {236, "0000118,44"}, {246, "7,00"},
             {263, "0000010,44"}, {273, "0000108,00"}, {283, "0000084,00"}, {293, "0000000,00"}, {303, "0000024,00"}}),
    };
    const QByteArray bytes = exportedFile();
    expectFile(bytes, expected);
    // Splitting at LF alone leaves the CR on each record, hence 801. This measures the export
    // itself: an overlong value in see() would lengthen the expected record too, and the
    // comparison above could then agree on a wrong length.
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.size(), 801) << line.left(3).toStdString();   // 800 and the CR
        }
    }
}

// The expected lines are the segments one by one, although the export writes a document's head,
// each item and its end as groups; the CR LF within a group and after it look alike in the file.
TEST_P(EdiFilesTest, VmrListMatchesTheSegmentTable)
{
    // Has to come before the export, which writes the file in the format set at that moment.
    setConverter(QStringLiteral("VMR"));
    ASSERT_TRUE(exportNow(8));
    // The supplier's address is one ready text after the number, whereas the customer's line is
    // joined from name, postcode, town and street, in that order and with single blanks.
    const QString nadsu = QStringLiteral("1NADSU ") + ILN_RES + QStringLiteral(" Obsthof Müller,Marktstr. 1,12345 Großstadt");
    const QString nadby = QStringLiteral("1NADBY ") + ILN_KD + QStringLiteral(" Frischmarkt Süd 54321 Kleinstadt Hauptstr. 5");
    // Amounts are filled with zeros to 13 characters and rates to 5: 129.14 becomes 000000129.140,
    // 7 becomes 07.00. An eight-digit article code is right-justified to ten, a 13-digit one stays
    // whole, and an empty one leaves ten blanks. The apples count 4 here but 40 in the SEE file,
    // because preisart 0 selects kartAnzahl. The credit note has a single rate, so its second tax
    // block is left out; the invoice's second is 24.00 x 19 percent = 4.560.
    const QStringList expected{
        // interchange entry: a line of 68 characters (the last list number before the run), then 30 blanks
        QStringLiteral("0UNB") + QString(38, QLatin1Char(' ')) + QStringLiteral("ZOZK-7700007  INVOICD  93A"),
        QString(30, QLatin1Char(' ')),
        QStringLiteral("1BGM381100,RX UNION"), QStringLiteral("1DTM137021226  2"), QStringLiteral("1RFFDQ 100"),
        QStringLiteral("1DTM171021226  2"), nadsu, QStringLiteral("1RFFFC 12/345/67890"), nadby,
        QStringLiteral("1RFFAPI10102"), QStringLiteral("1CUX   EUR00010001.000"),
        QStringLiteral("3LIN     96385074EN   "), QStringLiteral("3PIA   APF                 00000SA"),
        QStringLiteral("3IMD   Äpfel Elstar"), QStringLiteral("3QTYE  000000001.000"), QStringLiteral("3MOA   000000010.000"),
        QStringLiteral("3PRIAAA000000010.000"), QStringLiteral("3TAX   07.00"),
        QStringLiteral("5MOA   000000010.700"), QStringLiteral("5TAX   07.00"), QStringLiteral("5MOS79 000000010.000"),
        QStringLiteral("5MOS176000000000.700"),
        QStringLiteral("1BGM380100,RX UNION"), QStringLiteral("1DTM137011226  2"), QStringLiteral("1RFFDQ LS-55"),
        QStringLiteral("1DTM171301126  2"), nadsu, QStringLiteral("1RFFFC 12/345/67890"), nadby,
        QStringLiteral("1RFFAPI10102"), QStringLiteral("1PAT22 010D"), QStringLiteral("1PAT12 2.000"),
        QStringLiteral("1PAT22 030D"), QStringLiteral("1CUX   EUR00010001.000"),
        QStringLiteral("3LIN     96385074EN   "), QStringLiteral("3PIA   APF                 00000SA"),
        QStringLiteral("3IMD   Äpfel Elstar"), QStringLiteral("3QTYE  000000004.000"), QStringLiteral("3MOA   000000094.000"),
        QStringLiteral("3PRIAAA000000025.000"), QStringLiteral("3TAX   07.00"),
        QStringLiteral("3LIN   4000000000013EN   "), QStringLiteral("3PIA   BAN                 00000SA"),
        QStringLiteral("3IMD   Bananen € Aktion"), QStringLiteral("3QTYE  000000012.500"), QStringLiteral("3MOA   000000018.000"),
        QStringLiteral("3PRIAAA000000001.600"), QStringLiteral("3TAX   19.00"),
        QStringLiteral("3LIN             EN   "), QStringLiteral("3PIA   PF                  00000SA"),
        QStringLiteral("3IMDC  Pfandkiste"), QStringLiteral("3QTYE  000000004.000"), QStringLiteral("3MOA   000000006.000"),
        QStringLiteral("3PRIAAA000000001.500"), QStringLiteral("3TAX   19.00"),
        QStringLiteral("3LIN     96385074EN   "), QStringLiteral("3PIA   PET                 00000SA"),
        QStringLiteral("3IMD   Petersilie gratis"), QStringLiteral("3QTYE  000000001.000"), QStringLiteral("3MOA   000000000.000"),
        QStringLiteral("3PRIAAA000000000.000"), QStringLiteral("3TAX   07.00"),
        QStringLiteral("5MOA   000000129.140"), QStringLiteral("5TAX   07.00"), QStringLiteral("5MOS79 000000094.000"),
        QStringLiteral("5MOS176000000006.580"), QStringLiteral("5TAX   19.00"), QStringLiteral("5MOS79 000000024.000"),
        QStringLiteral("5MOS176000000004.560"),
    };
    expectFile(exportedFile(), expected);
}

TEST_P(EdiFilesTest, RweListMatchesTheRecordTables)
{
    setConverter(QStringLiteral("RWE"));
    ASSERT_TRUE(exportNow(8));
    // Builds the five leading fields of a record with the closing semicolon rwe() relies on. Both
    // documents have number 100, so only the type, 381 or 380, tells their records apart.
    const auto pre = [](const char* satz, const char* typ) {
        return QString::fromLatin1(satz) + QLatin1Char(';') + QLatin1String(typ) + QLatin1Char(';') + ILN_RES
               + QStringLiteral(";;100;");
    };
    // Items are numbered 1, 3, 4, 5: the text line uses up number 2 without a record, and the
    // packaging row of the SEE file does not count here. Item amounts stand before discount, so
    // 100,00 + 20,00 + 6,00 make the 126,00 of record 400, beside 118,00 net, 11,14 tax and 129,14
    // gross. Record 300 comes once per rate and repeats the document's totals each time.
    const QStringList expected{
        rwe(pre("100", "381"), 40, {{2, ILN_KD}, {8, "02.12.2026"}, {11, "100"}, {13, "02.12.2026"}, {15, "EUR"},
                                    {19, "12/345/67890"}, {20, "DE123456789"}, {22, "10102"}, {30, "4388410000008"}, {31, "RWE"}}),
        rwe(pre("120", "381"), 13, {{1, "DP"}}),
        rwe(pre("200", "381"), 44, {{1, "1"}, {2, "4000000000006"}, {3, "Äpfel Elstar"}, {4, "APF"}, {7, "10,00000"},
                                    {8, "STK"}, {9, "10,0000"}, {10, "10,00"}, {17, "1"}, {18, "7,00"}, {34, "STK"}, {35, "J"}}),
        rwe(pre("300", "381"), 17, {{1, "10,00"}, {2, "0,00"}, {3, "0,00"}, {4, "0,00"}, {11, "10,00"}, {12, "7,00"},
                                    {13, "0,70"}, {14, "10,70"}}),
        rwe(pre("400", "381"), 15, {{1, "10,00"}, {8, "10,00"}, {9, "0,70"}, {10, "10,70"}, {11, "EGM"}}),

        rwe(pre("100", "380"), 40, {{2, ILN_KD}, {8, "01.12.2026"}, {9, "A-1"}, {13, "30.11.2026"}, {15, "EUR"},
                                    {19, "12/345/67890"}, {20, "DE123456789"}, {22, "10102"}, {30, "4388410000008"}, {31, "RWE"}}),
        rwe(pre("120", "380"), 13, {{1, "DP"}}),
        rwe(pre("200", "380"), 44, {{1, "1"}, {2, "4000000000006"}, {3, "Äpfel Elstar"}, {4, "APF"}, {7, "40,00000"},
                                    {8, "STK"}, {9, "25,0000"}, {10, "100,00"}, {17, "1"}, {18, "7,00"}, {34, "STK"}, {35, "J"}}),
        rwe(pre("220", "380"), 7, {{1, "1"}, {2, "1"}, {4, "5,0000"}, {5, "-5,0000"}}),
        rwe(pre("200", "380"), 44, {{1, "3"}, {2, "4000000000013"}, {3, "Bananen € Aktion"}, {4, "BAN"}, {7, "12,50000"},
                                    {8, "KG"}, {9, "1,6000"}, {10, "20,00"}, {17, "1"}, {18, "19,00"}, {34, "KG"}, {35, "J"}}),
        rwe(pre("220", "380"), 7, {{1, "3"}, {2, "1"}, {4, "10,0000"}, {5, "-2,0000"}}),
        rwe(pre("200", "380"), 44, {{1, "4"}, {3, "Pfandkiste"}, {4, "PF"}, {7, "4,00000"}, {8, "STK"}, {9, "1,5000"},
                                    {10, "6,00"}, {17, "1"}, {18, "19,00"}, {34, "STK"}, {35, "J"}}),
        rwe(pre("200", "380"), 44, {{1, "5"}, {2, "96385074"}, {3, "Petersilie gratis"}, {4, "PET"}, {7, "1,00000"},
                                    {8, "STK"}, {9, "0,0000"}, {10, "0,00"}, {17, "1"}, {18, "7,00"}, {34, "STK"}, {35, "J"}}),
        rwe(pre("300", "380"), 17, {{1, "94,00"}, {2, "24,00"}, {3, "0,00"}, {4, "0,00"}, {11, "94,00"}, {12, "7,00"},
                                    {13, "6,58"}, {14, "129,14"}}),
        rwe(pre("300", "380"), 17, {{1, "94,00"}, {2, "24,00"}, {3, "0,00"}, {4, "0,00"}, {11, "24,00"}, {12, "19,00"},
                                    {13, "4,56"}, {14, "129,14"}}),
        rwe(pre("310", "380"), 8, {{1, "7,00"}, {2, "1"}, {5, "-5,00"}}),
        rwe(pre("310", "380"), 8, {{1, "19,00"}, {2, "1"}, {5, "-2,00"}}),
        rwe(pre("400", "380"), 15, {{1, "126,00"}, {8, "118,00"}, {9, "11,14"}, {10, "129,14"}, {11, "EGM"}}),
    };
    expectFile(exportedFile(), expected);
}

// A line without a description still gets its description segment: the
// tag alone, padded to seven.
TEST_P(EdiFilesTest, VmrLineWithoutDescriptionKeepsItsSegment)
{
    setConverter(QStringLiteral("VMR"));
    // Emptied before the export, which is to find the line with no text. Only the bananas are
    // changed, so the other items keep their descriptions.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_BEZEICHNUNG = '' WHERE BP_HAUPTARTIKEL = 'BAN'"));
    ASSERT_TRUE(exportNow(8));
    const QString text = QString::fromLatin1(exportedFile());
    // The segments before and after are part of the text sought, which pins the place of the bare
    // tag and its three padding blanks. No euro sign has to be mapped back, as it stood only in
    // the emptied description.
    EXPECT_TRUE(text.contains(QStringLiteral("3PIA   BAN                 00000SA\r\n3IMD   \r\n3QTYE  000000012.500\r\n")));
}

// A discount on a line whose rate is none of the four classes is written
// with its line but summed in no discount record.
TEST_P(EdiFilesTest, RweDiscountOfAnUnknownRateIsNotSummed)
{
    setConverter(QStringLiteral("RWE"));
    // 16 takes the place of 19 on the one 19 percent line that has a discount. The deposit crate
    // keeps 19 but has none, so no discount record for 19 may remain either.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_STSATZ = 16 WHERE BP_HAUPTARTIKEL = 'BAN'"));
    ASSERT_TRUE(exportNow(8));
    const QString text = QString::fromLatin1(exportedFile());
    // The discount record of item 3 itself, found by the end of its prefix and its seven fields:
    // 10 percent, -2,00.
    EXPECT_TRUE(text.contains(QStringLiteral(";;100;3;1;;10,0000;-2,0000;;\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("310;380;4012345000009;;100;16")));
    // Guards against the discount being booked under the neighbouring known rate instead of being
    // left out of the sums.
    EXPECT_FALSE(text.contains(QStringLiteral("310;380;4012345000009;;100;19,00")));
    // Shows that discount records are still written, and in the form the two searches above
    // assume; without it they would also pass on a file with no 310 record at all.
    EXPECT_TRUE(text.contains(QStringLiteral("310;380;4012345000009;;100;7,00;1;;;-5,00;;;\r\n")));
}

// The TEST_P bodies are only patterns until the suite is instantiated with parameters; without
// this line none of them would be run.
KH_INSTANTIATE_DB_TEST(EdiFilesTest);

} // namespace
} // namespace kh::test
