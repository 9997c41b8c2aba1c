// The KNE files against bytes written by hand from their record layouts.
#include "accounting/common/formats/KneFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::kne;

namespace {

// The explicit length keeps zero bytes inside a literal, which a plain const char* conversion
// would stop at. BYTES passes sizeof - 1 to drop the terminator. Literals are broken after a hex
// escape, as in "\x1D\x18" "1", because the escape would otherwise swallow following characters
// that are hex digits.
QByteArray B(const char* s, size_t n)
{
    return QByteArray(s, qsizetype(n));
}
#define BYTES(lit) B(lit, sizeof(lit) - 1)

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QByteArray blocksOf(QByteArray content)
{
    // The outer % 256 matters for content that already fills its blocks: 256 bytes get 0 more, not
    // another 256. A content of 93 bytes gets 163 zeros.
    content.append((256 - content.size() % 256) % 256, '\0');
    return content;
}

// Every data file: whole blocks, the last seven bytes of each 0x00.
void expectBlocks(const QByteArray& bytes)
{
    // ASSERT leaves only this helper, not the test that called it. The index i counts from 0, so
    // data may use 0 to 248, which is 249 bytes; the message adds 1 to name the byte counted from
    // 1.
    ASSERT_EQ(bytes.size() % 256, 0);
    for (qsizetype b = 0; b < bytes.size(); b += 256)
        for (int i = 249; i < 256; ++i)
            EXPECT_EQ(bytes[b + i], '\0') << "block at " << b << " byte " << i + 1;
}

const QByteArray Version = BYTES("1,4,4,SELF");

// Gives each test its own directory and collects what the writers report. The sinks hold this, so
// the object has to stay where it is and outlive the files that report to it.
struct Files
{
    QTemporaryDir dir;
    QStringList warnings, protocol;
    KneSinks sinks{[this](const QString& l) { warnings << l; }, [this](const QString& l) { protocol << l; }};
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// A booking in euros with fixed accounts, so that a test varies just amount, date and text. The
// amount is a signed count of cents and the date is day and month, "1501" for 15 January.
KneBooking booking(const char* amount, const char* date, const char* text = "Rechnung")
{
    KneBooking b;
    b.amount = QString::fromLatin1(amount);
    b.account = "8400";
    b.documentNumber = "4711";
    b.date = QString::fromLatin1(date);
    b.bookingAccount = "10001";
    b.text = QString::fromUtf8(text);
    b.currency = "EUR";
    return b;
}

// The header record and version record of the booking file, by hand.
QByteArray bookingHead()
{
    // Matches WriteHeader("A", "1234", "42", "0107", "150107", "310107", versionText(4)), with the
    // numbers filled up by leading zeros. It is 93 bytes long: 80 for the header, then 0xB5, ten
    // bytes of Version, 0x1C and "y". The tests below use 93 as the offset of the first booking.
    return BYTES("\x1D\x18" "1" "1  " "11" "A " "0001234" "00042" "000107" "150107" "310107" "001" "    ")
           + QByteArray(16, ' ') + QByteArray(16, ' ') + "y" + BYTES("\xB5") + Version + BYTES("\x1Cy");
}

} // namespace

// Runs a whole hand-over without a single record and compares all three files in full. The control
// file describes the two data files, so its entries are written from their getters after both have
// been finished.
TEST(KneFiles, EmptyRunGivesOneBlockPerDataFileAndTwoControlEntries)
{
    Files f;
    {
        // The two 2s come back in the control file's header as "00002" "00002", one for each data
        // file announced.
        TKNEControlfile ev(f.path("EV01"), "1234", "1234", 2, 2);
        TKNEStammdatenfile master(f.path("ED00001"), f.sinks);
        TKNEBuchungsfile bookings(f.path("ED00002"), f.sinks);
        ev.WriteHeader();
        master.WriteHeader("A", "1234", "42", "07", versionText(4));
        bookings.WriteHeader("A", "1234", "42", "0107", "999949", "000050", versionText(4));
        // Finish() comes before the entries because they carry the block count, and the end record
        // and the filling of the last block belong to it.
        master.Finish();
        bookings.Finish();
        ev.WriteEntry(1, master.ApplicationNumber(), master.BlockCount(), master.PeriodFrom(), master.PeriodTo(), "A",
                      "42", "18907", versionText(4));
        ev.WriteEntry(2, bookings.ApplicationNumber(), bookings.BlockCount(), bookings.PeriodFrom(),
                      bookings.PeriodTo(), "A", "42", "0107", versionText(4));
        // Nothing under a final name before the commit.
        EXPECT_FALSE(QFile::exists(f.path("ED00001")));
        // The final names appear with commit(). The data files go first and the control file that
        // lists them last.
        master.commit();
        bookings.commit();
        ev.commit();
    }
    // The short number "07" becomes "018907" in the master header, and the master file has no
    // period, so this header is 65 bytes against 80 for bookings. With 13 bytes of version record
    // the first master record starts at 78.
    const QByteArray masterHead = BYTES("\x1D\x18" "1" "1  " "13" "A " "0001234" "00042" "018907" "    ")
                                  + QByteArray(16, ' ') + QByteArray(16, ' ') + "y";
    ASSERT_EQ(masterHead.size(), 65);
    const QByteArray ed1 = readAll(f.path("ED00001"));
    EXPECT_EQ(ed1, blocksOf(masterHead + BYTES("\xB6") + Version + BYTES("\x1Cy") + "z"));

    const QByteArray bookingHeadEmpty =
        BYTES("\x1D\x18" "1" "1  " "11" "A " "0001234" "00042" "000107" "999949" "000050" "001" "    ")
        + QByteArray(32, ' ') + "y";
    ASSERT_EQ(bookingHeadEmpty.size(), 80);
    const QByteArray ed2 = readAll(f.path("ED00002"));
    // With no bookings the total is zero, written as "x0y", and the closing "z" follows directly.
    EXPECT_EQ(ed2, blocksOf(bookingHeadEmpty + BYTES("\xB5") + Version + BYTES("\x1Cy") + "x0yz"));

    // The control file is made of 128-byte records and is not filled up to 256: header and two
    // entries give 384 bytes.
    const QByteArray header = "1  " "   " "0001234" "1234     " " " "00002" "00002" + QByteArray(95, ' ');
    // The master entry has blanks where the booking entry has its period, 10 and 6 characters
    // wide. In the booking entry the start "999949" is filled to ten digits as "0000999949", while
    // the end keeps its six.
    const QByteArray entry1 = "V" "00001" "13" "0A" "0001234" "00042" "018907" "          " "      " "001" "    "
                              "00001" "001" " " "1" "1,4,4,SELF    " + QByteArray(53, ' ');
    const QByteArray entry2 = "V" "00002" "11" "0A" "0001234" "00042" "000107" "0000999949" "000050" "001" "    "
                              "00001" "001" " " "1" "1,4,4,SELF    " + QByteArray(53, ' ');
    ASSERT_EQ(header.size(), 128);
    ASSERT_EQ(entry1.size(), 128);
    EXPECT_EQ(readAll(f.path("EV01")), header + entry1 + entry2);
    EXPECT_TRUE(f.warnings.isEmpty());
}

// Each case writes one booking into a fresh file and looks at the bytes behind the 93 of the head.
// The longest record has 57 bytes and ends at 150, well inside the first block, so no filling can
// shift the offset.
TEST(KneFiles, BookingRecordsByteForByte)
{
    struct Case
    {
        const char* what;
        KneBooking b;
        QByteArray expected;
    };
    // Both dates lose their leading zero: "0502" is written as d502 and the due date "040207" as
    // 40207.
    KneBooking due = booking("+11900", "0502");
    due.dueDate = "040207";
    // The cost unit field holds two characters, so "KTR1" leaves "KT", while the cost centre "KS1"
    // is kept whole.
    KneBooking parts = booking("-550", "1501");
    parts.costUnit = "KTR1";
    parts.costCentre = "KS1";
    parts.vatNumber = "DE123";
    // Currencies are given here as list numbers: "6" is written as USD and "99" as EUR. The base
    // amount loses its plus sign, "+100" becoming m100, whereas the booking's own amount keeps it.
    KneBooking foreign = booking("+33", "1501");
    foreign.currency = "6";
    foreign.baseAmount = "+100";
    foreign.baseCurrency = "99";
    foreign.rate = "333333";
    const Case cases[] = {
        {"the 44-byte record", booking("+11900", "1501"),
         BYTES("+11900a8400\xBD" "4711\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cy")},
        {"date and due date without leading zeros", due,
         BYTES("+11900a8400\xBD" "4711\x1C\xBE" "40207\x1C" "d502e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cy")},
        {"cost unit cut to two, cost centre, VAT number", parts,
         BYTES("-550lKTa8400\xBD" "4711\x1C" "d1501e10001\xBBKS1\x1C\x1E" "Rechnung\x1C\xBA" "DE123\x1C\xB3" "EUR\x1Cy")},
        {"foreign currency", foreign,
         BYTES("+33a8400\xBD" "4711\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "USD\x1Cm100\xB4" "EUR\x1Cn333333y")},
    };
    for (const Case& c : cases) {
        Files f;
        TKNEBuchungsfile file(f.path("ED00002"), f.sinks);
        file.WriteHeader("A", "1234", "42", "0107", "150107", "310107", versionText(4));
        file.WriteRecord(c.b);
        file.Finish();
        // bytes() is read without a commit, so these tests need no file under its final name.
        EXPECT_EQ(file.bytes().mid(93, c.expected.size()), c.expected) << c.what;
        // The end record follows at once.
        EXPECT_TRUE(file.bytes().mid(93 + c.expected.size(), 1) == "x" || file.bytes().mid(93 + c.expected.size(), 1) == "w")
            << c.what;
        EXPECT_EQ(file.bytes().left(93), bookingHead()) << c.what;
    }
    EXPECT_EQ(BYTES("+11900a8400\xBD" "4711\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cy").size(), 44);
}

// The end record holds the sum of the signed amounts as letter and magnitude: +500 and -1000 give
// -500, written "w500". Two amounts of 2000000000 make 4000000000, which a signed 32-bit sum would
// turn into -294967296.
TEST(KneFiles, RunningTotalEndsTheBookingFileAndDoesNotOverflow)
{
    struct Case
    {
        QList<const char*> amounts;
        QByteArray end;
    };
    const Case cases[] = {
        {{"+500", "-1000"}, "w500yz"},
        {{"+2000000000", "+2000000000"}, "x4000000000yz"},  // 40 million, beyond a 32-bit count
        {{"+100", "-100"}, "x0yz"},
    };
    for (const Case& c : cases) {
        Files f;
        TKNEBuchungsfile file(f.path("ED00002"), f.sinks);
        file.WriteHeader("A", "1234", "42", "0107", "150107", "310107", versionText(4));
        for (const char* a : c.amounts)
            file.WriteRecord(booking(a, "1501"));
        file.Finish();
        // The zeros that fill the block stand behind the end record, so they are removed from a
        // copy before endsWith can see it.
        const QByteArray content = QByteArray(file.bytes()).replace('\0', QByteArray());
        EXPECT_TRUE(content.endsWith(c.end)) << c.end.toStdString();
    }
}

TEST(KneFiles, BlockRuleKeepsRecordsWithinTheFirst249BytesOfABlock)
{
    // After the 93 bytes of header and version record, a record of 107 bytes
    // brings the block to 200; a document number of n characters gives a record of 17 + n bytes.
    auto recordOf = [](int length) {
        // The 17 fixed bytes are "+1", "a1", 0xBD and 0x1C around the number, "d11", "e1", 0xB3,
        // "EUR", 0x1C and "y". The text stays empty because an empty text adds no bytes; any text
        // would upset the count.
        KneBooking b;
        b.amount = "+1";
        b.account = "1";
        b.documentNumber = QString(length - 17, QLatin1Char('9'));
        b.date = "11";
        b.bookingAccount = "1";
        b.currency = "99";
        return b;
    };
    struct Case
    {
        int length;
        qsizetype expectedStart;
    };
    // Both sides of the limit: 200 + 49 = 249 just fits and the record stays in the first block,
    // 200 + 50 = 250 does not and the record moves whole to 256.
    const Case cases[] = {{49, 200}, {50, 256}};
    for (const Case& c : cases) {
        Files f;
        TKNEBuchungsfile file(f.path("ED00002"), f.sinks);
        file.WriteHeader("A", "1234", "42", "0107", "150107", "310107", versionText(4));
        file.WriteRecord(recordOf(107));
        // The cases rest on this position, 93 + 107 = 200, so the test stops if the helper's
        // record has another length.
        ASSERT_EQ(file.bytesWritten(), 200);
        file.WriteRecord(recordOf(c.length));
        EXPECT_EQ(file.bytesWritten(), c.expectedStart + c.length) << c.length;
        EXPECT_EQ(file.bytes().mid(c.expectedStart, 3), "+1a") << c.length;
        file.Finish();
        // In the first case the block is exactly full, so the end record has to open a second one.
        // In the second case it follows the moved record at 306. Either way the file ends with two
        // blocks.
        expectBlocks(file.bytes());
        EXPECT_EQ(file.BlockCount() * 256, file.bytes().size());
    }
}

// The fields of this debtor add up to 354 bytes, more than a block can hold, so the record cannot
// be moved whole and has to be divided between fields. From 78 the first four fields reach 218;
// the street field with its 107 bytes would end at 325 and cannot lie in the first block.
TEST(KneFiles, LongMasterRecordIsSplitBetweenFieldsNeverAcrossABlock)
{
    Files f;
    TKNEStammdatenfile file(f.path("ED00001"), f.sinks);
    file.WriteHeader("A", "1234", "42", "07", versionText(4));
    KneDebtor d;
    d.account = "10001";
    d.name = QString(100, QLatin1Char('N'));
    d.street = QString(100, QLatin1Char('S'));
    d.town = "Berlin";
    d.bankName = QString(100, QLatin1Char('B'));
    file.WriteDebitor(d);
    file.Finish();
    const QByteArray& bytes = file.bytes();
    expectBlocks(bytes);
    // Walk the fields: each "t" ... 0x1C "y" lies within one block's first 249 bytes.
    QList<QByteArray> fields;
    qsizetype pos = 78;
    while (pos < bytes.size()) {
        // Zeros are filling between blocks and may be skipped, since a field starts with "t".
        if (bytes[pos] == '\0') {
            ++pos;
            continue;
        }
        if (bytes[pos] == 'z')
            break;
        // If the end mark is missing, indexOf gives -1 and end becomes 1. That is below pos, so
        // the assertion stops the test instead of letting the walk loop.
        const qsizetype end = bytes.indexOf("\x1Cy", pos) + 2;
        ASSERT_GT(end, pos);
        // end points behind the field, so end - 1 is its last byte; it has to share the block of
        // the first and stay below index 249.
        EXPECT_EQ(pos / 256, (end - 1) / 256) << "field at " << pos;
        EXPECT_LT((end - 1) % 256, 249) << "field at " << pos;
        fields << bytes.mid(pos, end - pos);
        pos = end;
    }
    // Fields come in ascending number, not in the order they were set: the town t107 stands before
    // the street t108. Fields left empty, such as the postal code, are missing altogether.
    const QList<QByteArray> expected{BYTES("t101\x1E" "2\x1Cy"), BYTES("t102\x1E" "10001\x1Cy"),
                                     "t103\x1E" + QByteArray(100, 'N') + "\x1Cy", BYTES("t107\x1E" "Berlin\x1Cy"),
                                     "t108\x1E" + QByteArray(100, 'S') + "\x1Cy",
                                     "t130\x1E" + QByteArray(100, 'B') + "\x1Cy"};
    EXPECT_EQ(fields, expected);
    // No block of zeros before the record: it starts right after the version record.
    EXPECT_EQ(bytes.mid(78, 4), "t101");
}

// Checks which field number each property gets and how values are reshaped. Names and branch lose
// their outer blanks.
TEST(KneFiles, MasterRecordsOfDebtorAndCreditor)
{
    Files f;
    TKNEStammdatenfile file(f.path("ED00001"), f.sinks);
    file.WriteHeader("A", "1234", "42", "07", versionText(4));
    KneDebtor d;
    d.account = "10001";
    d.name = "  Meier  ";
    d.town = "";  // an empty town is written as "."
    d.street = "Hauptstr. 1";
    d.postalCode = "12345";
    d.netDays = "30";
    // A percentage is written in tenths: for the debtor "2.5" becomes three digits, "025".
    d.discountPercent = "2.5";
    d.vatNumber = "DE1";
    file.WriteDebitor(d);
    KneCreditor c;
    c.account = "70001";
    c.name = "Obsthof";
    c.shortName = "OH";
    c.town = "Werder";
    c.street = "Weg 2";
    // The creditor's discounts join two digits of days and two of tenths of a percent: 14 days at
    // 2.5 give "1425", 8 days at 1.0 give "0810".
    c.discount1Days = "14";
    c.discount1Percent = "2.5";
    c.discount2Days = "8";
    c.discount2Percent = "1.0";
    c.netDays = "30";
    c.branch = " Obst ";
    file.WriteKreditor(c);
    file.Finish();
    const QByteArray debtor = BYTES("t101\x1E" "2\x1Cyt102\x1E" "10001\x1Cyt103\x1E" "Meier\x1Cyt106\x1E" "12345\x1Cy"
                                    "t107\x1E.\x1Cyt108\x1E" "Hauptstr. 1\x1Cyt110\x1E" "30\x1Cyt116\x1E" "025\x1Cy"
                                    "t500\x1E" "DE1\x1Cy");
    const QByteArray creditor = BYTES("t101\x1E" "2\x1Cyt102\x1E" "70001\x1Cyt103\x1E" "Obsthof\x1Cyt104\x1E" "OH\x1Cy"
                                      "t107\x1E" "Werder\x1Cyt108\x1E" "Weg 2\x1Cyt120\x1E" "1425\x1Cy"
                                      "t121\x1E" "0810\x1Cyt122\x1E" "30\x1Cyt203\x1E" "Obst\x1Cy");
    EXPECT_EQ(file.bytes().mid(78, debtor.size()), debtor);
    // The creditor would end beyond byte 249 of the first block: it starts the second.
    ASSERT_GE(78 + debtor.size() + creditor.size(), 250);
    // The whole rest of the file is compared: 79 zeros up to 256, the creditor undivided, "z" and
    // 145 zeros to the end of the second block.
    EXPECT_EQ(file.bytes().mid(78 + debtor.size()), QByteArray(256 - 78 - debtor.size(), '\0') + creditor + "z"
                                                       + QByteArray(256 - creditor.size() - 1, '\0'));
}

TEST(KneFiles, TextConversionAndOneWarningPerFile)
{
    struct Case
    {
        const char* text;
        bool ansi, master;
        QByteArray expected;
        bool replaced;
    };
    // Umlauts and ß become their DOS bytes in every case. Losing an accent is not reported as a
    // replacement, a character turned into "." is; the "." for an empty text is not reported
    // either, as nothing was replaced.
    const Case cases[] = {
        {"Müller & Söhne", true, false, BYTES("M\x81ller & S\x94hne"), false},
        {"ÄÖÜäöüß", true, true, BYTES("\x8E\x99\x9A\x84\x94\x81\xE1"), false},
        {"Café Crème", true, true, "Cafe Creme", false},
        {"{Test}", true, false, ".Test.", true},
        {"Café Müller", false, true, BYTES("Cafe M\x81ller"), false},   // DOS accents to base letters
        {"Café", false, false, BYTES("Caf."), true},                    // booking texts keep them, then the check
        {"", true, true, ".", false},
        {"a_b^c", true, true, "a_b.c", true},
    };
    for (const Case& c : cases) {
        // Starts as false for each case, so a replacement found in one text cannot carry over into
        // the next.
        bool replaced = false;
        EXPECT_EQ(convertText(QString::fromUtf8(c.text), c.ansi, c.master, &replaced), c.expected) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }

    // Both files report to the same sinks, so the counts below add up over the two. The booking
    // file warns once for two bad texts and leaves the protocol empty; the master file adds one
    // warning and one protocol line for two bad debtors.
    Files f;
    TKNEBuchungsfile bookings(f.path("ED00002"), f.sinks);
    TKNEStammdatenfile master(f.path("ED00001"), f.sinks);
    bookings.SetAnsi();
    master.SetAnsi();
    bookings.WriteHeader("A", "1234", "42", "0107", "150107", "310107", versionText(4));
    bookings.WriteRecord(booking("+100", "1501", "{Test}"));
    bookings.WriteRecord(booking("+100", "1501", "[Test]"));
    EXPECT_EQ(f.warnings, QStringList{QString::fromUtf8(SpecialCharWarning)});
    EXPECT_TRUE(f.protocol.isEmpty());
    KneDebtor d;
    d.account = "10001";
    d.name = "{Debitor}";
    master.WriteDebitor(d);
    master.WriteDebitor(d);
    EXPECT_EQ(f.warnings.size(), 2);  // once for each file
    EXPECT_EQ(f.protocol, QStringList{QString::fromUtf8(SpecialCharWarning)});
}

// A known code passes unchanged and a listed number is translated. Numbers outside the list, such
// as 0 and 15, give an empty code without an error, while unknown letters and an empty value
// throw.
TEST(KneFiles, CurrencyCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"USD", "USD"}, {"EUR", "EUR"}, {"1", "CAD"}, {"3", "CZK"}, {"14", "TND"}, {"99", "EUR"}, {"15", ""}, {"0", ""}};
    for (const auto& [value, code] : cases)
        EXPECT_EQ(currencyCode(value), QString::fromLatin1(code)) << value;
    EXPECT_THROW(currencyCode("XYZ"), KneError);
    EXPECT_THROW(currencyCode(""), KneError);
}

TEST(KneFiles, FileThatCannotBeCreatedAndDestinationWithDatevData)
{
    QTemporaryDir dir;
    // The constructor itself opens the file and throws, so a caller learns of a bad path before it
    // writes anything.
    try {
        TKNEStammdatenfile file(dir.filePath("missing/ED00001"));
        FAIL() << "created in a missing directory";
    } catch (const KneError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Datei konnte zum Schreiben nicht geöffnet werden.\n")));
    }
    int asked = 0;
    auto no = [&](const QString& q) {
        ++asked;
        EXPECT_EQ(q, QStringLiteral(
                         "Im angegebenen Zielpfad befinden sich bereits Datev-Daten. Sollen diese ergänzt werden?"));
        return false;
    };
    EXPECT_TRUE(CheckDestPath(dir.path(), no));
    EXPECT_EQ(asked, 0);
    // An empty file named dv01 is enough to bring up the question, so the name counts and not the
    // content. In the empty directory before, the result was true without asking.
    QFile dv(dir.filePath("dv01"));
    ASSERT_TRUE(dv.open(QIODevice::WriteOnly));
    dv.close();
    EXPECT_FALSE(CheckDestPath(dir.path(), no));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CheckDestPath(dir.path(), [](const QString&) { return true; }));
}
