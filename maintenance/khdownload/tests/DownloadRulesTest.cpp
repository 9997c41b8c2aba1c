// The downloader's plain rules: size texts, the settings file, the
// description file and the module list's colours and selection.

#include "TlsServer.h"

#include "maintenance/khdownload/rules/DownloadRules.h"
#include "maintenance/khdownload/rules/Installation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khdownload;
using kh::khdownload::test::readFile;
using kh::khdownload::test::writeFile;

namespace {

// Has the form of a SHA-256, 64 hex digits, which is what these rules look at; no file is hashed
// against it.
const QString Sum = QString(64, QLatin1Char('a'));

} // namespace

// Covers both sides of each unit limit. The unit is chosen before rounding, so one byte below 2^30
// is 1023,999... MB and reads "1024 MB", not "1 GB". Above GB there is no further unit, so 2^40
// reads "1024 GB".
TEST(DownloadSizeText, BytesKilobytesMegabytesAndGigabytes)
{
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {-1, "Fehler"},
        {0, "0 Byte"},
        {500, "500 Byte"},
        {1023, "1023 Byte"},
        {1024, "1 KB"},
        {1536, "1,5 KB"},
        {1100, "1,07 KB"},   // 1,0742 rounded to two decimals
        {1572864, "1,5 MB"},
        {qint64(1) << 30, "1 GB"},
        {(qint64(1) << 30) - 1, "1024 MB"},
        {qint64(3) << 29, "1,5 GB"},
        {qint64(1) << 40, "1024 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSizeName(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Covers a full round trip: the defaults go to disk with the password encrypted and come back
// readable. The second half replaces the file by hand and calls the writer again, which must leave
// it alone.
TEST(DownloadSettings, WrittenOnlyWhenMissingWithTheDefaultsAndAProtectedPassword)
{
    QTemporaryDir dir;
    EinstellungenSchreiben(dir.path());
    const QByteArray written = readFile(QDir(dir.path()).filePath(QStringLiteral("KHHTTP.ini")));
    EXPECT_TRUE(written.contains("[Settings]"));
    EXPECT_FALSE(written.contains("rim3471")) << "the password is never stored readable";
    const Einstellungen e = EinstellungenLesen(dir.path());
    EXPECT_EQ(e.user, QStringLiteral("qa4926"));
    EXPECT_EQ(e.pass, QStringLiteral("rim3471"));
    EXPECT_EQ(e.http, QStringLiteral("https://localhost/Downloads/Kistenhof/ADS/"));
    // The description file's address is the server folder plus VERSION.INI.
    EXPECT_EQ(e.ini, QStringLiteral("https://localhost/Downloads/Kistenhof/ADS/VERSION.INI"));
    EXPECT_TRUE(e.caFile.isEmpty());

    // A file changed by hand survives the next start; keys in any case, an
    // old readable password is taken as it is.
    ASSERT_TRUE(writeFile(QDir(dir.path()).filePath(QStringLiteral("KHHTTP.ini")),
              "[settings]\r\nINI=https://upd.example/v.ini\r\nhttp=https://upd.example/\r\nuser=kunde\r\npass=offen\r\n"
              "cafile=/etc/kh/ca.pem\r\n"));
    // Must do nothing now that the file exists; if it wrote the defaults again, the checks below
    // would find the old user and addresses.
    EinstellungenSchreiben(dir.path());
    const Einstellungen kept = EinstellungenLesen(dir.path());
    EXPECT_EQ(kept.ini, QStringLiteral("https://upd.example/v.ini"));
    EXPECT_EQ(kept.http, QStringLiteral("https://upd.example/"));
    EXPECT_EQ(kept.user, QStringLiteral("kunde"));
    EXPECT_EQ(kept.pass, QStringLiteral("offen"));
    EXPECT_EQ(kept.caFile, QStringLiteral("/etc/kh/ca.pem"));
}

TEST(DownloadSettings, AProtectedPasswordWithoutItsKeyFileIsAnErrorNotAWrongPassword)
{
    QTemporaryDir dir;
    EinstellungenSchreiben(dir.path());
    // The removal is asserted because it also proves that EinstellungenSchreiben created the key
    // file; without that the next line would test nothing.
    ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("KISTENHOF.KEY"))));
    EXPECT_ANY_THROW(EinstellungenLesen(dir.path()));
}

// Each section has entries around its number range: PROGS 51 and MODULE 1, 2 and 20 lie outside
// and must vanish, while 50, 3 and 19 are the limits and must stay. A missing or malformed
// checksum keeps the entry but leaves sha256 empty.
TEST(DownloadDescription, SectionsKeysAndLocalNames)
{
    // A description file as the server publishes it (Windows line ends).
    const QString text = QStringLiteral(
        "[PROGS]\r\n"
        "1=KISTENHOF2000.ZIP,01.02.2026,%1\r\n"
        "4=KHBACKUP.zip,03.02.2026\r\n"
        "50=KHLETZT.ZIP,04.02.2026,%1\r\n"
        "51=KHZUVIEL.ZIP,04.02.2026,%1\r\n"
        "[MODULE]\r\n"
        "1=M1.ZIP,01.01.2026,%1\r\n"
        "2=M2.ZIP,01.01.2026,%1\r\n"
        "3=M3.ZIP,05.01.2026,%2\r\n"
        "19=M19.ZIP,06.01.2026,%1\r\n"
        "20=M20.ZIP,01.01.2026,%1\r\n"
        "[UPDATE]\r\n"
        "1=KISTENHOF.ZIP,07.01.2026,%1\r\n"
        "2=Hilfe.chm,08.01.2026,%1\r\n").arg(Sum, QStringLiteral("nicht-hex"));
    const std::vector<Eintrag> list = beschreibungLesen(IniFile::fromText(text));
    QStringList got;
    // Flattens each entry into one line, so a failure shows the whole list and the order is
    // checked too.
    for (const Eintrag& e : list)
        got << QStringLiteral("%1|%2|%3|%4|%5").arg(e.section, e.datei, e.datumServer, e.lokalerName, e.sha256.isEmpty() ? "-" : "sum");
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. ".zip" turns into ".exe" in PROGS and MODULE, whereas UPDATE names stay as they
    // are.
    EXPECT_EQ(got, (QStringList{
                       "PROGS|KISTENHOF2000.ZIP|01.02.2026|KISTENHOF2000.exe|sum",
                       "PROGS|KHBACKUP.zip|03.02.2026|KHBACKUP.exe|-",
                       "PROGS|KHLETZT.ZIP|04.02.2026|KHLETZT.exe|sum",
                       "MODULE|M3.ZIP|05.01.2026|M3.exe|-",
                       "MODULE|M19.ZIP|06.01.2026|M19.exe|sum",
                       "UPDATE|KISTENHOF.ZIP|07.01.2026|KISTENHOF.ZIP|sum",
                       "UPDATE|Hilfe.chm|08.01.2026|Hilfe.chm|sum",
                   }));
    EXPECT_EQ(TextZerlegen(QStringLiteral("a,b"), QString()), QStringList{QStringLiteral("a,b")});
}

// The file on disk is "khbackup", lower case and without a suffix, yet it must be found for
// "KHBACKUP.exe". A name that is absent or leads out of the directory gives "fehlt".
TEST(DownloadDescription, LocalDateFoundAsProgramFilesAreFound)
{
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(QStringLiteral("khbackup"));
    // Day and month below 10 also show that the date text is padded with zeros.
    ASSERT_TRUE(writeFile(program, "x", QDate(2025, 3, 9)));
    EXPECT_EQ(ClientDatum(dir.path(), QStringLiteral("KHBACKUP.exe")), QStringLiteral("09.03.2025"));
    EXPECT_EQ(ClientDatum(dir.path(), QStringLiteral("KHNICHTDA.exe")), QStringLiteral("fehlt"));
    EXPECT_EQ(ClientDatum(dir.path(), QStringLiteral("../khbackup")), QStringLiteral("fehlt"));
}

// Colour and selection are separate answers: a red row may be loadable, and a white one may lack
// its checksum. The pair 31.01.2026 and 01.02.2026 tells dates from texts, since as text "31"
// sorts after "01" and the row would turn lime.
TEST(DownloadModuleList, ColoursAndSelection)
{
    const struct
    {
        const char* client;
        const char* server;
        const char* size;
        QString sum;
        const char* name;
        Farbe colour;
        bool selectable;
    } cases[] = {
        {"fehlt", "01.02.2026", "1,5 MB", Sum, "A.ZIP", Farbe::Rot, true},           // missing here, still loadable
        {"01.02.2026", "01.02.2026", "1,5 MB", Sum, "A.ZIP", Farbe::Lime, true},     // same day: current
        {"02.02.2026", "01.02.2026", "1 KB", Sum, "A.ZIP", Farbe::Lime, true},
        {"31.01.2026", "01.02.2026", "1 KB", Sum, "A.ZIP", Farbe::Weiss, true},      // newer on the server
        {"01.12.2026", "02.01.2027", "1 KB", Sum, "A.ZIP", Farbe::Weiss, true},      // dates compared as dates, not texts
        {"fehlt", "01.02.2026", "0,00 MB", Sum, "A.ZIP", Farbe::Gelb, false},        // not on the server wins
        {"01.02.2026", "01.02.2026", "0,00 MB", Sum, "A.ZIP", Farbe::Gelb, false},
        {"01.02.2026", "03.02.2026", "1 KB", QString(), "A.ZIP", Farbe::Weiss, false},  // no checksum
        {"fehlt", "03.02.2026", "1 KB", Sum, "../A.ZIP", Farbe::Rot, false},            // no plain name
    };
    for (const auto& c : cases) {
        Zeile z;
        z.datumClient = QString::fromUtf8(c.client);
        z.datumServer = QString::fromUtf8(c.server);
        z.size = QString::fromUtf8(c.size);
        z.sha256 = c.sum;
        z.datei = QString::fromUtf8(c.name);
        EXPECT_EQ(zeilenFarbe(z), c.colour) << c.client << " " << c.server << " " << c.size;
        // Set beforehand, because LadenSetzen with clear false does not select a row; it keeps the
        // mark on a selectable one and takes it from others.
        z.laden = true;
        LadenSetzen(z, false);
        EXPECT_EQ(z.laden, c.selectable) << c.client << " " << c.size << " " << c.name;
        z.laden = true;
        // Clearing must win for selectable rows as well.
        LadenSetzen(z, true);
        EXPECT_FALSE(z.laden);
    }
}

// Two rules with different scope: a server name must be a single path part, while an archive entry
// may contain folders as long as it stays relative.
TEST(DownloadNames, ServerNamesAndArchiveEntries)
{
    for (const char* ok : {"KISTENHOF2000.ZIP", "Hilfe datei.chm", "a.b.c"})
        EXPECT_TRUE(istEinfacherName(QString::fromUtf8(ok))) << ok;
    // Besides separators and drive letters, a control character and a leading space are refused
    // too.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "x\n", " x"})
        EXPECT_FALSE(istEinfacherName(QString::fromUtf8(bad))) << bad;

    // Backslashes are read as "/" before judging, so "HELP\kh.chm" is accepted and "..\evil"
    // refused. "HELP/" keeps its final slash, which marks a folder for installZip.
    const struct
    {
        const char* entry;
        const char* expected;   // empty: refused
    } cases[] = {
        {"KISTENHOF2000", "KISTENHOF2000"},
        {"HELP\\kh.chm", "HELP/kh.chm"},
        {"HELP/", "HELP/"},
        {"../evil", ""},
        {"a/../../evil", ""},
        {"..\\evil", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:\\x", ""},
        {"c:x", ""},
        {"a//b", ""},
        {"./a", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zipEintragName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.expected)) << c.entry;
}

// The speed text keeps two decimals even for whole numbers ("1536,00"), whereas the caption drops
// them ("100").
TEST(DownloadRunTexts, SpeedAndProgressCaption)
{
    EXPECT_EQ(speedText(1536, 1), QStringLiteral("1536,00 KB/s"));
    EXPECT_EQ(speedText(100, 3), QStringLiteral("33,33 KB/s"));
    EXPECT_EQ(fortschrittCaption(1, 3), QStringLiteral("Download läuft: 33,33 %"));
    EXPECT_EQ(fortschrittCaption(3, 3), QStringLiteral("Download läuft: 100 %"));
}
