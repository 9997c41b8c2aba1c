// Backup and restore runs on both engines, the archives read by outside
// tools (python's zipfile, unzip) and broken archives written by hand.

#include "maintenance/khbackup/rules/BackupArchive.h"

#include "core/testsupport/DbTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace kh::backup;
using kh::db::Connection;
using kh::db::ConnectionParams;

namespace {

// Creates the parent folders and replaces any old content. The file is flushed and closed when f
// goes out of scope. A failing ASSERT leaves just this helper, so the calling test goes on with
// the failure recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// A missing file gives a text of its own, so that a comparison can tell it from an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void setMTime(const QString& path, const QDateTime& t)
{
    QFile f(path);
    // ReadWrite keeps the content, while WriteOnly alone would truncate the file. The time has to
    // be set after the last write, since writing sets it anew.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// Runs a python snippet with the arguments; its standard output.
QByteArray python(const char* script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    p.waitForFinished(60000);
    // An EXPECT and not an ASSERT, because the function returns a value; after a failure the
    // caller still gets whatever was printed.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The upper 16 bits of external_attr hold the Unix mode, file type included, which is why the
// script shifts it and the test masks it with 0777.
const char* const ZipInfoScript = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({'comment': z.comment.decode('utf-8'),
  'entries': {i.filename: {'mode': i.external_attr >> 16, 'method': i.compress_type,
                           'size': i.file_size} for i in z.infolist()}}))
)";

// Writes an archive with the named entries; "link:" makes a symbolic link entry.
const char* const HandZipScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('Daten/ok.txt', 'ok')
    for name in sys.argv[2:]:
        if name.startswith('link:'):
            i = zipfile.ZipInfo(name[5:]); i.create_system = 3; i.external_attr = (0o120777 << 16)
            z.writestr(i, '/etc/passwd')
        else:
            z.writestr(name, 'evil')
)";

// Flips the first data byte of an entry.
const char* const FlipScript = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); i = z.getinfo(sys.argv[2]); z.close()
data = bytearray(open(sys.argv[1], 'rb').read())
off = i.header_offset
n = int.from_bytes(data[off+26:off+28], 'little'); m = int.from_bytes(data[off+28:off+30], 'little')
data[off + 30 + n + m] ^= 0xFF
open(sys.argv[1], 'wb').write(bytes(data))
)";

} // namespace

// Each test gets a fresh tenant folder with a database of four rows, and the same tests run on
// both engines. The helpers open a session of their own and close it before they return, because a
// session left open would make the next backup or restore report inUse.
class BackupRunTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a failure in the base's SetUp returns from that function alone, so it has to
        // be asked for here before its database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        tenant = tempDir() + QStringLiteral("/m1");
        backupDir = tenant + QStringLiteral("/BACKUP");
        QDir().mkpath(tenant + QStringLiteral("/Daten"));
        QDir().mkpath(backupDir);
        if (isPostgres()) {
            params = dbParams();
            db().close();   // the fixture's own session would count as a user
        } else {
            params.engine = kh::db::Engine::SQLite;
            params.database = tenant + QStringLiteral("/Daten/KISTENHOF.ADD");
            params.create = true;
        }
        params.userName = QStringLiteral("TEST");
        {
            Connection c;
            c.open(params);
            c.execScript(QStringLiteral("CREATE TABLE BK_ROWS (ID INTEGER, V VARCHAR(20))"));
            // These four rows are what the archive holds. The tests add rows after the backup, and
            // a count of 4 then shows that the database was restored.
            for (int i = 0; i < 4; ++i) c.exec(QStringLiteral("INSERT INTO BK_ROWS (ID, V) VALUES (?, ?)"), {i, QStringLiteral("v")});
            c.close();
        }
        // From here on the sessions use the database made above and do not ask for a new one.
        params.create = false;
        // A hidden file in a subfolder and, further down, an empty folder are the things a plain
        // directory walk leaves out.
        writeFile(tenant + QStringLiteral("/Daten/sub/.hidden"), "hidden");
        writeFile(tenant + QStringLiteral("/Daten/a.txt"), "a-archived");
        writeFile(tenant + QStringLiteral("/Daten/b.txt"), "b-archived");
        writeFile(tenant + QStringLiteral("/Daten/c.txt"), "c-archived");
        writeFile(tenant + QStringLiteral("/sql/ro.sql"), "select 1");   // folder in another case
        ::chmod(QFile::encodeName(tenant + QStringLiteral("/sql/ro.sql")).constData(), 0444);
        // Repeated bytes compress well, so this entry has to be stored deflated and not as it is.
        writeFile(tenant + QStringLiteral("/Reports/r.fr3"), QByteArray(3000, 'r'));
        writeFile(tenant + QStringLiteral("/LOG/not-archived.txt"), "log");
        QDir().mkpath(tenant + QStringLiteral("/Reports/leer"));
    }

    // The session is closed before returning, so a count can be taken between two runs without
    // blocking the second.
    int rowCount()
    {
        Connection c;
        c.open(params);
        const int n = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BK_ROWS")).toInt();
        c.close();
        return n;
    }
    void addRows(int n)
    {
        Connection c;
        c.open(params);
        // The IDs start at 100 in each call and so repeat when a test calls this twice. That works
        // because the table has no key, and the tests look at the number of rows alone.
        for (int i = 0; i < n; ++i) c.exec(QStringLiteral("INSERT INTO BK_ROWS (ID, V) VALUES (?, ?)"), {100 + i, QStringLiteral("new")});
        c.close();
    }
    RunResult backup(const QString& name = QStringLiteral("Archive-1.bck"), const Progress& progress = {})
    {
        // The tenant is handed over with a closing slash here, while the archive comment is
        // expected without it.
        return createBackup(tenant + QLatin1Char('/'), params, backupDir + QLatin1Char('/') + name,
                            QStringLiteral("Kistenhof-Backup"), QStringLiteral("Komplettsicherung"), progress);
    }
    // Every file of the tenant but the database's own (their bytes change
    // with each session; the row count stands for them), with its content.
    QMap<QString, QByteArray> tenantFiles()
    {
        // The map is sorted by relative path, so two states of the tenant can be compared with ==.
        // Folders are not listed, which is why the empty folder "leer" needs a check of its own
        // after a restore.
        QMap<QString, QByteArray> out;
        QDirIterator it(tenant, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // The test for the name inside the path also leaves out side files such as
            // KISTENHOF.ADD-wal. Leaving out the backup folder lets a test put more archives there
            // without changing the result.
            if (p.contains(QLatin1String("KISTENHOF.ADD")) || p.startsWith(backupDir)) continue;
            out.insert(QDir(tenant).relativeFilePath(p), readFile(p));
        }
        return out;
    }
    // The second star also finds unfinished archives that carry a suffix after ".bck", and the
    // filter includes hidden ones.
    QStringList bckFiles() { return QDir(backupDir).entryList({QStringLiteral("*.bck*")}, QDir::Files | QDir::Hidden); }

    QString tenant, backupDir;
    ConnectionParams params;
};

TEST_P(BackupRunTest, ArchiveHoldsTheThreeFoldersAndASnapshot)
{
    const RunResult r = backup();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString archive = backupDir + QStringLiteral("/Archive-1.bck");

    QProcess unzip;
    // With -t unzip reads every entry and checks its checksum without writing anything, so an
    // outside tool confirms that the archive is sound.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    unzip.waitForFinished();
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    const QJsonObject info = QJsonDocument::fromJson(python(ZipInfoScript, {archive})).object();
    EXPECT_EQ(info.value("comment").toString(),
              tenant + QStringLiteral("\\_D:Titel:_Kistenhof-Backup_T:Inhalt:_Komplettsicherung_I:"));
    const QJsonObject entries = info.value("entries").toObject();
    QStringList files;
    // Folder entries end with a slash and are left out here; the list below names files alone.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (!it.key().endsWith(QLatin1Char('/'))) files << it.key();
    files.sort();
    // The database entry depends on the engine: a dump for PostgreSQL, a database file for SQLite.
    const QString dbEntry = isPostgres() ? QStringLiteral("Daten/KISTENHOF.DUMP") : QStringLiteral("Daten/KISTENHOF.ADD");
    QStringList expected = {QStringLiteral("Daten/a.txt"), QStringLiteral("Daten/b.txt"), QStringLiteral("Daten/c.txt"),
                            QStringLiteral("Daten/sub/.hidden"), QStringLiteral("Reports/r.fr3"), QStringLiteral("SQL/ro.sql"), dbEntry};
    // Both lists are sorted because the database entry was appended at the end and its name
    // differs by engine.
    expected.sort();
    EXPECT_EQ(files, expected);   // no -wal, -shm, -journal or -locks, no LOG
    // The mask removes the file type bits. The read-only mode has to be in the archive for a
    // restore to set it again.
    EXPECT_EQ(entries.value("SQL/ro.sql").toObject().value("mode").toInt() & 0777, 0444);
    EXPECT_EQ(entries.value("Reports/r.fr3").toObject().value("method").toInt(), 8);   // deflated

    // The database entry is a readable snapshot with every row.
    const QString out = tempDir() + QStringLiteral("/out");
    // extract keeps the folder of the entry, so the file ends up below out/Daten.
    python("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extract(sys.argv[2], sys.argv[3])", {archive, dbEntry, out});
    if (isPostgres()) {
        QProcess list;
        // --list reads the dump's table of contents and needs no server.
        list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), out + QLatin1Char('/') + dbEntry});
        list.waitForFinished();
        const QString text = QString::fromUtf8(list.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("TABLE public bk_rows"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("TABLE DATA public bk_rows"))) << text.toStdString();
        // The rows of dd_sessions stay out of the dump, so a restore does not bring back the
        // logins of the time of the backup.
        EXPECT_FALSE(text.contains(QStringLiteral("TABLE DATA public dd_sessions"))) << text.toStdString();
    } else {
        ConnectionParams snap;
        snap.engine = kh::db::Engine::SQLite;
        // The extracted file stands alone without a -wal beside it, so all four rows must be in
        // the file itself.
        snap.database = out + QLatin1Char('/') + dbEntry;
        Connection c;
        c.open(snap);
        EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BK_ROWS")).toInt(), 4);
        c.close();
    }

    // The list of the restore tab reads the comment back.
    const std::vector<ArchiveRow> rows = listArchives(backupDir);
    // The ASSERT guards the access to rows[0] below.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Archive-1.bck"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Kistenhof-Backup"));
    EXPECT_EQ(rows[0].content, QStringLiteral("Komplettsicherung"));
}

TEST_P(BackupRunTest, AnotherUserOrACancelLeavesNoArchive)
{
    {
        Connection other;
        ConnectionParams p = params;
        p.userName = QStringLiteral("OTHER");
        other.open(p);
        const RunResult r = backup();
        // inUse is reported apart from the error text, so that a caller can tell a busy database
        // from a run that failed.
        EXPECT_TRUE(r.inUse);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(bckFiles().isEmpty()) << bckFiles().join(' ').toStdString();
        // The other session has to end before the second half, or that backup would be refused as
        // in use and would not get as far as the cancel.
        other.close();
    }
    // Enough data for the writer to report progress along the way.
    QByteArray noise(4 << 20, Qt::Uninitialized);
    // Random bytes hardly compress, so the archive grows to about 4 MiB and the run has something
    // to report along the way.
    for (char& ch : noise) ch = char(QRandomGenerator::global()->generate());
    writeFile(tenant + QStringLiteral("/Daten/noise.bin"), noise);
    int seen = -1;
    Progress cancelHalf;
    // Returning true from step asks the run to stop. The run may have gone past 50 by the time it
    // reports, hence the comparison with >=.
    cancelHalf.step = [&](int percent) {
        seen = percent;
        return percent >= 50;
    };
    const RunResult r = backup(QStringLiteral("Archive-2.bck"), cancelHalf);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    // seen starts at -1, so this proves that the run really reached the halfway report and did not
    // end earlier for another reason.
    EXPECT_GE(seen, 50);
    EXPECT_TRUE(bckFiles().isEmpty()) << bckFiles().join(' ').toStdString();
    // Looks at everything in the folder, so that a temporary file or folder with a name the
    // pattern in bckFiles would miss is found too.
    EXPECT_TRUE(QDir(backupDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_P(BackupRunTest, RestoreBringsBackFilesAndDatabase)
{
    ASSERT_TRUE(backup().ok);
    // Taken after the backup and before the damage, so it is the state the restore has to reach.
    // The LOG file is in it as well and must come through untouched.
    const QMap<QString, QByteArray> before = tenantFiles();
    QFile::remove(tenant + QStringLiteral("/Reports/r.fr3"));
    QDir(tenant + QStringLiteral("/Daten/sub")).removeRecursively();
    QDir(tenant + QStringLiteral("/Reports/leer")).removeRecursively();
    // The table now has six rows; the restore has to bring it back to the four of the archive.
    addRows(2);

    const RunResult r = restoreBackup(backupDir + QStringLiteral("/Archive-1.bck"), tenant, params, RestoreMode::All);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(readFile(tenant + QStringLiteral("/Reports/r.fr3")), QByteArray(3000, 'r'));
    EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/sub/.hidden")), QByteArray("hidden"));
    EXPECT_TRUE(QFileInfo(tenant + QStringLiteral("/Reports/leer")).isDir());
    // Into the folder in the case the tenant has it.
    EXPECT_EQ(readFile(tenant + QStringLiteral("/sql/ro.sql")), QByteArray("select 1"));
    // On a file system that tells case apart, an entry written under the archive's spelling "SQL/"
    // would make a second folder beside "sql".
    EXPECT_FALSE(QFileInfo::exists(tenant + QStringLiteral("/SQL")));
    // The read-only mode survives the round trip, although the restore had to replace a file that
    // was read-only itself.
    EXPECT_FALSE(QFileInfo(tenant + QStringLiteral("/sql/ro.sql")).permissions() & QFileDevice::WriteOwner);
    // No staging folder is left beside the tenant.
    EXPECT_EQ(QDir(tempDir()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral("khbackup")),
              QStringList());
    EXPECT_EQ(tenantFiles(), before);
}

TEST_P(BackupRunTest, RestoreModesByTime)
{
    ASSERT_TRUE(backup().ok);
    const QString archive = backupDir + QStringLiteral("/Archive-1.bck");
    // Read before the loop overwrites the file. It is the time stored in the archive and the base
    // for the older and the newer copy.
    const QDateTime archived = QFileInfo(tenant + QStringLiteral("/Daten/a.txt")).lastModified();
    struct Case
    {
        RestoreMode mode;
        const char* a;   // tenant's copy 10 s older than the archived one
        const char* b;   // tenant's copy 10 s newer
        bool databaseReplaced;
    } cases[] = {
        {RestoreMode::Never, "a-tenant", "b-tenant", false},
        {RestoreMode::Newer, "a-archived", "b-tenant", false},   // the live database counts as dated now
        {RestoreMode::Older, "a-tenant", "b-archived", true},
    };
    QThread::sleep(2);   // the archived database falls into an earlier two-second slot than "now"
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        writeFile(tenant + QStringLiteral("/Daten/a.txt"), "a-tenant");
        writeFile(tenant + QStringLiteral("/Daten/b.txt"), "b-tenant");
        // Ten seconds are well beyond the two-second slots in which times are compared, so
        // rounding cannot change the outcome.
        setMTime(tenant + QStringLiteral("/Daten/a.txt"), archived.addSecs(-10));
        setMTime(tenant + QStringLiteral("/Daten/b.txt"), archived.addSecs(10));
        // A missing file has nothing to protect, so it has to come back in each of these modes,
        // Never included.
        QFile::remove(tenant + QStringLiteral("/Daten/c.txt"));
        // The count carries over from case to case. Never starts at 4 and ends at 6, Newer starts
        // at 6 and ends at 8, and Older starts at 8, grows to 10 and is set back to the archive's
        // 4.
        const int rowsBefore = rowCount();
        addRows(2);

        const RunResult r = restoreBackup(archive, tenant, params, c.mode);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/a.txt")), QByteArray(c.a));
        EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/b.txt")), QByteArray(c.b));
        EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/c.txt")), QByteArray("c-archived"));   // missing: always
        EXPECT_EQ(rowCount(), c.databaseReplaced ? 4 : rowsBefore + 2);
    }
    // Asking per file: the answer decides for each existing one.
    writeFile(tenant + QStringLiteral("/Daten/a.txt"), "a-tenant");
    writeFile(tenant + QStringLiteral("/Daten/b.txt"), "b-tenant");
    QStringList asked;
    // The callback gets the name as it stands in the archive, and true means replace. The answer
    // here is false for everything but a.txt, so the database is left alone too.
    const RunResult r = restoreBackup(archive, tenant, params, RestoreMode::Ask, [&](const QString& entry) {
        asked << entry;
        return entry == QLatin1String("Daten/a.txt");
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Daten/b.txt")));
    EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/a.txt")), QByteArray("a-archived"));
    EXPECT_EQ(readFile(tenant + QStringLiteral("/Daten/b.txt")), QByteArray("b-tenant"));
}

TEST_P(BackupRunTest, BrokenArchivesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(backup().ok);
    const QString good = backupDir + QStringLiteral("/Archive-1.bck");
    // The files and the row count are compared again after each case, so one archive that changes
    // something is found at once and by its label.
    const QMap<QString, QByteArray> before = tenantFiles();
    const int rows = rowCount();

    struct Case
    {
        const char* label;
        // The archive is made when its turn comes, inside the trace of its case, so a failing
        // helper is reported under the right label. The functions refer to locals of this test
        // that outlive the list.
        std::function<QString()> make;
        const char* cause;
    };
    const QString dir = backupDir;
    auto hand = [&](const QString& name, const QString& entry) {
        const QString path = dir + QLatin1Char('/') + name;
        // The script writes the good entry Daten/ok.txt ahead of the bad one. A restore that
        // copied entries while still checking would leave that file in the tenant, and the
        // comparison of the files would show it.
        python(HandZipScript, {path, entry});
        return path;
    };
    const std::vector<Case> cases = {
        {"parent", [&] { return hand(QStringLiteral("p.bck"), QStringLiteral("../x")); }, "../x"},
        {"absolute", [&] { return hand(QStringLiteral("abs.bck"), QStringLiteral("/etc/x")); }, "/etc/x"},
        {"drive", [&] { return hand(QStringLiteral("drv.bck"), QStringLiteral("C:\\x")); }, "C:\\x"},
        {"other folder", [&] { return hand(QStringLiteral("o.bck"), QStringLiteral("Other/x")); }, "Other/x"},
        {"link", [&] { return hand(QStringLiteral("l.bck"), QStringLiteral("link:Daten/l")); }, "Daten/l"},
        {"flipped byte", [&] {
             const QString p = dir + QStringLiteral("/flip.bck");
             // Works on a copy, because the next case still needs the good archive.
             QFile::copy(good, p);
             // The script finds the data behind the local header, which is 30 bytes long and
             // followed by a name and an extra field of variable length. The directory of the
             // archive stays intact, so the damage shows up when the entry is read and not when
             // the archive is opened.
             python(FlipScript, {p, QStringLiteral("Reports/r.fr3")});
             return p;
         }, ""},
        {"cut", [&] {
             const QString p = dir + QStringLiteral("/cut.bck");
             // A ZIP file has its directory at the end, so half of the file has lost it.
             QByteArray data = readFile(good);
             writeFile(p, data.left(data.size() / 2));
             return p;
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // RestoreMode::All would replace every existing file, so unchanged files show that the
        // refusal came first and not that a mode held them back.
        const RunResult r = restoreBackup(c.make(), tenant, params, RestoreMode::All);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Rücksicherung abgebrochen: "))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.cause))) << r.error.toStdString();
        EXPECT_EQ(tenantFiles(), before);
        EXPECT_EQ(rowCount(), rows);
    }
}

TEST_P(BackupRunTest, RestoreWhileInUseOrWithAFailingDatabaseChangesNothing)
{
    ASSERT_TRUE(backup().ok);
    const QString archive = backupDir + QStringLiteral("/Archive-1.bck");
    // The tenant now differs from the archive in a file and in its rows, so that even a half-done
    // restore would be noticed.
    writeFile(tenant + QStringLiteral("/Daten/a.txt"), "a-tenant");
    addRows(2);
    const QMap<QString, QByteArray> before = tenantFiles();
    {
        Connection other;
        // The second session has the same user name as the run. It counts nevertheless, because
        // sessions are what matters and not names.
        other.open(params);
        const RunResult r = restoreBackup(archive, tenant, params, RestoreMode::All);
        EXPECT_TRUE(r.inUse);
        EXPECT_FALSE(r.ok);
        other.close();
    }
    // Four rows from the setup and two added ones: the refused restore has not touched them.
    EXPECT_EQ(rowCount(), 6);
    if (isPostgres()) {
        // pg_restore itself fails: neither the database nor a file changes.
        const QString bin = tempDir() + QStringLiteral("/bin");
        writeFile(bin + QStringLiteral("/pg_restore"),
                  "#!/bin/sh\ncase \" $* \" in *\" --list \"*) exec /usr/bin/pg_restore \"$@\";; esac\n"
                  "echo 'pg_restore: error: could not execute query' >&2; exit 1\n");
        ::chmod(QFile::encodeName(bin + QStringLiteral("/pg_restore")).constData(), 0755);
        const QByteArray path = qgetenv("PATH");
        // Putting the folder first makes the search for pg_restore find the script. The old value
        // is set back right after the run and before any check, so later tests see the usual path.
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        const RunResult r = restoreBackup(archive, tenant, params, RestoreMode::All);
        qputenv("PATH", path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("could not execute query"))) << r.error.toStdString();
        EXPECT_EQ(rowCount(), 6);
    }
    // Holds for both engines: after the refused run, and on PostgreSQL also after the failed one,
    // the edited a.txt is still the tenant's.
    EXPECT_EQ(tenantFiles(), before);
}

// The tests are bound to the engines when the program starts, so those of this fixture further
// down are covered as well.
KH_INSTANTIATE_DB_TEST(BackupRunTest);

// An old -wal beside the live file must not replay over the restored content.
class BackupSqliteTest : public BackupRunTest
{
};

TEST_P(BackupSqliteTest, OldWalBesideTheLiveFileDoesNotReplay)
{
    if (isPostgres()) GTEST_SKIP() << "SQLite only";
    ASSERT_TRUE(backup().ok);
    const QByteArray live = QFile::encodeName(params.database);
    const QString wal = params.database + QStringLiteral("-wal");
    const QString aside = tempDir() + QStringLiteral("/old-wal");
    {
        // A plain SQLite handle is used because the test needs control over the journal mode and
        // the checkpoints.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(live.constData(), &h), SQLITE_OK);
        // With automatic checkpoints off the three rows stay in the -wal file and are not moved
        // into the database file.
        sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                        "INSERT INTO BK_ROWS (ID, V) VALUES (7, 'wal'), (8, 'wal'), (9, 'wal');",
                     nullptr, nullptr, nullptr);
        // The copy has to be made while the handle is open. Closing the last connection
        // checkpoints the log and deletes it.
        ASSERT_TRUE(QFile::copy(wal, aside));
        sqlite3_close(h);
    }
    // QFile::copy does not overwrite, so a file still there would make the next step fail.
    QFile::remove(wal);
    ASSERT_TRUE(QFile::copy(aside, wal));

    const RunResult r = restoreBackup(backupDir + QStringLiteral("/Archive-1.bck"), tenant, params, RestoreMode::All);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The database had seven rows before the restore. If SQLite replayed the old log, its pages
    // would lie over the restored ones and the three rows could come back.
    EXPECT_EQ(rowCount(), 4);
    Connection c;
    c.open(params);
    // A right count alone is not enough, because pages mixed from two states can still give 4
    // while the file is damaged.
    EXPECT_EQ(c.selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    c.close();
}

// A derived fixture does not take over the tests of its base, so this suite runs the test above
// alone and for SQLite alone.
INSTANTIATE_TEST_SUITE_P(Engines, BackupSqliteTest, ::testing::Values(kh::db::Engine::SQLite), kh::test::engineTestName);

// The child of the kill test: a slow backup until it is killed.
TEST(BackupKillChild, DISABLED_SlowBackup)
{
    // The DISABLED_ prefix keeps this out of a normal run. The check also covers a run with
    // disabled tests switched on, where no parent has passed the settings.
    if (!kh::test::isChildProcess()) GTEST_SKIP();
    Progress slow;
    // The pause at each report stretches the backup so that the parent can hit it in the middle;
    // false lets it go on.
    slow.step = [](int) {
        QThread::msleep(40);
        return false;
    };
    createBackup(kh::test::childSetting(QStringLiteral("TENANT")), kh::test::childDbParams(),
                 kh::test::childSetting(QStringLiteral("ARCHIVE")), QStringLiteral("t"), QStringLiteral("c"), slow);
}

TEST_P(BackupRunTest, KilledBackupLeavesNoArchive)
{
    QByteArray noise(4 << 20, Qt::Uninitialized);
    for (char& ch : noise) ch = char(QRandomGenerator::global()->generate());
    writeFile(tenant + QStringLiteral("/Daten/noise.bin"), noise);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> settings = kh::test::childDbSettings(params);
    settings.insert(QStringLiteral("TENANT"), tenant);
    settings.insert(QStringLiteral("ARCHIVE"), backupDir + QStringLiteral("/Archive-k.bck"));
    env.insert(QStringLiteral("KH_CHILD_TEST"), QStringLiteral("1"));
    // A setting travels as an environment variable with the prefix and its key in capitals: TENANT
    // becomes KH_CHILD_TENANT, and the child asks for it as TENANT.
    for (auto it = settings.begin(); it != settings.end(); ++it) env.insert(QStringLiteral("KH_CHILD_") + it.key().toUpper(), it.value());
    child.setProcessEnvironment(env);
    // The test program starts itself again with a filter for the single child test. The second
    // flag is needed because of the DISABLED_ prefix.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BackupKillChild.DISABLED_SlowBackup"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    // Killed while the archive is being written.
    QElapsedTimer t;
    t.start();
    // A file with a suffix after ".bck" shows that the child has begun to write. The limit of 60
    // seconds keeps a child that never starts writing from hanging the test.
    while (QDir(backupDir).entryList({QStringLiteral("Archive-k.bck.*")}, QDir::Files | QDir::Hidden).isEmpty() && t.elapsed() < 60000)
        QThread::msleep(20);
    QThread::msleep(200);
    // If the child had already finished or failed, the kill would prove nothing, so this is an
    // ASSERT.
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
    // The process ends at once, without destructors or any tidying up, much like a power cut for
    // the program.
    child.kill();
    child.waitForFinished();
    // Looks for finished names alone. A killed process cannot remove its temporary file, so one
    // may remain, but it must not pass for an archive.
    EXPECT_TRUE(QDir(backupDir).entryList({QStringLiteral("*.bck")}, QDir::Files | QDir::Hidden).isEmpty());
    // A later backup under the same name still works.
    EXPECT_TRUE(backup(QStringLiteral("Archive-k.bck")).ok);
}

// A writer that connects after the in-use test and commits row pairs while
// the snapshot is taken: the archived database holds whole pairs only.
TEST_P(BackupRunTest, SnapshotWhileAWriterCommitsHoldsWholePairs)
{
    // Both values are shared between the threads: the test sets stop and the writer reads it, and
    // the writer counts in pairs.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::thread writer([&] {
        while (!stop) {
            // Opening or writing may fail while a backup holds the database. The writer then tries
            // again with a new session; an exception leaving the thread would end the whole test
            // program.
            try {
                Connection c;
                c.open(params);
                // After at most 20 pairs the session is closed and the thread pauses. Without that
                // gap each attempt at a backup would find the database in use.
                for (int k = 0; k < 20 && !stop; ++k) {
                    kh::db::Transaction t(c);
                    // Each pair has two neighbouring IDs, 1000 and 1001, then 1002 and 1003. The
                    // count goes up after the commit, so a pair that failed is tried again with
                    // the same IDs.
                    c.exec(QStringLiteral("INSERT INTO BK_ROWS (ID, V) VALUES (?, 'p')"), {1000 + 2 * pairs});
                    c.exec(QStringLiteral("INSERT INTO BK_ROWS (ID, V) VALUES (?, 'p')"), {1001 + 2 * pairs});
                    t.commit();
                    ++pairs;
                }
                c.close();
            } catch (const std::exception&) {
            }
            QThread::msleep(5);
        }
    });
    RunResult r;
    // A busy database is the expected answer while the writer is logged in and leads to another
    // attempt. Any other failure ends the loop and is reported by the ASSERT below.
    for (int attempt = 0; attempt < 200 && !r.ok; ++attempt) {
        r = backup();
        if (r.inUse) QThread::msleep(1);
        else if (!r.ok) break;
    }
    // The thread has to be stopped and joined before the first ASSERT. A failing ASSERT returns
    // from the test, and destroying a thread that is still joinable ends the program.
    stop = true;
    writer.join();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Without a committed pair the even count below would say nothing.
    EXPECT_GT(pairs.load(), 0);
    const QString out = tempDir() + QStringLiteral("/pairs");
    const QString dbEntry = isPostgres() ? QStringLiteral("Daten/KISTENHOF.DUMP") : QStringLiteral("Daten/KISTENHOF.ADD");
    python("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extract(sys.argv[2], sys.argv[3])",
           {backupDir + QStringLiteral("/Archive-1.bck"), dbEntry, out});
    if (isPostgres()) {
        // The dump's rows of the table, as the restore would load them.
        QProcess p;
        // Prints the rows as SQL text to standard output, which needs no server.
        p.start(QStringLiteral("pg_restore"), {QStringLiteral("--data-only"), QStringLiteral("--table=bk_rows"),
                                               QStringLiteral("-f"), QStringLiteral("-"), out + QLatin1Char('/') + dbEntry});
        p.waitForFinished();
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        int rows = 0;
        bool inCopy = false;
        for (const QByteArray& l : lines) {
            // In the text a table's rows stand one per line between a COPY line and a line with
            // "\.", so counting the lines in between counts the rows.
            if (l.startsWith("COPY ")) inCopy = true;
            else if (l == "\\.") inCopy = false;
            else if (inCopy) ++rows;
        }
        EXPECT_GE(rows, 4);
        // The table starts with four rows and each commit adds two, so an odd number would mean a
        // snapshot taken in the middle of a pair.
        EXPECT_EQ(rows % 2, 0) << rows;
    } else {
        ConnectionParams snap;
        snap.engine = kh::db::Engine::SQLite;
        snap.database = out + QLatin1Char('/') + dbEntry;
        Connection c;
        c.open(snap);
        const int rows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM BK_ROWS")).toInt();
        c.close();
        EXPECT_EQ(rows % 2, 0) << rows;
    }
}
