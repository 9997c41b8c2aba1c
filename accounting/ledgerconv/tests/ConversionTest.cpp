// The conversion run on GDI files written by hand from the interface file's layout.
#include "accounting/ledgerconv/rules/GdiSource.h"

#include "LedgerconvFixture.h"

#include <QLockFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kh::ledgerconv;

namespace {

QByteArray B(const char* s, size_t n)
{
    return QByteArray(s, qsizetype(n));
}
// sizeof keeps zero bytes inside the literal and the subtraction drops the terminator. Expected
// texts are split after escapes such as "\xBD" because a following hex digit would otherwise be
// read as part of the escape.
#define BYTES(lit) B(lit, sizeof(lit) - 1)

// A file as the suite's hand-over writes it: home currency without <WKz>,
// "<Uid>", "<BIL>" and "<ohne Buchungstext>".
QStringList suiteFile()
{
    // Two bookings, each a [Bu] line followed by its <GKt> line, and one debtor and one creditor.
    // The contra lines add up to the booking: 100.00 + 19.00 = 119.00 and 50.00 + 9.50 = 59.50,
    // with opposite signs.
    return {QStringLiteral("[GDI-Fibu]"),
            QStringLiteral("[ANSI]"),
            QStringLiteral("[WAEHRUNG]=2"),
            QString(),
            QStringLiteral("[ETW]=1,1"),
            QStringLiteral("[ETW]=6,0.9"),
            QStringLiteral("[Pk]=10001 <Nam>=Müller & Söhne <SuN>=MUELLER <Str>=Hauptstr. 1 <Ort>=12345 Berlin "
                           "<Uid>=DE123456789 <LKz>=I"),
            QStringLiteral("[Pk]=70001 <Nam>=Obsthof Werder <SuN>=OBST <Str>=Weg 2 <Ort>=14542 Werder <Uid>= "),
            QStringLiteral("[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=Müller & Söhne<Btr>=119.00<BDa>=150107<NTg>=10"),
            QStringLiteral("<GKt>=8400<Txt>=Erlöse 19%<Btr>=-100.00<StB>=-19.00"),
            QStringLiteral("[Bu]=70001<Art>=R<BNr>=4712<Dat>=200107<Txt>=<ohne Buchungstext><Btr>=-59.50<BDa>=200107"
                           "<BIL>=R-99"),
            QStringLiteral("<GKt>=3400<Txt>=Wareneingang<Btr>=50.00<StB>=9.50")};
}

// Builds a booking line over 119.00, with the date used for both <Dat> and <BDa>. Tests that need
// another amount replace the <Btr> text, so its spelling here must stay in step with them.
QString bu(const char* account, const char* nr, const char* date, const char* extra = "")
{
    return QStringLiteral("[Bu]=%1<Art>=R<BNr>=%2<Dat>=%3<Txt>=Rechnung<Btr>=119.00<BDa>=%3%4")
        .arg(QString::fromLatin1(account), QString::fromLatin1(nr), QString::fromLatin1(date),
             QString::fromLatin1(extra));
}
// The contra line must directly follow its bu() line in the test data. btr is the net amount and
// stb the tax, both passed as text so that invalid amounts can be tried.
QString gkt(const char* account, const char* btr, const char* stb, const char* extra = "")
{
    return QStringLiteral("<GKt>=%1<Txt>=Erlöse<Btr>=%2<StB>=%3%4")
        .arg(QString::fromLatin1(account), QString::fromLatin1(btr), QString::fromLatin1(stb),
             QString::fromLatin1(extra));
}

// The data records of a KNE data file: the bytes between the version record and the end record, zeros dropped.
QByteArray records(const QByteArray& file, int headerLength)
{
    // Skips the header and 13 more bytes. The header length differs by file: callers pass 80 for
    // ED00002 and 65 for ED00001.
    QByteArray r = file.mid(headerLength + 13);
    r.replace('\0', QByteArray());
    return r;
}

} // namespace

// Runs one conversion per convert() call and keeps its outcome for the checks, because the TSource
// is gone when the call returns. The next call overwrites these members.
class Conversion : public LedgerconvFixture
{
protected:
    bool convert(const TConvertInfo& i)
    {
        // A fixed time makes the "Generiert von" line of the text files predictable.
        TSource s(i, false, QDateTime(QDate(2007, 1, 31), QTime(9, 30)));
        const bool ok = s.Convert();
        result = s.result();
        badBookings = s.unconvertedBookings();
        badAccounts = s.unconvertedAccounts();
        // The converted lines and the source bytes are kept together because MarkBookingsUsed
        // needs both from the same run.
        converted = s.convertedLines();
        bytes = s.sourceBytes();
        von = s.datumVon();
        bis = s.datumBis();
        return ok;
    }
    QByteArray ed2() const { return readBytes(dest() + "ED00002"); }
    QByteArray ed1() const { return readBytes(dest() + "ED00001"); }

    QStringList result, badBookings, badAccounts;
    QList<int> converted;
    QByteArray bytes;
    QString von, bis;
};

TEST_F(Conversion, SuiteFileConvertsWithNothingListedAndMarksItsBookings)
{
    writeSource(suiteFile());
    ASSERT_TRUE(convert(info()));
    EXPECT_TRUE(badBookings.isEmpty());
    EXPECT_TRUE(badAccounts.isEmpty());
    EXPECT_EQ(result, (QStringList{QStringLiteral("Die Zwischendateien wurden erfolgreich erzeugt."), QString()}));
    EXPECT_EQ(destFiles(), (QStringList{"Bu.asc", "ED00001", "ED00002", "EV01", "Execute.bat", "Pk.asc"}));

    // Bookings: the ANSI text in the DOS code page, the due date from NTg, the
    // supplier's reference before the text, the "<" of the suite's text kept.
    EXPECT_EQ(records(ed2(), 80),
              BYTES("+11900a8400\xBD" "4711\x1C\xBE" "250107\x1C" "d1501e10001\x1EM\x81ller & S\x94hne\x1C\xB3" "EUR\x1Cy"
                    "-5950a3400\xBD" "4712\x1C" "d2001e70001\x1E!R-99!<ohne Buchungstext>\x1C\xB3" "EUR\x1Cy"
                    "x5950yz"));
    // The header carries the period of the bookings, first and last date next to each other.
    EXPECT_EQ(ed2().mid(28, 12), "150107200107");
    // Person accounts: the debtor with its VAT number, the creditor.
    EXPECT_EQ(records(ed1(), 65),
              BYTES("t101\x1E" "2\x1Cyt102\x1E" "10001\x1Cyt103\x1EM\x81ller & S\x94hne\x1Cyt106\x1E" "12345\x1Cy"
                    "t107\x1E" "Berlin\x1Cyt108\x1EHauptstr. 1\x1Cyt500\x1E" "DE123456789\x1Cy"
                    "t101\x1E" "2\x1Cyt102\x1E" "70001\x1Cyt103\x1EObsthof Werder\x1Cyt106\x1E" "14542\x1Cy"
                    "t107\x1EWerder\x1Cyt108\x1EWeg 2\x1Cyz"));
    // The text file holds the same bookings in ANSI, so the expected text is converted from the
    // Unicode literal before comparing.
    EXPECT_EQ(readBytes(dest() + "Bu.asc"),
              kh::toAnsi(QStringLiteral(";Generiert von ledgerconv 1.72 am 31.01.2007 um 09:30\r\n"
                                        "+11900;;;8400;4711;;1501;10001;;;;Müller & Söhne;;;1\r\n"
                                        "-5950;;;3400;4712;;2001;70001;;;;!R-99!<ohne Buchungstext>;;;1\r\n")));
    EXPECT_EQ(readBytes(dest() + "Pk.asc"),
              kh::toAnsi(QStringLiteral(";Generiert von ledgerconv 1.72 am 31.01.2007 um 09:30\r\n"
                                        "10001;Müller & Söhne\r\n70001;Obsthof Werder\r\n")));

    // Marking is a separate step after a successful conversion; Convert() alone does not do it.
    ASSERT_TRUE(MarkBookingsUsed(source(), bytes, converted));
    QByteArray marked = kh::toAnsi(suiteFile().join("\r\n") + "\r\n");
    // Both tags have four characters, so the expected file keeps its length, and the comparison
    // shows that nothing but the booking tags has changed.
    marked.replace("[Bu]", "[XX]");
    EXPECT_EQ(readBytes(source()), marked);
}

// Runs small files through the converter, one per reading rule, and compares the complete records
// and both lists of refused entries. Convert() must succeed in each case, since a refused booking
// or account is listed and does not stop the run.
TEST_F(Conversion, ReadingRulesOfThePart)
{
    struct Case
    {
        const char* what;
        QStringList lines;
        QByteArray records;  // the booking file's records, or the master file's when master is set
        // With these defaults a case that names no lists also demands that nothing was refused.
        bool master = false;
        QStringList listedBookings = {};
        QStringList listedAccounts = {};
    };
    // Dates lose their leading zero in the due date field: 25.01.07 plus 10 days is 04.02.07,
    // written as 40207. In the foreign case 1.00 USD stands against 3.00, so the rate is 333333
    // and each 1.00 becomes 33; three lines make 99, and an extra record carries the missing 1.
    // Among the listed bookings the one with the 13-digit document number appears as an empty
    // entry.
    const Case cases[] = {
        {"due date by NTg for a debtor",
         {bu("10001", "1", "250107", "<NTg>=10"), gkt("8400", "-100.00", "-19.00")},
         BYTES("+11900a8400\xBD" "1\x1C\xBE" "40207\x1C" "d2501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cyx11900yz")},
        {"no due date above 69999",
         {bu("70001", "1", "250107", "<NTg>=10"), gkt("3400", "100.00", "19.00")},
         BYTES("-11900a3400\xBD" "1\x1C" "d2501e70001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cyw11900yz")},
        {"negative NTg: that day of the next month",
         {bu("10001", "1", "250107", "<NTg>=-15"), gkt("8400", "-100.00", "-19.00")},
         BYTES("+11900a8400\xBD" "1\x1C\xBE" "150207\x1C" "d2501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cyx11900yz")},
        {"KPFD before VDa and NTg; VDa plus NTg",
         {bu("10001", "1", "250107", "<KPFD>=010307<VDa>=050107<NTg>=10"), gkt("8400", "-1.00", "0"),
          bu("10001", "2", "250107", "<VDa>=050107<NTg>=10"), gkt("8400", "-1.00", "0")},
         BYTES("+100a8400\xBD" "1\x1C\xBE" "10307\x1C" "d2501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cy"
               "+100a8400\xBD" "2\x1C\xBE" "150107\x1C" "d2501e10001\x1E" "Rechnung\x1C\xB3" "EUR\x1Cyx200yz")},
        {"supplier reference before the text, cut to 30",
         {QStringLiteral("[Bu]=70001<BNr>=9<Dat>=050207<Txt>=Lieferung von Obst und Gemuese<BlL>=4711<Btr>=-1.00"),
          gkt("3400", "1.00", "0")},
         BYTES("-100a3400\xBD" "9\x1C" "d502e70001\x1E!4711!Lieferung von Obst und G\x1C\xB3" "EUR\x1Cyw100yz")},
        {"cost centre, cost unit, currency by number, VAT number",
         {bu("10001", "1", "150107", "<WKz>=99<Uid>=ATU1"), gkt("8400", "-1.00", "0", "<Kst>=KS7<Ktr>=KT12345")},
         BYTES("+100lKTa8400\xBD" "1\x1C" "d1501e10001\xBBKS7\x1C\x1E" "Rechnung\x1C\xBA" "ATU1\x1C\xB3" "EUR\x1Cyx100yz")},
        {"foreign booking: rate, converted amounts, difference record",
         {bu("10001", "5", "150107", "<ISO>=USD<WBt>=1.00").replace("<Btr>=119.00", "<Btr>=3.00"),
          gkt("8400", "-1.00", "0"), gkt("8401", "-1.00", "0"), gkt("8402", "-1.00", "0")},
         BYTES("+33a8400\xBD" "5\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "USD\x1Cm100\xB4" "EUR\x1Cn333333y"
               "+33a8401\xBD" "5\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "USD\x1Cm100\xB4" "EUR\x1Cn333333y"
               "+33a8402\xBD" "5\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "USD\x1Cm100\xB4" "EUR\x1Cn333333y"
               "+1a8402\xBD" "5\x1C" "d1501e10001\x1E" "Rechnung\x1C\xB3" "USD\x1Cm0000000000\xB4" "EUR\x1Cn333333y"
               "x100yz")},
        {"listed: comma amount, no contra line, foreign without amount, long document number, no date",
         {bu("10001", "1", "150107"), gkt("8400", "1,00", "0"),
          bu("10001", "2", "150107"),
          bu("10001", "3", "150107", "<ISO>=USD<WBt>=1.00").replace("<Btr>=119.00", "<Btr>=0.00"),
          gkt("8400", "-1.00", "0"),
          bu("10001", "1234567890123", "150107"), gkt("8400", "-1.00", "0"),
          QStringLiteral("[Bu]=10001<BNr>=4<Txt>=Rechnung<Btr>=1.00"), gkt("8400", "-1.00", "0"),
          bu("10001", "6", "150107"), gkt("8400", "-1.005", "0")},
         "x0yz", false, {"1", "2", "3", "", "4", "6"}},
        {"person accounts: duplicates, creditor and debtor ranges, no name, no number",
         {QStringLiteral("[Pk]=9999 <Nam>=K1 "), QStringLiteral("[Pk]=10000 <Nam>=D1 "),
          QStringLiteral("[Pk]=69999 <Nam>=D2 "), QStringLiteral("[Pk]=70000 <Nam>=K2 "),
          QStringLiteral("[Pk]=10000 <Nam>=Zweite Zeile "), QStringLiteral("[Pk]=10002 <Str>=Weg 1 "),
          QStringLiteral("[Pk]= <Nam>=Ohne Nummer "), QStringLiteral("[Pk]=12345678901 <Nam>=Zu lang ")},
         BYTES("t101\x1E" "2\x1Cyt102\x1E" "9999\x1Cyt103\x1EK1\x1Cyt107\x1E.\x1Cyt108\x1E.\x1Cy"
               "t101\x1E" "2\x1Cyt102\x1E" "10000\x1Cyt103\x1E" "D1\x1Cyt107\x1E.\x1Cyt108\x1E.\x1Cy"
               "t101\x1E" "2\x1Cyt102\x1E" "69999\x1Cyt103\x1E" "D2\x1Cyt107\x1E.\x1Cyt108\x1E.\x1Cy"
               "t101\x1E" "2\x1Cyt102\x1E" "70000\x1Cyt103\x1EK2\x1Cyt107\x1E.\x1Cyt108\x1E.\x1Cy"
               "t101\x1E" "2\x1Cyt102\x1E" "10002\x1Cyt103\x1E(Kein Name angegeben)\x1Cyt107\x1E.\x1Cyt108\x1EWeg 1\x1Cy"
               "z"),
         true, {}, {"0: Ohne Nummer", "0: Zu lang"}},
    };
    // Each case replaces the source file and converts again. A failed conversion ends the whole
    // test, as the members would no longer belong to a finished run, while a wrong comparison lets
    // the next cases run.
    for (const Case& c : cases) {
        writeSource(c.lines);
        ASSERT_TRUE(convert(info())) << c.what;
        // The master flag picks the file and with it the header length to skip.
        EXPECT_EQ(c.master ? records(ed1(), 65) : records(ed2(), 80), c.records) << c.what;
        EXPECT_EQ(badBookings, c.listedBookings) << c.what;
        EXPECT_EQ(badAccounts, c.listedAccounts) << c.what;
    }
    // Read after the loop, when the person account case has been converted. The four numbers are
    // the edges of the ranges: 10000 to 69999 are debtors, 9999 and 70000 lie just outside and are
    // creditors.
    const QStringList p = protocolLines();
    EXPECT_TRUE(p.contains("Schreibe Kreditor (KNE) 9999"));
    EXPECT_TRUE(p.contains("Schreibe Kreditor (KNE) 70000"));
    EXPECT_TRUE(p.contains("Schreibe Debitor (KNE) 10000"));
    EXPECT_TRUE(p.contains("Schreibe Debitor (KNE) 69999"));
}

// Fixes the order of the message: accounts first, then bookings, each block closed by an empty
// line. An account without a number is shown with 0 and its name.
TEST_F(Conversion, ResultTextListsWhatWasNotConverted)
{
    writeSource({QStringLiteral("[Pk]= <Nam>=Ohne Nummer "), bu("10001", "4711", "150107"), gkt("8400", "1,00", "0")});
    ASSERT_TRUE(convert(info()));
    EXPECT_EQ(result, (QStringList{
                          QStringLiteral("Während der Konvertierung traten Fehler auf."),
                          QStringLiteral("Die folgenden Personenkonten konnten aufgrund ungültiger Daten"),
                          QStringLiteral("nicht konvertiert werden:"),
                          QStringLiteral("0: Ohne Nummer"),
                          QString(),
                          QStringLiteral("Die folgenden Belege konnten aufgrund ungültiger Buchungsdaten"),
                          QStringLiteral("nicht konvertiert werden (bitte Betrag, Datum, Buchungstext, Steuerbetrag, "
                                         "Gegenkonto, etc. prüfen):"),
                          QStringLiteral("4711"),
                          QString(),
                          QStringLiteral("Überprüfen Sie daher die Übergabedatei auf Fehler."),
                      }));
}

// Checks the first and last booking date of a file. The second case spans the turn of the century:
// 311299 must come before 010100, although its two-digit year is the larger one.
TEST_F(Conversion, PeriodOfTheFile)
{
    struct Case
    {
        QStringList lines;
        const char *von, *bis;
    };
    // Without any date the period stays at 999949 and 000050. In the second case the line already
    // marked [XX] still supplies the end date, and the five-digit "15010" changes nothing.
    const Case cases[] = {
        {{QStringLiteral("[GDI-Fibu]")}, "999949", "000050"},
        {{bu("1", "1", "311299"), QStringLiteral("[XX]=1<Dat>=010100<Btr>=1.00"), QStringLiteral("<Dat>=15010")},
         "311299", "010100"},
    };
    for (const Case& c : cases) {
        writeSource(c.lines);
        // No Convert() is called here; the period is already known once the object has been
        // constructed.
        TSource s(info("0199"));
        EXPECT_EQ(s.datumVon(), c.von);
        EXPECT_EQ(s.datumBis(), c.bis);
    }
}

// Two ways to stop a run, a booking outside the accounting year and the answer "no". In both the
// target folder must look as it did before.
TEST_F(Conversion, FailedRunsLeaveNothingNewAndTheSourceUnchanged)
{
    // A booking of 2006 in a run for 2007.
    writeSource({bu("10001", "1", "150107"), gkt("8400", "-1.00", "0"), bu("10001", "2", "150106"),
                 gkt("8400", "-1.00", "0")});
    const QByteArray before = readBytes(source());
    // The first booking is valid for 2007, yet the second one of 2006 rejects the entire file, not
    // just itself.
    EXPECT_FALSE(convert(info("0107")));
    // ASSERT rather than EXPECT, because the next lines access messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Abrechnungsjahr weicht ab."));
    EXPECT_EQ(messages[0].text, QStringLiteral(
                                    "Die Buchungen liegen nicht im angegebenen Abrechnungsjahr. Es wurden keine Daten "
                                    "konvertiert."));
    EXPECT_EQ(destFiles(), QStringList());
    EXPECT_EQ(readBytes(source()), before);

    // "No" to adding to DATEV data already in the target.
    writeBytes(dest() + "DV01", "alt");
    // Conversion asks only because DV01 is there; the answer makes it return false, and the
    // existing file must keep its content.
    answer = false;
    writeSource({bu("10001", "1", "150107"), gkt("8400", "-1.00", "0")});
    EXPECT_FALSE(convert(info()));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(destFiles(), QStringList{"DV01"});
    EXPECT_EQ(readBytes(dest() + "DV01"), "alt");
}

// The batch file cannot be written (a folder of its name stands there): the
// run fails before any file takes its final name and nothing is marked.
TEST_F(Conversion, BatchFileThatCannotBeWrittenLeavesNoFinalFile)
{
    writeSource(suiteFile());
    const QByteArray before = readBytes(source());
    // A folder cannot be opened as a file for writing, so this forces the failure without
    // depending on access rights.
    ASSERT_TRUE(QDir().mkpath(dest() + "Execute.bat"));
    EXPECT_FALSE(convert(info()));
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().message.contains(QStringLiteral("Die Stapelverarbeitungsdatei konnte nicht geschrieben werden.")));
    // The folder itself is still there, so destFiles() does not count it; an empty list means no
    // output file was left.
    EXPECT_EQ(destFiles(), QStringList());
    EXPECT_EQ(readBytes(source()), before);
}

// Kills a conversion in a child process and checks that no output stands under its final name.
// Only these names are tested, so files under other names may remain.
TEST_F(Conversion, KilledRunLeavesNothingUnderAFinalName)
{
    QStringList lines;
    // 300000 bookings are meant to keep the child busy well beyond the wait before the kill. With
    // a much smaller file it could finish first.
    for (int i = 0; i < 300000; ++i)
        lines << bu("10001", "1", "150107") << gkt("8400", "-100.00", "-19.00");
    writeSource(lines);
    const QByteArray before = readBytes(source());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits the fixture's callbacks and protocol pointer; clearing them keeps it
        // from using the parent's test objects.
        services() = {};
        TSource s(info());
        s.Convert();
        // Ends the child without running exit handlers or returning into the test framework, which
        // would otherwise continue the test a second time.
        _exit(0);
    }
    usleep(300 * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // If the child ended by itself, the kill hit nothing and the checks below would say nothing
    // about an interrupted run.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    for (const char* name : {"EV01", "ED00001", "ED00002", "Pk.asc", "Bu.asc"})
        EXPECT_FALSE(QFile::exists(dest() + name)) << name;
    EXPECT_EQ(readBytes(source()), before);
}

// Marking must refuse when the lock is held or the file has changed, and otherwise touch just the
// converted bookings. Booking 2 has a comma amount and is therefore never among them.
TEST_F(Conversion, MarkingOnlyConvertedBookingsAndOnlyTheFileThatWasConverted)
{
    const QStringList lines{bu("10001", "1", "150107"), gkt("8400", "-1.00", "0"), bu("10001", "2", "150107"),
                            gkt("8400", "1,00", "0")};
    writeSource(lines);
    ASSERT_TRUE(convert(info()));
    EXPECT_EQ(badBookings, QStringList{"2"});

    // Another program holds the hand-over's lock: nothing is marked.
    {
        // The block matters: the lock is released when this object goes out of scope, and the
        // later calls need it free.
        QLockFile other(source() + ".lock");
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_FALSE(MarkBookingsUsed(source(), bytes, converted));
    }
    // The hand-over wrote a new file meanwhile: its bookings stay as they are.
    QStringList rewritten = lines;
    rewritten << bu("10001", "3", "150107") << gkt("8400", "-1.00", "0");
    writeSource(rewritten);
    const QByteArray newFile = readBytes(source());
    // The converted line numbers belong to the old content, so a file that differs from the bytes
    // of the run must be left alone.
    EXPECT_FALSE(MarkBookingsUsed(source(), bytes, converted));
    EXPECT_EQ(readBytes(source()), newFile);

    // The converted one is marked, the invalid one stays open.
    writeSource(lines);
    // Writing the same lines again is accepted, which shows that the content decides and not the
    // time of writing.
    ASSERT_TRUE(MarkBookingsUsed(source(), bytes, converted));
    // Index 0 is booking 1 and index 2 is booking 2, as each booking takes two lines.
    const QStringList now = kh::fromAnsi(readBytes(source())).split("\r\n");
    EXPECT_TRUE(now[0].startsWith("[XX]=10001<Art>=R<BNr>=1<"));
    EXPECT_TRUE(now[2].startsWith("[Bu]=10001<Art>=R<BNr>=2<"));
    // The filter matches any name containing GDIFIBU2, so a lock or temporary file left beside the
    // source would fail the test.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).filter("GDIFIBU2"), QStringList{"GDIFIBU2.STD"});
}

TEST_F(Conversion, DosFileWithoutAnsiLineIsReadAsCp850)
{
    // No [ANSI] line is present and the bytes are written in code page 850, so umlauts come out
    // right only if the reader picks that code page itself.
    writeSource({QStringLiteral("[Pk]=10001 <Nam>=Café Müller <Ort>=12345 Köln "),
                 QStringLiteral("[Bu]=10001<BNr>=1<Dat>=150107<Txt>=Café<Btr>=1.00"), gkt("8400", "-1.00", "0")},
                kh::Codepage::Cp850);
    ASSERT_TRUE(convert(info()));
    // Master texts: accents to base letters, umlauts stay; booking texts unconverted, then checked.
    EXPECT_EQ(records(ed1(), 65), BYTES("t101\x1E" "2\x1Cyt102\x1E" "10001\x1Cyt103\x1E" "Cafe M\x81ller\x1Cy"
                                        "t106\x1E" "12345\x1Cyt107\x1EK\x94ln\x1Cyt108\x1E.\x1Cyz"));
    // The record starts with "+100a8400", the document number, date and account, 23 bytes in all;
    // the 7 bytes from there are the text field and the start of the next one. The accented letter
    // has become a point.
    EXPECT_EQ(records(ed2(), 80).mid(23, 7), BYTES("\x1E" "Caf.\x1C\xB3"));
    // The warning must appear exactly once in the result text.
    EXPECT_EQ(result.count(QStringLiteral("Warnung: Daten enthalten Sonderzeichen, die durch <.> ersetzt wurden.")), 1);
}
