// The system window's gathering: memory and processor read from the
// kernel's files, the server types of each engine, the directory analysis
// at its thresholds, and "Locking löschen" while another user holds a lock.
#include "core/app/SystemInformation.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Makes the directory and empty files named f0.txt, f1.txt and so on. With a count of 0 just the
// directory appears. A failed ASSERT ends this helper, not the test that called it.
void dateienAnlegen(const QString& dir, int anzahl)
{
    QDir().mkpath(dir);
    for (int i = 0; i < anzahl; ++i) {
        QFile f(QDir(dir).filePath(QStringLiteral("f%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

// resize() sets the exact length without writing any content. The file is created if missing, but
// its directory must exist.
void groesse(const QString& datei, qint64 bytes)
{
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(bytes));
}

} // namespace

TEST(SystemInformation, MemoryAndProcessorFromTheKernelFiles)
{
    const QString meminfo = QStringLiteral("MemTotal:       16318480 kB\nMemFree:         1000000 kB\n"
                                           "MemAvailable:   12000001 kB\nBuffers:  1 kB\n"
                                           "SwapTotal:       2097148 kB\nSwapFree:        2000000 kB\n");
    const Speicherstatus s = speicherAusMeminfo(meminfo);
    EXPECT_EQ(s.ram, 16318480);
    EXPECT_EQ(s.freierRam, 12000001) << "available, not merely free";
    EXPECT_EQ(s.pageFile, 2097148);
    EXPECT_EQ(s.freiPageFile, 2000000);
    // Lines missing from the text leave their value at 0 instead of failing.
    EXPECT_EQ(speicherAusMeminfo(QStringLiteral("MemTotal: 5 kB\n")).pageFile, 0);

    const QString cpuinfo = QStringLiteral("processor\t: 0\nmodel name\t: AMD EPYC 7B13\ncpu MHz\t\t: 2449.998\n\n"
                                           "processor\t: 1\nmodel name\t: other\ncpu MHz\t\t: 1.0\n");
    // The first processor block wins over the second, and 2449.998 is rounded to 2450 rather than
    // cut to 2449.
    const Prozessor p = prozessorAusCpuinfo(cpuinfo);
    EXPECT_EQ(p.name, QStringLiteral("AMD EPYC 7B13"));
    EXPECT_EQ(p.frequenz, QStringLiteral("2450 MHz"));
    // Without a frequency line the text is empty, not "0 MHz".
    EXPECT_TRUE(prozessorAusCpuinfo(QStringLiteral("processor : 0\n")).frequenz.isEmpty());

    // This machine's own figures come out of the same reading.
    EXPECT_GT(speicherstatus().ram, 0);
}

TEST(SystemInformation, ServerTypesAndSwitchLines)
{
    EXPECT_EQ(serverTypTexte(kh::db::Engine::SQLite), (QStringList{"***", "Local", "***"}));
    EXPECT_EQ(serverTypTexte(kh::db::Engine::PostgreSQL), (QStringList{"Remote", "***", "AIS"}));
    // Two switches are set and two keep their default, so both outcomes appear. The names are
    // padded to 12 characters to line up the equals signs.
    SystemFlags flags;
    flags.aussendienst = true;
    flags.paintOff = true;
    EXPECT_EQ(systemSchalterZeilen(flags), (QStringList{"QuickUser   =False", "Aussendienst=True",
                                                        "Win7Check   =False", "PaintOFF    =True"}));
}

TEST(SystemInformation, AnalysisHintsAt256FilesAndAbove1000Kilobytes)
{
    struct Fall { int logDateien; qint64 logBytes; bool dateiHinweis; const char* kb; bool kbHinweis; };
    // The size is divided by 1024 and cut: 1025000 bytes give 1000.98, shown as 1000 without a
    // hint, and 1025024 give exactly 1001 with one. The file hint starts at 256 itself, the size
    // hint only above 1000.
    const Fall faelle[] = {
        {255, 1025000, false, "ERROR.LOG: 1000 kB", false},
        {256, 1025024, true, "ERROR.LOG: 1001 kB", true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.logDateien);
        QTemporaryDir root;
        const QString log = root.filePath(QStringLiteral("LOG/"));
        // ERROR.LOG itself is one of the log directory's files.
        dateienAnlegen(log, f.logDateien - 1);
        // Adds the file left out of the count just before, 254 + 1 = 255 in the first case. The
        // log directory has to exist by now.
        groesse(log + QStringLiteral("ERROR.LOG"), f.logBytes);
        const QString archiv = root.filePath(QStringLiteral("ARCHIV/"));
        dateienAnlegen(archiv, 3);
        AnalyseVerzeichnisse v{archiv, log, root.filePath(QStringLiteral("EXPORT/")),
                               root.filePath(QStringLiteral("BACKUP/")), root.filePath(QStringLiteral("fehlt/"))};
        // EXPORT exists but is empty, while "fehlt" is never created; both must be reported as 0
        // files.
        dateienAnlegen(v.exportV, 0);
        dateienAnlegen(v.backup, 1);

        QStringList erwartet{"Analyse Verzeichnisse", "", "Archivverzeichnis :           3 Dateien",
                             QStringLiteral("Logverzeichnis :              %1 Dateien").arg(f.logDateien)};
        if (f.dateiHinweis)
            erwartet << QStringLiteral("HINWEIS: Bitte löschen oder archivieren");
        erwartet << "" << QString::fromLatin1(f.kb);
        if (f.kbHinweis)
            erwartet << QStringLiteral("HINWEIS - > Bitte löschen");
        erwartet << "" << "Exportverzeichnis :           0 Dateien" << "Backupverzeichnis :           1 Dateien"
                 << "Tempverzeichnis :             0 Dateien";
        // The whole list is compared, so a hint in the wrong place or for another directory fails
        // as well.
        EXPECT_EQ(verzeichnisAnalyse(v), erwartet);
    }
}

TEST(SystemInformation, UserDirectoryFilesByName)
{
    QTemporaryDir root;
    for (const char* name : {"KHFORM.INI", "a_Grid.gri"})
        QFile(root.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QDir(root.path()).mkdir(QStringLiteral("SUB"));
    // The subdirectory is not listed. Capital K comes before small a, so the order is by character
    // code; ignoring case would turn it round.
    EXPECT_EQ(dateienIm(root.path()), (QStringList{"KHFORM.INI", "a_Grid.gri"}));
    // An empty path must give an empty list. QDir takes an empty path as the current directory,
    // whose files would otherwise appear here.
    EXPECT_TRUE(dateienIm(QString()).isEmpty());
}

namespace {
class LockingLoeschenTest : public kh::test::DbEngineTest
{
};
} // namespace

TEST_P(LockingLoeschenTest, EveryLockGoesAlsoOneAnotherUserHolds)
{
    kh::test::createTables(db(), {QStringLiteral("LOCKING")});
    // One lock for each of three users, so deleting just one's own would leave rows behind.
    for (const char* bediener : {"KLEIN", "MAIER", "ZANDER"})
        kh::test::insertRow(db(), QStringLiteral("LOCKING"),
                            {{QStringLiteral("TYP"), QStringLiteral("B")},
                             {QStringLiteral("DATEI"), QStringLiteral("BELEG")},
                             {QStringLiteral("REFERENZ"), QString::fromLatin1(bediener)},
                             {QStringLiteral("BEDIENER"), QString::fromLatin1(bediener)},
                             {QStringLiteral("DATUM"), QDateTime::currentDateTime()}});

    // Another user has a row of the lock table open for editing.
    auto second = openSecondConnection(QStringLiteral("MAIER"));
    // Declared after its connection and therefore destroyed before it. Open() and Edit() put one
    // row into editing on that second connection while the deletion runs on the first.
    kh::db::Table fremd(*second, QStringLiteral("LOCKING"));
    fremd.Open();
    fremd.Edit();

    kh::db::Query locking(db(), QStringLiteral("SELECT * FROM LOCKING ORDER BY DATUM"));
    locking.Open();
    ASSERT_EQ(locking.RecordCount(), 3);
    lockingLoeschen(locking);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM LOCKING")).toInt(), 0);
    // The caller's query must come back open, empty and with its old text, so whatever shows it
    // can go on using it.
    EXPECT_TRUE(locking.Active());
    EXPECT_TRUE(locking.IsEmpty());
    EXPECT_EQ(locking.SQL(), QStringLiteral("SELECT * FROM LOCKING ORDER BY DATUM"));
    // The row being edited no longer exists, so the edit is dropped and not posted.
    fremd.Cancel();
}

// The lock test runs against the database engines; the plain TEST cases above need no database.
KH_INSTANTIATE_DB_TEST(LockingLoeschenTest);
