// The OBE files, the outside converter (a stub program) and the run of the start button.
#include "accounting/ledgerconv/rules/ConverterRun.h"
#include "accounting/ledgerconv/rules/GdiSource.h"
#include "accounting/ledgerconv/rules/ObeFiles.h"

#include "core/base/IniFile.h"
#include "core/base/RecordLayout.h"

#include "LedgerconvFixture.h"

using namespace kh::ledgerconv;

namespace {

// One account and one booking that balances: 119.00 against -100.00 plus the -19.00 in <StB>. The
// "ö" makes the encoding of the source file matter.
const QStringList OneBooking{QStringLiteral("[ANSI]"),
                             QStringLiteral("[Pk]=10001 <Nam>=Meier <Ort>=12345 Berlin "),
                             QStringLiteral("[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=Rechnung<Btr>=119.00<BDa>=150107"),
                             QStringLiteral("<GKt>=8400<Txt>=Erlöse<Btr>=-100.00<StB>=-19.00")};

} // namespace

class Obe : public LedgerconvFixture
{
protected:
    // A stand-in for the outside converter: notes its argument, writes its
    // report and a DATEV file of its own, ends with the given code.
    void stub(int exitCode, const char* name = "damo")
    {
        const QString path = damo() + QString::fromLatin1(name);
        // The script uses relative names, so its files land in whatever working directory the
        // converter starts it in. calls.txt is appended to and collects one line for each start,
        // while damo.prt and DV01 are overwritten. The doubled backslashes leave \r\n for the
        // shell's printf to turn into CR LF.
        writeBytes(path, QStringLiteral("#!/bin/sh\necho \"$1\" >> calls.txt\nprintf 'Zeile 1\\r\\nZeile 2\\r\\n' > damo.prt\n"
                                        "echo x > DV01\nexit %1\n")
                             .arg(exitCode)
                             .toLatin1());
        // Rewriting or creating the file does not give it the execute bit, and without that bit it
        // could not be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    WindowInput input(bool obe, const char* batch = "0107")
    {
        WindowInput in;
        in.source = source();
        // Without the closing slash that dest() has, as a user might type it; the tests still
        // expect the files directly under dest().
        in.dest = tmp.filePath("ziel");
        in.userTag = "A";
        in.adviser = "1234";
        in.client = "42";
        in.batch = QString::fromLatin1(batch);
        in.waehrung = "1";
        in.accountLength = "4";
        in.obe = obe;
        return in;
    }
    void settings(bool deleteSource)
    {
        // The run keeps its next batch number in this same file, so write the settings before
        // start(); calling this afterwards would mix setup with results.
        kh::IniFile ini(prog() + "PARAMETER.INI");
        ini.writeString("PARAMETER", "DamoPath", damo());
        ini.writeString("PARAMETER", "DeleteSource", deleteSource ? "true" : "false");
        ASSERT_TRUE(ini.save());
    }
};

TEST_F(Obe, DescriptionFilesByteForByte)
{
    writeSource(OneBooking);
    TConvertInfo i = info();
    i.StartupInfo.DeleteSource = false;
    // The fixed time ends up in the first line of both description files ("31.01.2007 um 09:30").
    // With the current time the comparison byte for byte could not hold.
    TSource s(i, false, QDateTime(QDate(2007, 1, 31), QTime(9, 30)));
    ASSERT_TRUE(s.Convert());
    const QString d = dest();
    // arg() replaces both %1 with the target directory, so Bu.asc and Pk.asc are named with their
    // full paths. The batch "0107" from info() appears only in the booking section; the accounts
    // section is expected to carry 189.
    const QByteArray input = QStringLiteral(
                                 ";Generiert von ledgerconv 1.72 am 31.01.2007 um 09:30\r\n"
                                 "\r\n"
                                 "[FBOP-BW]\r\n"
                                 "Datei=%1Bu.asc\r\n"
                                 "Trennzeichen=59\r\n"
                                 "\r\n"
                                 "[FBOP-BW-Struktur]\r\n"
                                 "Umsatz=10\r\nBerichtigungsschluessel=1\r\nSteuerschluessel=1\r\nGegenkonto=5\r\n"
                                 "Belegfeld-1=6\r\nBelegfeld-2=6\r\nDatum=4\r\nKonto=5\r\nKostenstelle-1=4\r\n"
                                 "Kostenstelle-2=4\r\nSkonto=6\r\nBuchungstext=30\r\nEG-Identifikation=15\r\n"
                                 "EG-Steuersatz=4\r\nWaehrungskennung=2\r\n"
                                 "\r\n"
                                 "[FBOP-BW-Vorlauf]\r\n"
                                 "Berater=1234\r\nMandant=42\r\nNamenskuerzel=A\r\nAnwendungsnummer=11\r\n"
                                 "Abrechnungsnummer=0107\r\nDatum-von=Auto\r\nDatum-bis=Auto\r\n"
                                 "\r\n"
                                 "[FIBU-ST]\r\n"
                                 "Datei=%1Pk.asc\r\n"
                                 "Trennzeichen=59\r\n"
                                 "\r\n"
                                 "[FIBU-ST-Struktur]\r\n"
                                 "Konto=5\r\nKontobezeichnung=40\r\n"
                                 "\r\n"
                                 "[FIBU-ST-Vorlauf]\r\n"
                                 "Berater=1234\r\nMandant=42\r\nNamenskuerzel=A\r\nAnwendungsnummer=13\r\n"
                                 "Abrechnungsnummer=189\r\n")
                                 .arg(d)
                                 .toLatin1();
    EXPECT_EQ(readBytes(damo() + "Eingabe.ini"), input);
    const QByteArray output = QStringLiteral(
                                  ";Generiert von ledgerconv 1.72 am 31.01.2007 um 09:30\r\n"
                                  "\r\n"
                                  "[FBOP-BW]\r\n"
                                  "Pfad=%1\r\n"
                                  "\r\n"
                                  "[FBOP-BW-Struktur]\r\n"
                                  "Umsatz=10,n,C'+/-',M,N\r\n"
                                  "Berichtigungsschluessel=1,n,C'a',K,N\r\n"
                                  "Steuerschluessel=1,n,,K,N\r\n"
                                  "Gegenkonto=10,n,,M,N\r\n"
                                  "Belegfeld-1=12,n,C'b',K,J\r\n"
                                  "Belegfeld-2=12,n,C'c',K,J\r\n"
                                  "Datum=4,n,C'd',M,N\r\n"
                                  "Konto=10,n,C'e',M,N\r\n"
                                  "Kostenstelle-1=4,n,C'f',K,J\r\n"
                                  "Kostenstelle-2=4,n,C'g',K,J\r\n"
                                  "Skonto=6,n,C'h',K,N\r\n"
                                  "Buchungstext=30,a,X'1e',K,N\r\n"
                                  "EG-Identifikation=15,a,X'ba',K,N\r\n"
                                  "EG-Steuersatz=4,n,C'j',K,N\r\n"
                                  "Waehrungskennung=2,n,C'o',K,N\r\n"
                                  "\r\n"
                                  "[FIBU-ST]\r\n"
                                  "Pfad=%1\r\n"
                                  "\r\n"
                                  "[FIBU-ST-Struktur]\r\n"
                                  "Konto=10,n,C't',M,N\r\n"
                                  "Kontobezeichnung=40,a,X'1e',M,N\r\n")
                                  .arg(d)
                                  .toLatin1();
    EXPECT_EQ(readBytes(damo() + "Ausgabe.ini"), output);
    // The accounts call (fibu-st) stands before the bookings call (fbop-bw). With DeleteSource off
    // no del lines follow.
    EXPECT_EQ(readBytes(d + "Execute.bat"), QStringLiteral("@echo off\r\n%1Damo.exe fibu-st\r\n%1Damo.exe fbop-bw\r\n")
                                                 .arg(damo())
                                                 .toLatin1());
    // With the flag set, the two given files are deleted, but only after both program calls, since
    // those files are the programs' input.
    EXPECT_EQ(batLines("D/", true, "P", "B"), (QStringList{"@echo off", "D/Damo.exe fibu-st", "D/Damo.exe fbop-bw",
                                                           "del P", "del B"}));
}

TEST_F(Obe, BookingLinesOfBuAsc)
{
    // Each entry is a pair of signed amount in cents and contra account; the other values are
    // shared by all lines of the booking.
    const ObeBooking b{"4711", "1501", "10001", "Rechnung", {{"+11900", "8400"}, {"-550", "-8300"}}};
    EXPECT_EQ(buLine(b, b.entries[0], "1"), "+11900;;;8400;4711;;1501;10001;;;;Rechnung;;;1");
    // The sign of the contra account is dropped ("-8300" becomes 8300), while the sign of the
    // amount stays.
    EXPECT_EQ(buLine(b, b.entries[1], "2"), "-550;;;8300;4711;;1501;10001;;;;Rechnung;;;2");
    // The line reads back field by field through its layout.
    const kh::LayoutRecord r = buAscLayout().read(buLine(b, b.entries[0], "1"));
    // Fields are looked up by their position, counted from 1, in the order of the
    // [FBOP-BW-Struktur] section: 1 is the amount, 4 the contra account, 15 the currency.
    EXPECT_EQ(r.value("1"), "+11900");
    EXPECT_EQ(r.value("4"), "8400");
    EXPECT_EQ(r.value("5"), "4711");
    EXPECT_EQ(r.value("7"), "1501");
    EXPECT_EQ(r.value("8"), "10001");
    EXPECT_EQ(r.value("12"), "Rechnung");
    EXPECT_EQ(r.value("15"), "1");
    // Together with the seven fields above these make up all 15, so a value that slips into a
    // neighbouring field is noticed.
    for (const char* empty : {"2", "3", "6", "9", "10", "11", "13", "14"})
        EXPECT_EQ(r.value(empty), "") << empty;
    // A separator in a text must not shift the fields after it.
    const ObeBooking semi{"1", "0101", "10001", "Obst; Gemüse", {}};
    // The semicolon is the separator (character 59), so the one in the text becomes a comma. Left
    // in place it would make 16 fields and push the currency out of position 15.
    EXPECT_EQ(buLine(semi, {"+1", "8400"}, "1"), QStringLiteral("+1;;;8400;1;;0101;10001;;;;Obst, Gemüse;;;1"));
}

TEST_F(Obe, OutsideConverterRunsTwiceAndReportsItsExitCodeAndReport)
{
    stub(3);
    OutsideConverter c(damo(), dest());
    const OutsideResult r = c.RunAndWait();
    // The stub ends both runs with 3, so this shows that a code other than 0 is passed on, not
    // which of the two runs it came from.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.report, "Zeile 1\r\nZeile 2\r\n");
    // Two lines mean two starts, accounts first and then bookings, both with the target directory
    // as working directory.
    EXPECT_EQ(readBytes(dest() + "calls.txt"), "fibu-st\nfbop-bw\n");

    // With the program gone, the failed launch comes back as text in the report, not as an
    // exception.
    QFile::remove(damo() + "damo");
    const OutsideResult missing = OutsideConverter(damo(), dest()).RunAndWait();
    EXPECT_TRUE(missing.report.startsWith("Program-Launch not successful! ")) << missing.report.toStdString();

    // A program that writes no report.
    writeBytes(damo() + "damo", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(damo() + "damo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The first run left its damo.prt here; it has to go, or the old report could hide that this
    // program writes none.
    QFile::remove(dest() + "damo.prt");
    EXPECT_EQ(OutsideConverter(damo(), dest()).RunAndWait().report,
              QStringLiteral("Ergebnis-Datei der Damo.exe nicht gefunden. Möglicherweise ist Konvertierung fehlgeschlagen. "));
}

TEST_F(Obe, StartButtonInObeModeRunsTheOutsideConverterAndDeletesOnlyItsOwnKneFiles)
{
    stub(3);
    settings(true);
    writeSource(OneBooking);
    // Looks like a KNE data file but was there before the run, so a clean-up going by name pattern
    // alone would delete it.
    writeBytes(dest() + "ED00099", "ältere DATEV-Daten");
    QStringList shown;
    RunHooks hooks;
    hooks.showResult = [&](const QStringList& r) { shown = r; };
    hooks.currentYear = 2007;
    const RunOutcome o = ConverterRun(prog(), Variant::Tessmann).start(input(true, "0207"), {damo(), true}, hooks);
    EXPECT_TRUE(o.converted);
    EXPECT_TRUE(o.marked);
    // The last two digits stay and the number before them goes up by one, without its leading
    // zero: "0207" becomes "307".
    EXPECT_EQ(o.newBatch, "307");
    EXPECT_EQ(shown, o.result);
    const qsizetype phase2 = o.result.indexOf("Phase 2");
    // indexOf() gives -1 if the heading is missing, so stop here before mid() works with that
    // position.
    ASSERT_GE(phase2, 0);
    EXPECT_EQ(o.result.mid(phase2, 5), (QStringList{"Phase 2", "=======", "Damo-Exitcode 3", "Zeile 1", "Zeile 2"}));
    EXPECT_TRUE(o.result.contains(QStringLiteral("Bedienerkürzel = <A>")));
    // Kept: the outside converter's file and earlier DATEV data; gone: this run's KNE
    // files and, with DeleteSource, the intermediate files and the batch file.
    EXPECT_EQ(destFiles(), (QStringList{"DV01", "ED00099", "calls.txt", "damo.prt"}));
    // The next number is also stored in the settings, not just returned in the outcome.
    EXPECT_EQ(kh::IniFile(prog() + "PARAMETER.INI").readString("PARAMETER", "AbrechnungsID"), "307");
}

TEST_F(Obe, StartButtonInKneModeStartsNothingAndKeepsItsFiles)
{
    // The stub is there to give itself away: had it been started, calls.txt, damo.prt and DV01
    // would show up in the target listing below.
    stub(0);
    // With DeleteSource off, Bu.asc, Pk.asc and Execute.bat stay, even though KNE mode never runs
    // them through the outside converter.
    settings(false);
    writeSource(OneBooking);
    RunHooks hooks;
    hooks.currentYear = 2007;
    const RunOutcome o = ConverterRun(prog(), Variant::Gdi).start(input(false), {damo(), false}, hooks);
    EXPECT_TRUE(o.converted);
    EXPECT_FALSE(o.result.contains("Phase 2"));
    EXPECT_EQ(destFiles(), (QStringList{"Bu.asc", "ED00001", "ED00002", "EV01", "Execute.bat", "Pk.asc"}));
    // A successful run marks the source by writing [XX] in place of a record's tag; the account
    // number behind it stays.
    EXPECT_TRUE(kh::fromAnsi(readBytes(source())).contains("[XX]=10001"));
}

TEST_F(Obe, FailedInputCheckConvertsAndDeletesNothing)
{
    settings(true);
    writeSource(OneBooking);
    writeBytes(dest() + "EV01", "alt");
    WindowInput in = input(false, "99");
    // Blanks only, not an empty string: a path of spaces has to count as missing too.
    in.dest = "  ";
    const RunOutcome o = ConverterRun(prog(), Variant::Gdi).start(in, {damo(), true}, {});
    EXPECT_FALSE(o.inputValid);
    // Both faults, the path and the batch "99", are gathered in one message with a line for each.
    // The ASSERT also guards the access to messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Fehler");
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Ungültige Eingabe: \nZielpfad fehlt.\nAbrechnungsnummer")));
    // The old EV01 is still the only file, so the check comes before anything is written or
    // removed.
    EXPECT_EQ(destFiles(), QStringList{"EV01"});
    EXPECT_FALSE(kh::fromAnsi(readBytes(source())).contains("[XX]"));
}

TEST_F(Obe, SourceRewrittenDuringTheRunIsWrittenButNotMarked)
{
    settings(false);
    writeSource(OneBooking);
    // Existing DATEV data makes the run ask its question, and that question is the moment at which
    // the test swaps the source.
    writeBytes(dest() + "DV01", "alt");
    // While the run asks whether to add to the DATEV data there, the hand-over writes a new file.
    const QStringList newFile{QStringLiteral("[Bu]=10001<BNr>=9<Dat>=150107<Txt>=Neu<Btr>=1.00"),
                              QStringLiteral("<GKt>=8400<Btr>=-1.00")};
    // Replaces the fixture's recorder, so it has to note the question itself. Returning true lets
    // the run go on and add to the data there.
    services().ask = [&](const QString&, const QString& q) {
        questions << q;
        writeSource(newFile);
        return true;
    };
    RunHooks hooks;
    hooks.currentYear = 2007;
    const RunOutcome o = ConverterRun(prog(), Variant::Gdi).start(input(false), {damo(), false}, hooks);
    EXPECT_TRUE(o.converted);
    // The conversion counts as done, but marking is skipped: the file no longer holds the bookings
    // that were read, and marking it would label new bookings as used.
    EXPECT_FALSE(o.marked);
    EXPECT_TRUE(o.result.contains(QStringLiteral("Warnung: Konnte konvertierte Buchungssätze nicht als verwendet markieren.")));
    EXPECT_TRUE(QFile::exists(dest() + "ED00002"));
    // The new file must be unchanged to the byte, so that the next run can still pick up its
    // booking.
    EXPECT_EQ(readBytes(source()), kh::toAnsi(newFile.join("\r\n") + "\r\n"));
}
