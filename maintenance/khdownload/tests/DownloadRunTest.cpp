// The HTTPS client, the checks and the installation against a local TLS
// server with basic authentication.

#include "TlsServer.h"

#include "maintenance/khdownload/rules/DownloadRules.h"
#include "maintenance/khdownload/rules/Installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khdownload;
using kh::khdownload::test::readFile;
using kh::khdownload::test::writeFile;
using kh::khdownload::test::TlsServer;

namespace {

// Every file below dir with its content, for "nothing changed" checks.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    // The map is keyed by the path relative to dir and sorted, so two snapshots compare equal
    // whatever order the iterator delivers. Directories themselves are not recorded: a new empty
    // folder does not count as a change, but a new, missing or altered file does.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(dir).relativeFilePath(p), readFile(p));
    }
    return out;
}

// The mask drops the file type bits and keeps the permission bits plus set-user-id, set-group-id
// and sticky. A file left at 04755 therefore differs from the expected 0755. As st starts zeroed,
// a missing path yields 0, which matches none of the modes expected below.
mode_t modeOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Each test gets its own server folder and its own program folder, with the download folder inside
// the latter. run() drives download() with the right credentials and collects the protocol; the
// tests then look at the result, the protocol and the files on disk.
class DownloadServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverRoot.isValid() && program.isValid());
        server = std::make_unique<TlsServer>(serverRoot.path(), QStringLiteral("qa4926"), QStringLiteral("rim3471"));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use server without checking it again.
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        // Only the path is set here, the folder is not created. It lies inside the program folder,
        // so snapshot(program.path()) also sees whatever is left in it.
        downloads = QDir(program.path()).filePath(QStringLiteral("DOWNLOADS"));
    }
    // The default "-" stands for the CA file of the test server. Any other value, QString()
    // included, is handed on unchanged, which is how a test runs without that CA file.
    HttpsClient client(const QString& pass = QStringLiteral("rim3471"), const QString& ca = QString("-")) const
    {
        return HttpsClient({QStringLiteral("qa4926"), pass, ca == QLatin1String("-") ? server->caFile() : ca});
    }
    // A file on the server; returns its checksum.
    QString publish(const QString& name, const QByteArray& bytes)
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(writeFile(QDir(serverRoot.path()).filePath(name), bytes));
        return test::sha256(bytes);
    }
    // Like publish(), but the checksum is taken from the archive read back from disk, since its
    // bytes are only known once writeZip has built it.
    QString publishZip(const QString& name, const QJsonArray& entries)
    {
        const QString path = QDir(serverRoot.path()).filePath(name);
        EXPECT_TRUE(test::writeZip(path, entries));
        return test::sha256(readFile(path));
    }
    // An empty base means the test server. The callbacks come by value, so a test sets just those
    // it needs and the protocol hook added here stays out of its own copy.
    LaufErgebnis run(const std::vector<Auftrag>& jobs, const QString& base = {}, LaufAnzeige a = {})
    {
        // A hook set by the test wins; protocol then stays empty.
        if (!a.protokoll)
            a.protokoll = [this](const QString& l) { protocol << l; };
        const HttpsClient c = client();
        return download(c, base.isEmpty() ? server->base() : base, jobs, program.path(), downloads, a);
    }

    // Members are destroyed in reverse order, so server goes before the folder it serves is
    // removed. Keep serverRoot declared above it.
    QTemporaryDir serverRoot;
    QTemporaryDir program;
    QString downloads;
    std::unique_ptr<TlsServer> server;
    // Lines pile up over several runs within one test, so a test that checks single runs clears
    // the list in between.
    QStringList protocol;
};

} // namespace

TEST_F(DownloadServer, CertificateHostAuthenticationAndSchemeAreChecked)
{
    publish(QStringLiteral("VERSION.INI"), "[PROGS]\r\n1=A.ZIP,01.01.2026\r\n");
    // The length comes from the header alone: "[PROGS]" with its line end is 9 bytes,
    // "1=A.ZIP,01.01.2026" is 18 and its line end 2, together 29.
    EXPECT_EQ(client().head(server->base() + "VERSION.INI"), 29);
    EXPECT_EQ(client().get(server->base() + "VERSION.INI"), QByteArray("[PROGS]\r\n1=A.ZIP,01.01.2026\r\n"));
    // Credentials go only where the server asked for them.
    const QStringList seen = server->requests();
    // A request is logged with " auth" or " -" at its end. The first HEAD goes out bare, and the
    // same request follows with credentials, so at least two entries must exist before at(1) is
    // read.
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().endsWith(QLatin1String(" -"))) << seen.first().toStdString();
    EXPECT_TRUE(seen.at(1).endsWith(QLatin1String(" auth"))) << seen.at(1).toStdString();

    // The self-made certificate is not in the system store; the certificate
    // names 127.0.0.1 only, not "localhost"; a wrong password gets 401.
    const QString localhost = QString(server->base()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    // Each of these four calls changes one thing against the working call above: the CA file, the
    // host name, the password, the file name. A failure thus points to one check.
    EXPECT_ANY_THROW(client(QStringLiteral("rim3471"), QString()).head(server->base() + "VERSION.INI"));
    EXPECT_ANY_THROW(client().head(localhost + "VERSION.INI"));
    EXPECT_ANY_THROW(client(QStringLiteral("falsch")).get(server->base() + "VERSION.INI"));
    EXPECT_ANY_THROW(client().head(server->base() + "FEHLT.ZIP"));
    // Plain HTTP is refused before any connection is made.
    const QString plain = QString(server->base()).replace(QStringLiteral("https:"), QStringLiteral("http:"));
    // The exception alone would not show that nothing was sent; the unchanged number of logged
    // requests does.
    const int before = int(server->requests().size());
    EXPECT_ANY_THROW(client().get(plain + "VERSION.INI"));
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(DownloadServer, PlainFileAndArchiveAreInstalledOverTheOldOnes)
{
    const QByteArray text(3000, 't');
    const QString textSum = publish(QStringLiteral("KHTEXT.TXT"), text);
    // The three entries cover separate rules: a plain replacement, a backslash that has to become
    // a subfolder, and an empty directory that must still be created. Mode 0104755 is a regular
    // file with set-user-id and 0755.
    const QString zipSum = publishZip(QStringLiteral("MODUL.ZIP"),
                                      QJsonArray{QJsonObject{{"name", "a.txt"}, {"data", "neu-a"}},
                                                 QJsonObject{{"name", "HELP\\b.bin"}, {"data", "neu-b"}, {"mode", 0104755}},
                                                 QJsonObject{{"name", "leer/"}, {"mode", 040755}}});
    const QString zipPath = QDir(serverRoot.path()).filePath(QStringLiteral("MODUL.ZIP"));
    // The old files; the plain one is a program whose mode is kept.
    ASSERT_TRUE(writeFile(QDir(program.path()).filePath("KHTEXT.TXT"), "alt"));
    // Read, write and execute for the owner plus read and execute for the group make 0750. The
    // check below expects the same value, although the downloaded file brings no mode of its own.
    ASSERT_TRUE(QFile::setPermissions(QDir(program.path()).filePath("KHTEXT.TXT"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    ASSERT_TRUE(writeFile(QDir(program.path()).filePath("a.txt"), "alt-a"));
    // Belongs to neither job and must survive the installation untouched.
    ASSERT_TRUE(writeFile(QDir(program.path()).filePath("bleibt.txt"), "bleibt"));

    // Starts at -1 so that a callback that never comes cannot pass for a total.
    qint64 total = -1;
    LaufAnzeige a;
    a.gesamt = [&](qint64 t) { total = t; };
    const LaufErgebnis r = run({{QStringLiteral("KHTEXT.TXT"), textSum}, {QStringLiteral("MODUL.ZIP"), zipSum}}, {}, a);
    ASSERT_TRUE(r.fehler.isEmpty()) << r.fehler.toStdString();
    EXPECT_TRUE(r.fertig);
    // The total covers both jobs and is the sum of the sizes on the server: 3000 bytes for the
    // text plus the archive as packed, not its unpacked content.
    EXPECT_EQ(total, 3000 + QFileInfo(zipPath).size());

    EXPECT_EQ(readFile(QDir(program.path()).filePath("KHTEXT.TXT")), text);
    EXPECT_EQ(modeOf(QDir(program.path()).filePath("KHTEXT.TXT")), mode_t(0750));
    EXPECT_EQ(readFile(QDir(program.path()).filePath("a.txt")), QByteArray("neu-a"));
    EXPECT_EQ(readFile(QDir(program.path()).filePath("HELP/b.bin")), QByteArray("neu-b"));
    EXPECT_EQ(modeOf(QDir(program.path()).filePath("HELP/b.bin")), mode_t(0755)) << "set-user-id dropped";
    EXPECT_TRUE(QFileInfo(QDir(program.path()).filePath("leer")).isDir());
    EXPECT_EQ(readFile(QDir(program.path()).filePath("bleibt.txt")), QByteArray("bleibt"));

    const QString dl = downloads + QLatin1Char('/');
    // The whole list is compared, so the order counts too: first all sizes, then the start, then
    // one line per installed file. The size 3000 / 1024 = 2.9297 is shown as 2,93 KB.
    EXPECT_EQ(protocol, (QStringList{
                            "Download wird zusammgestellt.",
                            " - KHTEXT.TXT (2,93 KB)",
                            QStringLiteral(" - MODUL.ZIP (%1)").arg(GetSizeName(QFileInfo(zipPath).size())),
                            "",
                            "Starte Download",
                            "---------------",
                            "",
                            dl + "KHTEXT.TXT wurde ins Kistenhof2000 Verzeichnis kopiert.",
                            dl + "MODUL.ZIP wurde entpackt.",
                        }));
    // No partial file and no staging folder stay behind.
    const QStringList left = QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The finished downloads themselves stay in the folder after the installation; hidden entries
    // are listed too, so a leftover with a leading dot would show.
    EXPECT_EQ(left, (QStringList{"KHTEXT.TXT", "MODUL.ZIP"}));
}

TEST_F(DownloadServer, AFileThatFailsItsChecksIsNotInstalled)
{
    // These two names also occur in the archives below, so a wrongly installed entry would show up
    // as changed content.
    ASSERT_TRUE(writeFile(QDir(program.path()).filePath("a.txt"), "alt-a"));
    ASSERT_TRUE(writeFile(QDir(program.path()).filePath("x"), "alt-x"));
    const QByteArray good("richtig");
    const QString goodSum = publish(QStringLiteral("HASH.TXT"), good);
    publish(QStringLiteral("KURZ.TXT"), "kurz");
    // The harmless a.txt comes first on purpose. If entries were put in place one by one, it would
    // already be replaced when ../evil is met; the unchanged snapshot shows that one bad entry
    // rejects the whole archive.
    const QString evil = publishZip(QStringLiteral("BOESE.ZIP"), QJsonArray{QJsonObject{{"name", "a.txt"}, {"data", "neu"}},
                                                                          QJsonObject{{"name", "../evil"}, {"data", "x"}}});
    const QString link = publishZip(QStringLiteral("LINK.ZIP"), QJsonArray{QJsonObject{{"name", "a.txt"}, {"data", "neu"}},
                                                                         QJsonObject{{"name", "x"}, {"data", "/etc/passwd"}, {"link", true}}});
    const QString drive = publishZip(QStringLiteral("LAUFWERK.ZIP"), QJsonArray{QJsonObject{{"name", "C:\\a.txt"}, {"data", "neu"}}});
    // HEAD announces 400 bytes for a body of 4. The job carries the correct checksum of "kurz", so
    // only the length can make it fail.
    server->configure(QJsonObject{{"head_length", QJsonObject{{"KURZ.TXT", 400}}}});
    // Taken after the old files are written and before the first run. The download folder may
    // appear later without disturbing the comparison, as long as no file stays in it.
    const auto before = snapshot(program.path());

    const struct
    {
        Auftrag job;
    } cases[] = {
        {{QStringLiteral("HASH.TXT"), test::sha256("etwas anderes")}},   // wrong checksum
        {{QStringLiteral("KURZ.TXT"), test::sha256("kurz")}},            // body shorter than announced
        {{QStringLiteral("BOESE.ZIP"), evil}},
        {{QStringLiteral("LINK.ZIP"), link}},
        {{QStringLiteral("LAUFWERK.ZIP"), drive}},
    };
    // A failed check is not an error of the run: fehler stays empty, the protocol names the file,
    // and the download is deleted. This differs from the broken transfer further down, which does
    // set fehler.
    for (const auto& c : cases) {
        protocol.clear();
        const LaufErgebnis r = run({c.job});
        EXPECT_TRUE(r.fehler.isEmpty()) << r.fehler.toStdString();
        EXPECT_TRUE(r.installiert.isEmpty());
        EXPECT_TRUE(protocol.contains(c.job.name + QStringLiteral(": Prüfung fehlgeschlagen")))
            << c.job.name.toStdString() << ": " << protocol.join('|').toStdString();
        EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
            << c.job.name.toStdString();
        EXPECT_EQ(snapshot(program.path()), before) << c.job.name.toStdString();
    }
    // The snapshot only looks below the program folder, so a file written next to it has to be
    // asked for separately.
    EXPECT_FALSE(QFileInfo::exists(QDir(program.path()).filePath("../evil")));
    EXPECT_FALSE(QFileInfo(QDir(program.path()).filePath("x")).isSymLink());

    // A transfer that breaks off: the run ends with the error and leaves no partial file.
    publish(QStringLiteral("ABBRUCH.TXT"), QByteArray(64 * 1024, 'a'));
    server->configure(QJsonObject{{"cut", QJsonArray{"ABBRUCH.TXT"}}});
    // The checksum fits the full 65536 bytes, so the failure comes from the transfer and not from
    // the content.
    LaufErgebnis cut = run({{QStringLiteral("ABBRUCH.TXT"), test::sha256(QByteArray(64 * 1024, 'a'))}});
    EXPECT_TRUE(cut.fehler.startsWith(QStringLiteral("DL-(200) "))) << cut.fehler.toStdString();
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(snapshot(program.path()), before);

    // A name that is no plain file name and an address without TLS: nothing fetched, nothing installed.
    protocol.clear();
    // The checksum belongs to a file that does exist on the server, so the name itself is the
    // reason for the refusal.
    LaufErgebnis r = run({{QStringLiteral("../x"), goodSum}});
    EXPECT_FALSE(r.fehler.isEmpty());
    EXPECT_TRUE(r.fehler.startsWith(QStringLiteral("DL-(200) "))) << r.fehler.toStdString();
    const QString plain = QString(server->base()).replace(QStringLiteral("https:"), QStringLiteral("http:"));
    r = run({{QStringLiteral("HASH.TXT"), goodSum}}, plain);
    EXPECT_FALSE(r.fehler.isEmpty());
    EXPECT_TRUE(r.installiert.isEmpty());
    EXPECT_EQ(snapshot(program.path()), before);
}

TEST_F(DownloadServer, CancelDuringATransferLeavesOnlyThePartialFile)
{
    const QByteArray big(256 * 1024, 'b');
    const QString sum = publish(QStringLiteral("GROSS.BIN"), big);
    const QString second = publish(QStringLiteral("ZWEI.BIN"), "zwei");
    server->configure(QJsonObject{{"slow", QJsonArray{"GROSS.BIN"}}});
    // Both callbacks share this flag: caption sets it at the first progress text, and abgebrochen
    // hands it to the run when it next asks. The slow transfer leaves time for that before the
    // file is complete.
    bool cancel = false;
    QStringList captions;
    LaufAnzeige a;
    a.caption = [&](const QString& c) {
        captions << c;
        cancel = true;   // the first progress shown: the user presses "Abbrechen"
    };
    a.abgebrochen = [&] { return cancel; };
    const LaufErgebnis r = run({{QStringLiteral("GROSS.BIN"), sum}, {QStringLiteral("ZWEI.BIN"), second}}, {}, a);
    // Cancelling is reported by its own flag and not as an error, so a caller has to look at both.
    EXPECT_TRUE(r.abgebrochen);
    EXPECT_TRUE(r.fehler.isEmpty()) << r.fehler.toStdString();
    EXPECT_TRUE(r.installiert.isEmpty());
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.first().startsWith(QStringLiteral("Download läuft: ")));
    // The path of the partial file is handed back, so the caller can find it and remove it. As it
    // is the only file in the folder, the second job was not begun.
    EXPECT_EQ(r.letzterPfad, QDir(downloads).filePath(QStringLiteral("GROSS.BIN.part")));
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{"GROSS.BIN.part"});
    EXPECT_LT(QFileInfo(r.letzterPfad).size(), big.size());
    // Lists files only, because the download folder is itself an entry of the program folder.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList());
}

TEST(DownloadInUse, OnlyARunningMainProgramOfThisDirectoryCounts)
{
    QTemporaryDir here;
    QTemporaryDir elsewhere;
    // A copy of sleep gives a harmless process whose executable has the name and place of the main
    // program. Two copies of the same name in different folders show that the folder matters, not
    // the name alone.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString mine = QDir(here.path()).filePath(QStringLiteral("Kistenhof2000"));
    const QString other = QDir(elsewhere.path()).filePath(QStringLiteral("Kistenhof2000"));
    ASSERT_TRUE(QFile::copy(sleep, mine));
    ASSERT_TRUE(QFile::copy(sleep, other));

    EXPECT_FALSE(hauptprogrammLaeuft(here.path())) << "present but not running";
    QProcess elsewhereRunning;
    elsewhereRunning.start(other, {QStringLiteral("30")});
    // Without this wait the check below could run before the other process exists and would pass
    // for the wrong reason.
    ASSERT_TRUE(elsewhereRunning.waitForStarted());
    EXPECT_FALSE(hauptprogrammLaeuft(here.path()));

    QProcess running;
    running.start(mine, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_TRUE(hauptprogrammLaeuft(here.path()));
    running.kill();
    // kill() only sends the signal. The process has to be gone before the last check, which
    // expects the answer to turn back to false.
    running.waitForFinished();
    elsewhereRunning.kill();
    elsewhereRunning.waitForFinished();
    EXPECT_FALSE(hauptprogrammLaeuft(here.path()));
}
