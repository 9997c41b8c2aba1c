// The DATEV export: the calls the record writer receives for a small
// interface file, the KNE files it becomes (bytes written by hand from the
// KNE layouts), the settings file and the run's outcomes.
#include "accounting/common/formats/DatevExport.h"

#include "core/app/ErrorTags.h"
#include "core/base/Codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::datev;

namespace {

// The length is passed along because a conversion from a plain char pointer would stop at the
// first zero byte.
QByteArray B(const char* s, size_t n) { return QByteArray(s, qsizetype(n)); }
// Works for string literals alone: sizeof counts their bytes including the final zero, hence the -
// 1. For a pointer it would give the pointer's size.
#define BYTES(lit) B(lit, sizeof(lit) - 1)

// A file that cannot be opened reads as empty, so tests that depend on absence look at the
// directory listing instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A failed ASSERT returns from this helper but not from the calling test. The file is flushed and
// closed when f goes out of scope.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two accounts (the first with a 25-character name), a sales invoice with two
// groups, a purchase invoice with the supplier's document number, a customer
// payment; Windows ANSI.
const QByteArray Source = BYTES(
    "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n[ETW]=,1\r\n"
    "[Pk]=10001 <Nam>=Fruchthandel Sonnenschein <SuN>=FRUCHT <Str>=Hauptstr. 1 <Ort>=12345 Berlin \r\n"
    "[Pk]=70001 <Nam>=Gem\xFCsehof K\xFChn <SuN>=KUEHN <Str>=Weg 2 <Ort>=14542 Werder \r\n"
    "[Bu]=10001<Art>=R<BNr>=4711<Dat>=311206<Txt>=Lieferung<Btr>=151.10<BDa>=311206<NTg>=10\r\n"
    "<GKt>=8400<Txt>=Erl\xF6se 19%<Btr>=-100.00<StB>=-19.00\r\n"
    "<GKt>=8300<Txt>=Erl\xF6se 7%<Btr>=-30.00<StB>=-2.10\r\n"
    "[Bu]=70001<Art>=E<BNr>=815<Dat>=010107<Txt>=Lieferung<Btr>=-59.50<BDa>=010107<BIL>=4711\r\n"
    "<GKt>=3400<Txt>=Wareneingang<Btr>=50.00<StB>=9.50\r\n"
    "[XX]=10001<Art>=R<BNr>=4000<Dat>=010106<Txt>=alt<Btr>=1.00<BDa>=010106\r\n"
    "[Bu]=10001<Art>=Z<BNr>=4711<Dat>=020107<Txt>=BN:4711/AN:10001<Btr>=-119.00<BDa>=050107\r\n"
    "<GKt>=1200<Btr>=119.00\r\n");

// Records every call as one text.
class RecordingWriter : public DatevRecordWriter
{
public:
    QStringList calls;
    QString failSelect;   // this record type answers 5

    void profileOpen(const QString& path) override { calls << "profileOpen " + path; }
    // Whatever entry is asked for, the answer is the same field name. The exporter then sets a
    // field of that name, which is why "Versionsfeld=" appears among the expected calls.
    QString profileRead(const QString& name) override
    {
        calls << "profileRead " + name;
        return QStringLiteral("Versionsfeld");
    }
    void profileClose() override { calls << QStringLiteral("profileClose"); }
    qint16 open(const QString& format, const QString& profilePath, const QString& outDir, int mode,
                int flags) override
    {
        calls << QStringLiteral("open %1|%2|%3|%4|%5").arg(format, profilePath, outDir).arg(mode).arg(flags);
        return 0;
    }
    // 0 means accepted. A test that sets failSelect gets the code 5 for that one record type and
    // can follow how it is reported.
    qint16 selectRecordType(const QString& name) override
    {
        calls << "select " + name;
        return name == failSelect ? 5 : 0;
    }
    // The error argument is left untouched, so the caller keeps the value it passed in.
    void setField(const QString& name, const QString& value, int&) override { calls << name + "=" + value; }
    void writeRecord(int&) override { calls << QStringLiteral("write"); }
    void close() override { calls << QStringLiteral("close"); }
};

// Gives every test its own temporary directory with the interface file, a default settings file
// and an empty output directory. QTemporaryDir removes it all at the end.
class DatevExportTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    // Ends with a slash, so file names can be appended directly. out() does not and needs one
    // added.
    QString dir() const { return tmp.path() + "/"; }
    QString out() const { return tmp.path() + "/out"; }
    QStringList messages, protocol;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(out());
        writeAll(dir() + "GDIFIBU2.STD", Source);
        ASSERT_TRUE(DatevIniAnlegen(dir() + "KHDatev.ini"));
    }

    // Writes the given interface file over the one from SetUp and returns a run that is ready to
    // execute. Tests may replace its hooks, writer or settings before that. The hooks capture the
    // fixture, so the run must not outlive the test.
    DatevRun run(const QByteArray& source = Source)
    {
        writeAll(dir() + "GDIFIBU2.STD", source);
        DatevRun r;
        r.sourcePath = dir() + "GDIFIBU2.STD";
        r.programDir = dir();
        r.iniPath = dir() + "KHDatev.ini";
        r.settings.beraterNr = "1234567";
        // The trailing blanks are deliberate: the writer receives the number as entered, while the
        // finished files carry it as 00123.
        r.settings.mandantNr = "123  ";
        r.settings.dfv = "AB";
        r.settings.laufendeNr = "0005";
        // The blanks around the path have to be trimmed by the run, or it would not find the
        // directory.
        r.settings.outPath = " " + out() + " ";
        r.hooks.message = [this](const QString& m) { messages << m; };
        r.hooks.protocol = [this](const QString& m) { protocol << m; };
        return r;
    }

    // Hidden files are included so that a temporary file left behind is noticed. The names come
    // back sorted, which the comparisons rely on.
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(DatevExportTest, RecordWriterReceivesTheAccountsAndBookingsInOrder)
{
    RecordingWriter* rec = nullptr;
    DatevRun r = run();
    QStringList calls;
    // The run takes ownership of the writer, and rec merely points to it. It must not be used once
    // execute() has returned.
    r.makeWriter = [&] {
        auto w = std::make_unique<RecordingWriter>();
        rec = w.get();
        return std::unique_ptr<DatevRecordWriter>(std::move(w));
    };
    // The writer lives as long as the run; take its calls from the protocol hook at the end.
    r.hooks.protocol = [&](const QString& m) {
        // This message comes after the second file has been closed, so the copied list is complete
        // up to the final "close".
        if (m == QLatin1String("Buchungsdaten geschrieben"))
            calls = rec->calls;
        protocol << m;
    };
    ASSERT_EQ(r.execute(), DatevRunResult::Success) << messages.join('\n').toStdString();

    const QString ini = dir() + "Self32.ini";
    const QString o = out() + "/";
    // The master-data pass announces the settlement number 018907, which does not depend on the
    // running number in the settings.
    QStringList expected{
        "open Datev-OPOS-ST-KNE|" + ini + "|" + o + "|2|16702",
        "select Datev-OPOS-Kurzvorlauf-KNE",
        "DFV-Kennzeichen=AB", "Berater=1234567", "Mandant=123  ", "Abrechnungsnummer=018907", "write",
        "select Datev-OPOS-Versionssatz", "profileOpen " + ini, "profileRead Satzart-Datev-OPOS-Versionssatz",
        "Versionsfeld=", "write",
        "select Datev-Stammsatz-KNE"};
    // The values stand in the order of the numbers below. The 25-character name is cut to 20, and
    // "12345 Berlin" is split into postcode and town.
    const QList<QStringList> accounts{{"2", "10001", "Fruchthandel Sonnens", "12345", "Berlin", "Hauptstr. 1"},
                                      {"2", "70001", QString::fromUtf8("Gemüsehof Kühn"), "14542", "Werder", "Weg 2"}};
    const QStringList numbers{"101", "102", "103", "106", "107", "108"};
    // Each value is a record of its own, so two accounts with six values give twelve writes.
    for (const QStringList& a : accounts)
        for (int i = 0; i < numbers.size(); ++i)
            expected << "Kennziffer=" + numbers[i] << "Wert=" + a[i] << "write";
    expected << "close" << "profileClose";
    // The settlement number joins the running number 0005 and the year 07 of the latest booking
    // date. The period runs from 311206 to 020107: the [XX] line dated 010106 is not read, and the
    // payment's <BDa> of 050107 does not extend it.
    expected << "open Datev-FBOP-BW-KNE|" + ini + "|" + o + "|2|16702"
             << "select Datev-FBOP-Vollvorlauf-KNE"
             << "DFV-Kennzeichen=AB" << "Berater=1234567" << "Mandant=123  " << "Abrechnungsnummer=000507"
             << "Datum-von=311206" << "Datum-bis=020107" << "write"
             << "select Datev-FBOP-Buchungssatz-KNE";
    // Appends the calls for one booking. extra is a field that is set after the date and before
    // the record is written.
    auto booking = [&](const QString& gk, const QString& bnr, const QString& konto, const QString& txt,
                       const QString& umsatz, const QString& datum, const QString& extra = {}) {
        expected << "Gegenkonto=" + gk << "Belegfeld1=" + bnr << "Konto=" + konto << "Text=" + txt
                 << "Waehrungskennung=EUR" << "Umsatz=" + umsatz << "Datum=" + datum;
        if (!extra.isEmpty())
            expected << extra;
        expected << "write";
    };
    // The amount is the contra amount plus its tax, negated and in cents: -(-100.00 - 19.00) gives
    // 11900. The invoice's own total of 151.10 is not used.
    booking("8400", "4711", "10001", "Lieferung", "11900", "3112");
    booking("8300", "4711", "10001", "Lieferung", "3210", "3112");
    // Here 50.00 + 9.50 gives -5950. The text is set a second time with the supplier's document
    // number in front, and this later value is the one found in the finished file.
    booking("3400", "815", "70001", "Lieferung", "-5950", "0101", "Text=4711/Lieferung");
    // The payment: accounts exchanged, sign kept, the value date.
    booking("10001", "4711", "1200", "BN:4711/AN:10001", "11900", "0501");
    expected << "close";
    // Joined into one text, the lists give a line-by-line difference when they do not match.
    EXPECT_EQ(calls.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(protocol, (QStringList{"Start Konvertierung", "Daten aus Datei eingelesen", "Personenkonten geschrieben",
                                     "Buchungsdaten geschrieben", "Konvertierung abgeschlossen."}));
    EXPECT_EQ(messages, QStringList{"Konvertierung erfolgreich!"});
}

TEST_F(DatevExportTest, Belegfeld2OptionTakesTheSupplierDocumentNumber)
{
    DatevTables t;
    writeAll(dir() + "GDIFIBU2.STD", Source);
    // The functions are called directly, without a run, so neither the settings file nor the
    // output directory plays a part.
    QuelleLesen(dir() + "GDIFIBU2.STD", t);
    DatevSettings s;
    s.laufendeNr = "0001";
    // With the option on, the supplier's number goes into Belegfeld2 and the text stays plain
    // "Lieferung". With it off, the number is put in front of the text.
    s.belegfeld2 = true;
    RecordingWriter w;
    BuchungenSchreiben(w, t, s, *ZeitraumBestimmen(t.mdDAT), dir());
    // Finds the purchase booking by its document number. The eight calls from there reach to the
    // end of that record.
    const qsizetype at = w.calls.indexOf("Belegfeld1=815");
    ASSERT_GE(at, 0);
    EXPECT_EQ(w.calls.mid(at, 8), (QStringList{"Belegfeld1=815", "Konto=70001", "Text=Lieferung", "Waehrungskennung=EUR",
                                               "Umsatz=-5950", "Datum=0101", "Belegfeld2=4711", "write"}));
}

TEST(DatevAmounts, UmsatzIsTheShortestDecimalOfTheCents)
{
    // The contra amount and its tax are added, negated unless the kind is "Z", and written in
    // cents. Fractions of a cent stay: -0.005 becomes "0.5" and is not rounded. A contra amount
    // that is empty or not a number makes way for the booking amount, so "1,5" with 2 gives -200.
    struct Case
    {
        const char *art, *gkbtr, *gkstb, *btr, *umsatz;
    } cases[] = {
        {"R", "-100.00", "-19.00", "0", "11900"},
        {"Z", "-100.00", "-19.00", "0", "-11900"},   // payments keep their sign
        {"R", "", "0", "12.50", "-1250"},            // no contra amount: the booking's
        {"R", "1,5", "0", "2", "-200"},             // a comma is no number here
        {"R", "-0.005", "0", "0", "0.5"},
        {"R", "0.001", "0", "0", "-0.1"},
    };
    for (const Case& c : cases) {
        // A new table for every case keeps the row under test at index 0.
        MemTable m = makeMdBU();
        m.append();
        m.set("BU.Art", c.art);
        m.set("BU.GKBtr", c.gkbtr);
        m.set("BU.GKStB", c.gkstb);
        m.set("BU.Btr", c.btr);
        EXPECT_EQ(umsatzText(m, 0), c.umsatz) << c.gkbtr << " " << c.btr;
    }
    // The contra amount is empty here, so the booking amount has to serve. As it is no number
    // either, nothing is left to fall back on and the call throws.
    MemTable bad = makeMdBU();
    bad.append();
    bad.set("BU.Btr", "abc");
    EXPECT_THROW(umsatzText(bad, 0), DatevError);
}

TEST(DatevTablesTest, LongerValuesAreCutToTheFieldSize)
{
    MemTable m = makeMdBU();
    m.append();
    // The sizes are 6 for the date, 50 for the text, 1 for KZ and 20 for the contra amount.
    // Cutting happens silently when the value is set.
    m.set("BU.BDa", "1234567890");
    // Set in lower case and read back below as "BU.Txt": field names are matched without regard to
    // case.
    m.set("bu.txt", QString(60, 'x'));
    m.set("KZ", "RZ");
    m.set("BU.GKBtr", QString(25, '1'));
    EXPECT_EQ(m.value(0, "BU.BDa"), "123456");
    EXPECT_EQ(m.value(0, "BU.Txt").size(), 50);
    EXPECT_EQ(m.value(0, "KZ"), "R");
    EXPECT_EQ(m.value(0, "BU.GKBtr").size(), 20);
    // Too long is tolerated, but an unknown field name is an error, so a misspelt name cannot lose
    // data unnoticed.
    EXPECT_THROW(m.set("BU.Nix", "1"), DatevError);
    EXPECT_EQ(makeMdPK().fieldSize("PK.BnN"), 30);
    EXPECT_EQ(makeMdPK().fieldSize("PK.Nam"), 20);
}

TEST(DatevPeriod, EarliestAndLatestDateAcrossTheCentury)
{
    MemTable d = makeMdDAT();
    // The dates are day, month, year, so comparing them as texts would put 311206 last. They have
    // to be ordered as dates, with year 50 read as 1950 and 07 as 2007.
    for (const char* v : {"150107", "311206", "020107", "010150"}) {
        d.append();
        d.set("DATUM", v);
    }
    const auto z = ZeitraumBestimmen(d);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->von, "010150");   // 1950
    EXPECT_EQ(z->bis, "150107");
    // The year is that of the latest date, not of the earliest.
    EXPECT_EQ(z->jahr, "07");
    // An empty table has no period. A run with no bookings ends at this point.
    EXPECT_FALSE(ZeitraumBestimmen(makeMdDAT()));
}

// ---- KNE files ------------------------------------------------------------------

QByteArray blocks(QByteArray content)
{
    // The outer remainder matters when the content already fills its last block: 256 bytes get no
    // padding instead of a further 256. From 247 bytes, 9 are added.
    content.append((256 - content.size() % 256) % 256, '\0');
    return content;
}

TEST_F(DatevExportTest, KneFilesOfTheFixtureByteForByte)
{
    DatevRun r = run();
    ASSERT_EQ(r.execute(), DatevRunResult::Success) << messages.join('\n').toStdString();
    EXPECT_EQ(outFiles(), (QStringList{"ED00001", "ED00002", "EV01"}));

    // No skl is set in the fixture, and the version field then carries 4 in both places. The test
    // without person accounts sets 5 and gets 5.
    const QByteArray ver = BYTES("1,4,4,SELF");
    // The literals are split after the escapes because a hex escape takes in all hex digits that
    // follow: "\x18" and "1" written together would be one character.
    QByteArray master = BYTES("\x1D\x18" "1" "1  " "13" "AB" "1234567" "00123" "018907") + QByteArray(36, ' ') + "y";
    master += "\xB6" + ver + "\x1C" "y";
    // Every number and value pair becomes "t", the number, \x1E, the value and \x1C, closed by
    // "y".
    master += BYTES("t101\x1E" "2\x1Cy" "t102\x1E" "10001\x1Cy" "t103\x1E" "Fruchthandel Sonnens\x1Cy"
                    "t106\x1E" "12345\x1Cy" "t107\x1E" "Berlin\x1Cy" "t108\x1E" "Hauptstr. 1\x1Cy");
    // The ü is byte FC in the ANSI source and byte 81 here, because these files use the DOS
    // character set.
    master += BYTES("t101\x1E" "2\x1Cy" "t102\x1E" "70001\x1Cy" "t103\x1E" "Gem\x81sehof K\x81hn\x1Cy"
                    "t106\x1E" "14542\x1Cy" "t107\x1E" "Werder\x1Cy" "t108\x1E" "Weg 2\x1Cy");
    ASSERT_EQ(master.size(), 246);   // the second account still fits the first block
    master += "z";
    EXPECT_EQ(readAll(out() + "/ED00001"), blocks(master));

    // This head record also has the period, which the master-data file does not carry.
    QByteArray book = BYTES("\x1D\x18" "1" "1  " "11" "AB" "1234567" "00123" "000507" "311206" "020107" "001")
                      + QByteArray(36, ' ') + "y";
    book += "\xB5" + ver + "\x1C" "y";
    // Compared with the recorded calls, the amount now has an explicit sign, and a field marker
    // stands in front of each value.
    book += BYTES("+11900a8400\xBD" "4711\x1C" "d3112e10001\x1E" "Lieferung\x1C\xB3" "EUR\x1Cy");
    book += BYTES("+3210a8300\xBD" "4711\x1C" "d3112e10001\x1E" "Lieferung\x1C\xB3" "EUR\x1Cy");
    book += BYTES("-5950a3400\xBD" "815\x1C" "d101e70001\x1E" "4711/Lieferung\x1C\xB3" "EUR\x1Cy");
    // A record is not split between blocks. After 229 bytes there are 27 left, too few for the
    // payment's 51, so the rest is filled with zeros.
    ASSERT_EQ(book.size(), 229);
    book = blocks(book);   // the payment (51 bytes) starts the second block
    book += BYTES("+11900a10001\xBD" "4711\x1C" "d501e1200\x1E" "BN:4711/AN:10001\x1C\xB3" "EUR\x1Cy");
    // The closing total is the sum of the signed amounts: 11900 + 3210 - 5950 + 11900 = 21060.
    book += "x21060yz";
    // Compared as hex text so that a failure shows control bytes and padding legibly.
    EXPECT_EQ(readAll(out() + "/ED00002").toHex(' ').toStdString(), blocks(book).toHex(' ').toStdString());

    // The index file consists of three records of 128 bytes without line ends: a head with the
    // file count, then one for each data file. The master-data entry leaves the period blank, and
    // the booking entry fills its start date with zeros to ten places.
    QByteArray ev = "1     1234567" "1234567  " " " "00002" "00002" + QByteArray(95, ' ');
    ev += "V00001" "13" "AB" "1234567" "00123" "018907" + QByteArray(10, ' ') + QByteArray(6, ' ')
          + "001    " "00001" "001" " " "1" "1,4,4,SELF    " + QByteArray(53, ' ');
    ev += "V00002" "11" "AB" "1234567" "00123" "000507" "0000311206" "020107"
          "001    " "00002" "001" " " "1" "1,4,4,SELF    " + QByteArray(53, ' ');
    EXPECT_EQ(readAll(out() + "/EV01"), ev);
}

// The supplier's document number in BELEGFELD2 is a number of the supplier's
// own: written as it stands, leading zeros too, not as a due date.
TEST_F(DatevExportTest, Belegfeld2KeepsTheSupplierNumberAsItStands)
{
    // The leading zero is what gives the test its meaning: read as a number, 0815 would come out
    // as 815.
    QByteArray src = Source;
    src.replace("<BIL>=4711", "<BIL>=0815");
    DatevRun r = run(src);
    r.settings.belegfeld2 = true;
    ASSERT_EQ(r.execute(), DatevRunResult::Success) << messages.join('\n').toStdString();
    // The supplier's number follows \xBE with its zero kept, and the text after \x1E no longer has
    // it in front.
    EXPECT_TRUE(readAll(out() + "/ED00002").contains(BYTES("-5950a3400\xBD" "815\x1C\xBE" "0815\x1C" "d101e70001")));
}

TEST_F(DatevExportTest, WithoutPersonAccountsTheMasterFileHasNoRecords)
{
    QByteArray src = Source;
    // Lines with an unknown tag are skipped, so renaming [Pk] removes both accounts and leaves the
    // bookings as they were.
    src.replace(QByteArrayLiteral("[Pk]"), QByteArrayLiteral("[XX]"));
    DatevRun r = run(src);
    r.settings.skl = "5";
    ASSERT_EQ(r.execute(), DatevRunResult::Success) << messages.join('\n').toStdString();
    // The file is still written, with its head, the version field and the end mark, but with
    // nothing between them.
    QByteArray master = BYTES("\x1D\x18" "1" "1  " "13" "AB" "1234567" "00123" "018907") + QByteArray(36, ' ') + "y";
    master += "\xB6" "1,5,5,SELF\x1Cy" "z";
    EXPECT_EQ(readAll(out() + "/ED00001"), blocks(master));
    EXPECT_FALSE(protocol.contains("Personenkonten geschrieben"));
    EXPECT_TRUE(readAll(out() + "/EV01").contains("1,5,5,SELF"));
}

// ---- settings file --------------------------------------------------------------

TEST_F(DatevExportTest, DefaultSettingsFileByteForByte)
{
    // Written by DatevIniAnlegen in SetUp. An entry such as "Umsatz==" has a single "=" as its
    // value. The umlaut shows that the file is stored in ANSI.
    EXPECT_EQ(readAll(dir() + "KHDatev.ini"),
              BYTES("[Userdata]\r\nFormVersion=0\r\nedANum_Text=1\r\nedOutPath_Text=\r\nedBNum_Text=\r\n"
                    "edDFV_Text=\r\nedMNum_Text=\r\nedSKL_Text=\r\n"
                    "[Values]\r\n101=2\r\n102=PK\r\n103=PK.Nam\r\n106=PK.PLZ\r\n107=PK.Ort\r\n108=PK.Str\r\n"
                    "[Felder]\r\nUmsatz==\r\nGegenkonto==\r\nBelegfeld1==\r\nBelegfeld2==\r\nDatum==\r\n"
                    "Konto==\r\nText==\r\nW\xE4hrungskennung==\r\n"));
    // Reads the pairs of [Values] in file order. A value is either a constant, such as "2", or the
    // name of a field in the accounts table, such as "PK.Str".
    const TFelder f = FelderLesen(kh::IniFile(dir() + "KHDatev.ini"));
    ASSERT_EQ(f.size(), 6);
    EXPECT_EQ(f[0], qMakePair(QString("101"), QString("2")));
    EXPECT_EQ(f[5], qMakePair(QString("108"), QString("PK.Str")));
}

TEST_F(DatevExportTest, MissingSectionsGetTheirDefaults)
{
    // A settings file with nothing but its first section, so both others have to be added.
    writeAll(dir() + "KHDatev.ini", "[Userdata]\r\nedANum_Text=0042\r\n");
    kh::IniFile ini(dir() + "KHDatev.ini");
    ASSERT_TRUE(DatevIniAbschnitt(ini, "Values"));
    ASSERT_TRUE(DatevIniAbschnitt(ini, "Felder"));
    // The test does not save the file itself, so finding the new sections on disk proves that
    // DatevIniAbschnitt has done so.
    const QByteArray bytes = readAll(dir() + "KHDatev.ini");
    EXPECT_TRUE(bytes.startsWith("[Userdata]\r\nedANum_Text=0042\r\n[Values]\r\n101=2\r\n"));
    // The section added this way has no Belegfeld2 entry, unlike the one in a newly created file.
    EXPECT_TRUE(bytes.endsWith("[Felder]\r\nUmsatz==\r\nGegenkonto==\r\nBelegfeld1==\r\nDatum==\r\nKonto==\r\n"
                               "Text==\r\nW\xE4hrungskennung==\r\n"));
    // A name without defaults is reported with false.
    EXPECT_FALSE(DatevIniAbschnitt(ini, "Sonstiges"));
}

TEST(DatevRunningNumber, StoredPlusOne)
{
    // Blanks around the number are ignored, and text that is empty or no number counts as 0. After
    // 9999 the count starts again at 0001, which keeps it at four digits.
    const std::pair<const char*, const char*> cases[] = {{"0006", "0007"}, {"", "0001"}, {"abc", "0001"},
                                                          {" 41 ", "0042"}, {"0", "0001"},
                                                          {"9999", "0001"}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(nextRunningNumber(stored), shown) << stored;
}

// ---- the run's outcomes ---------------------------------------------------------

QString storedNumber(const QString& ini) { return kh::IniFile(ini).readString("Userdata", "edANum_Text"); }

TEST_F(DatevExportTest, SuccessStoresTheRunningNumberAFailureDoesNot)
{
    kh::IniFile ini(dir() + "KHDatev.ini");
    // Replaces the default 1, so that a number stored by mistake can be told from the initial one.
    ini.writeString("Userdata", "edANum_Text", "0006");
    ASSERT_TRUE(ini.save());

    // Failure after the master-data file: nothing under a final name.
    DatevRun failing = run();
    failing.settings.laufendeNr = nextRunningNumber(storedNumber(dir() + "KHDatev.ini"));
    failing.makeWriter = [] {
        auto w = std::make_unique<KneRecordWriter>();
        // The hook runs before a finished file gets its final name. Throwing for ED00002 stands
        // for a full disk after the first file is complete.
        w->beforeCommit = [](const QString& f) {
            if (f == QLatin1String("ED00002"))
                throw kh::kne::KneError("Datenträger voll");
        };
        return std::unique_ptr<DatevRecordWriter>(std::move(w));
    };
    EXPECT_EQ(failing.execute(), DatevRunResult::Failed);
    // The listing includes hidden files, so the empty list also shows that no temporary files
    // remain.
    EXPECT_EQ(outFiles(), QStringList());
    // The number is stored on success alone, so the next attempt uses 0007 again and no number is
    // skipped.
    EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), "0006");
    EXPECT_EQ(messages.last(), "Konvertierung ohne Erfolg abgebrochen!");

    messages.clear();
    DatevRun ok = run();
    ok.settings.laufendeNr = nextRunningNumber(storedNumber(dir() + "KHDatev.ini"));
    EXPECT_EQ(ok.settings.laufendeNr, "0007");
    ASSERT_EQ(ok.execute(), DatevRunResult::Success) << messages.join('\n').toStdString();
    EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), "0007");
    // The settlement number starts after 22 bytes of the head record: the new running number 0007,
    // then the year 07.
    EXPECT_TRUE(readAll(out() + "/ED00002").mid(22, 6) == "000707");
}

TEST_F(DatevExportTest, WriterErrorStopsTheRun)
{
    DatevRun r = run();
    // All other record types go to the real writer, so the master-data file has really been
    // produced by the time the bookings are refused.
    r.makeWriter = [] {
        // Our writer refusing the booking records.
        struct Refusing : KneRecordWriter
        {
            qint16 selectRecordType(const QString& n) override
            {
                return n == QLatin1String("Datev-FBOP-Buchungssatz-KNE") ? 5 : KneRecordWriter::selectRecordType(n);
            }
        };
        return std::unique_ptr<DatevRecordWriter>(new Refusing);
    };
    EXPECT_EQ(r.execute(), DatevRunResult::Failed);
    // The message ends with the code the writer returned, here 5.
    EXPECT_EQ(messages, (QStringList{"Fehlerindex 23: 5", "Konvertierung ohne Erfolg abgebrochen!"}));
    EXPECT_EQ(outFiles(), QStringList());
    EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), "1");
}

TEST_F(DatevExportTest, RunsThatWriteNothing)
{
    struct Case
    {
        const char* name;
        QByteArray source;
        DatevRunResult result;
        const char* message;   // the last message
    };
    QByteArray onlyAccounts = BYTES("[GDI-Fibu]\r\n[Pk]=10001 <Nam>=A <Ort>=1 B \r\n");
    QByteArray badDate = Source;
    // Day 32 does not exist, so the purchase booking cannot be read.
    badDate.replace("<Dat>=010107", "<Dat>=320107");
    const Case cases[] = {
        {"no booking line", onlyAccounts, DatevRunResult::NoBookings,
         "Datum kann nicht bestimmt werden. Konvertierung wird abgebrochen!"},
        {"unreadable line", badDate, DatevRunResult::Failed, "Konvertierung ohne Erfolg abgebrochen!"},
    };
    // Both lists are emptied for every case. After the loop the protocol therefore belongs to the
    // last case, the unreadable line.
    for (const Case& c : cases) {
        messages.clear();
        protocol.clear();
        DatevRun r = run(c.source);
        EXPECT_EQ(r.execute(), c.result) << c.name;
        EXPECT_EQ(messages.last(), c.message) << c.name;
        EXPECT_EQ(outFiles(), QStringList()) << c.name;
        EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), "1") << c.name;
    }
    // The protocol names the line that could not be read (the 11th of the file).
    EXPECT_TRUE(protocol.filter("Zeile 11:").size() == 1) << protocol.join('\n').toStdString();

    messages.clear();
    // run() writes the usual interface file. Pointing sourcePath elsewhere afterwards makes it the
    // missing one.
    DatevRun missing = run();
    missing.sourcePath = dir() + "fehlt.STD";
    EXPECT_EQ(missing.execute(), DatevRunResult::Failed);
    EXPECT_TRUE(messages.first().endsWith("fehlt.STD nicht vorhanden"));
}

// The wizard's build: the format kind shown before the person accounts are
// written, and failures raised with the wizard's tags instead of shown.
TEST_F(DatevExportTest, WizardBuildShowsTheFormatKindAndRaisesTaggedFailures)
{
    {
        QStringList calls;
        DatevRun r = run();
        r.wizard = true;
        RecordingWriter* rec = nullptr;
        r.makeWriter = [&] {
            auto w = std::make_unique<RecordingWriter>();
            rec = w.get();
            return std::unique_ptr<DatevRecordWriter>(std::move(w));
        };
        r.hooks.message = [&](const QString& m) {
            messages << m;
            // rec is null until the writer has been made, so the message can enter the list only
            // after that. Standing first there, it comes between making the writer and opening it.
            if (rec && m == QLatin1String("KNE"))
                rec->calls << "box " + m;
        };
        r.hooks.protocol = [&](const QString& m) {
            if (m == QLatin1String("Buchungsdaten geschrieben"))
                calls = rec->calls;
        };
        ASSERT_EQ(r.execute(), DatevRunResult::Success);
        EXPECT_EQ(messages, (QStringList{"KNE", "Konvertierung erfolgreich!"}));
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.first(), "box KNE");   // before the writer is opened
        EXPECT_TRUE(calls.value(1).startsWith("open Datev-OPOS-ST-KNE|"));
    }
    {
        // Without person accounts there is no master-data pass and no box.
        messages.clear();
        // A single booking without any [Pk] line.
        DatevRun r = run(BYTES("[GDI-Fibu]\r\n[Bu]=10001<Art>=R<BNr>=1<Dat>=150107<Txt>=R<Btr>=119.00<BDa>=150107\r\n"
                               "<GKt>=8400<Txt>=E<Btr>=-100.00<StB>=-19.00\r\n"));
        r.wizard = true;
        r.makeWriter = [] { return std::unique_ptr<DatevRecordWriter>(new RecordingWriter); };
        ASSERT_EQ(r.execute(), DatevRunResult::Success);
        EXPECT_EQ(messages, QStringList{"Konvertierung erfolgreich!"});
    }
    // Read after the successful runs above, so that the failures below are compared with the
    // number those have stored.
    const QString stored = storedNumber(dir() + "KHDatev.ini");

    QByteArray badDate = Source;
    badDate.replace("<Dat>=010107", "<Dat>=320107");
    // The outer tag 200 is put in front of the inner failure, which keeps its own tag if it has
    // one, as the first two cases do.
    const QString failed = QStringLiteral("Konvertierung ohne Erfolg abgebrochen!\nFIBU-(200) ");
    struct Case
    {
        const char* name;
        QByteArray source;
        bool missingFile, refusingWriter;
        QString error;
    };
    const Case cases[] = {
        {"file missing", Source, true, false,
         failed + "FIBU-(208) " + QDir::toNativeSeparators(dir() + "fehlt.STD") + " nicht vorhanden"},
        {"unreadable line", badDate, false, false,
         failed + QString::fromUtf8("FIBU-(210) Zeile 11: Buchungsdatum \"320107\" ungültig")},
        {"writer refuses", Source, false, true, failed + "Fehlerindex 23: 5"},
    };
    for (const Case& c : cases) {
        messages.clear();
        protocol.clear();
        DatevRun r = run(c.source);
        r.wizard = true;
        if (c.missingFile)
            r.sourcePath = dir() + "fehlt.STD";
        if (c.refusingWriter)
            r.makeWriter = [] {
                auto w = std::make_unique<RecordingWriter>();
                w->failSelect = "Datev-FBOP-Buchungssatz-KNE";
                return std::unique_ptr<DatevRecordWriter>(std::move(w));
            };
        QString error;
        // As a wizard, execute() throws instead of returning Failed. If nothing were thrown, error
        // would stay empty and the comparison would fail.
        try {
            r.execute();
        } catch (const kh::TaggedError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error) << c.name;
        // Nothing shown but the format kind (when the accounts were written).
        EXPECT_EQ(messages, c.refusingWriter ? QStringList{"KNE"} : QStringList()) << c.name;
        // value() gives an empty text for an empty protocol, where last() would not be allowed.
        EXPECT_EQ(protocol.value(protocol.size() - 1), "Konvertierung ohne Erfolg abgebrochen!") << c.name;
        // The successful runs above used the recording writer, which creates no files, so anything
        // found here would come from the failed run.
        EXPECT_EQ(outFiles(), QStringList()) << c.name;
        EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), stored) << c.name;
    }
}

TEST_F(DatevExportTest, ExistingDatevDataAsksFirst)
{
    // A data file from an earlier export. Its mere presence has to trigger the question.
    writeAll(out() + "/DV01", "alt");
    // The refusal comes first and must leave the directory and the stored number unchanged, since
    // the second pass starts from them.
    for (bool yes : {false, true}) {
        QStringList asked;
        DatevRun r = run();
        r.hooks.ask = [&](const QString& q) {
            asked << q;
            return yes;
        };
        EXPECT_EQ(r.execute(), yes ? DatevRunResult::Success : DatevRunResult::Declined);
        EXPECT_EQ(asked.size(), 1);
        // The listing is searched for EV01 rather than compared as a whole, because the old DV01
        // is there as well.
        EXPECT_EQ(outFiles().contains("EV01"), yes);
        EXPECT_EQ(storedNumber(dir() + "KHDatev.ini"), yes ? "0005" : "1");
    }
}

} // namespace

// ---- run lock -------------------------------------------------------------------

#include "core/app/RunLock.h"
#include "core/testsupport/DbTest.h"

namespace {

class DatevLockTest : public kh::test::DbEngineTest
{
};

TEST_P(DatevLockTest, SecondExportIsRefusedWhileTheHandOverRuns)
{
    const QString dir = tempDir() + "/";
    QDir().mkpath(dir + "out");
    writeAll(dir + "GDIFIBU2.STD", Source);
    ASSERT_TRUE(DatevIniAnlegen(dir + "KHDatev.ini"));

    kh::RunLock other(db(), "FIBU");
    ASSERT_TRUE(other.acquire());
    // The second connection plays the other workplace. Both locks have the name "FIBU", so they
    // compete for the same one.
    auto second = openSecondConnection();
    kh::RunLock mine(*second, "FIBU");

    QStringList messages;
    auto makeRun = [&] {
        DatevRun r;
        r.sourcePath = dir + "GDIFIBU2.STD";
        r.programDir = dir;
        r.iniPath = dir + "KHDatev.ini";
        r.settings.laufendeNr = "0001";
        r.settings.outPath = dir + "out";
        // The run receives a pointer, so the lock has to live longer than the run. It is not taken
        // here: execute() does that.
        r.lock = &mine;
        r.hooks.message = [&](const QString& m) { messages << m; };
        return r;
    };
    DatevRun refused = makeRun();
    EXPECT_EQ(refused.execute(), DatevRunResult::Refused);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("FIBU-Übergabe läuft bereits an einem anderen Arbeitsplatz !")});
    // The refusal comes before anything is written, so the output directory is still empty.
    EXPECT_TRUE(QDir(dir + "out").isEmpty());

    // The same settings succeed once the other side has released the lock, which shows that the
    // lock alone was the reason for the refusal.
    other.release();
    messages.clear();
    DatevRun ok = makeRun();
    EXPECT_EQ(ok.execute(), DatevRunResult::Success);
    EXPECT_EQ(QDir(dir + "out").entryList(QDir::Files), (QStringList{"ED00001", "ED00002", "EV01"}));
    // The run let go of the lock it took.
    EXPECT_TRUE(other.acquire());
}

KH_INSTANTIATE_DB_TEST(DatevLockTest);

} // namespace
