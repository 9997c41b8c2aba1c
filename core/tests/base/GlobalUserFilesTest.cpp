/*
 * Pins the helpers that keep per-user state in ordinary files: form sizes, presence markers, log
 * files, file dates and locks, plus the retry loop around a table's Edit. The file tests hand a
 * folder or path inside their own QTemporaryDir to the helpers, so the tests share no state and
 * may run in any order. Several of them first ask about a file that does not exist yet, then
 * create it and ask again, which fixes both the answer for "missing" and the normal one.
 */
#include "core/base/GlobalUserFiles.h"
#include "core/base/SaveEdit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

using namespace kh;

TEST(GlobalUserFiles, FormSizesPerUser)
{
    QTemporaryDir tmp;
    const QString user = tmp.filePath("USER/MEIER");
    QDir().mkpath(user);
    // Reading before the first write gives a default geometry and must not leave an empty
    // KHFORM.INI behind.
    EXPECT_EQ(readFormSize(user, "Frm_Kunden"), FormGeometry{});
    EXPECT_FALSE(QFile::exists(user + "/KHFORM.INI"));

    // The four numbers go out as HO, BR, TO and LE in this order, so swapping members of
    // FormGeometry would show in the bytes below. A negative position such as -20 has to survive.
    ASSERT_TRUE(writeFormSize(user, "Frm_Kunden", {480, 640, 10, -20}));
    ASSERT_TRUE(writeFormSize(user, "Frm_Artikel", {1, 2, 3, 4}));
    EXPECT_EQ(readFormSize(user, "FRM_KUNDEN"), (FormGeometry{480, 640, 10, -20}));
    QFile f(user + "/KHFORM.INI");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Frm_Kunden]\r\nHO=480\r\nBR=640\r\nTO=10\r\nLE=-20\r\n"
                           "[Frm_Artikel]\r\nHO=1\r\nBR=2\r\nTO=3\r\nLE=4\r\n");
    EXPECT_EQ(gridLayoutFile(user, "KD", "DBGrid1"), user + "/KD_DBGrid1.gri");
}

TEST(GlobalUserFiles, PresenceMarkersOfAllUsers)
{
    QTemporaryDir tmp;
    const QString users = tmp.filePath("USER");
    const QString meier = users + "/MEIER";
    const QString huber = users + "/HUBER";
    QDir().mkpath(meier);
    QDir().mkpath(huber);

    EXPECT_EQ(IsUserInDummy(users, "WA"), QString());
    EXPECT_FALSE(DelDummy(meier, "WA"));

    SetDummy(meier, "WA", "MEIER");
    // The marker is set twice on purpose: the size below is that of the file after both calls, and
    // the list still names it once.
    SetDummy(meier, "WA", "MEIER");
    SetDummy(huber, "WA", "HUBER");
    SetDummy(huber, "LI", "HUBER");
    EXPECT_EQ(QFileInfo(meier + "/MEIER.WA$").size(), 10);
    // HUBER comes before MEIER although it was set later, and HUBER's LI marker stays out of the
    // list for WA.
    EXPECT_EQ(IsUserInDummy(users, "WA"), "HUBER/HUBER.WA$\nMEIER/MEIER.WA$\n");

    EXPECT_TRUE(DelDummy(huber, "WA"));
    EXPECT_EQ(IsUserInDummy(users, "WA"), "MEIER/MEIER.WA$\n");
    EXPECT_TRUE(QFile::exists(huber + "/HUBER.LI$"));
}

TEST(GlobalUserFiles, LogFilesAndFileDates)
{
    QTemporaryDir tmp;
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 59));
    const QString log = tmp.filePath("LOG");
    // Without the folder the bare name comes back, with it the full path. Seconds are cut, not
    // rounded: 09:05:59 gives 0905.
    EXPECT_EQ(GetLogFileName(log, "SARE", when), "SARE-20240307-0905.txt");
    QDir().mkpath(log);
    EXPECT_EQ(GetLogFileName(log, "SARE", when), log + "/SARE-20240307-0905.txt");

    const QString saved = SaveAutoLogFile(log, "SARE", {"Rechnung 1", QString::fromUtf8("Größe")}, when);
    ASSERT_EQ(saved, log + "/SARE-20240307-0905.txt");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8("Rechnung 1\nGröße\n"));
    // A second and third run in the same minute keep the first log.
    EXPECT_EQ(SaveAutoLogFile(log, "SARE", {"Lauf 2"}, when), log + "/SARE-20240307-0905_2.txt");
    EXPECT_EQ(SaveAutoLogFile(log, "SARE", {"Lauf 3"}, when), log + "/SARE-20240307-0905_3.txt");
    f.seek(0);
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8("Rechnung 1\nGröße\n"));
    QDir().mkpath(log + "/A-20240307-0905.txt"); // a directory in the way: not saved, and said so
    EXPECT_EQ(SaveAutoLogFile(log, "A", {"x"}, when), QString());

    // A missing file is shown as "***". The file is then created as Kistenhof.dbs and still found
    // as KISTENHOF.DBS.
    EXPECT_EQ(SetFileAge(tmp.path(), "KISTENHOF.DBS"), "***");
    QFile dbs(tmp.filePath("Kistenhof.dbs"));
    ASSERT_TRUE(dbs.open(QIODevice::WriteOnly));
    dbs.close();
    EXPECT_EQ(SetFileAge(tmp.path(), "KISTENHOF.DBS"),
              QFileInfo(dbs).lastModified().toString("dd.MM.yyyy hh:mm:ss"));
}

TEST(GlobalUserFiles, FileInUseSeesLocksOfOtherHolders)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("KISTENHOF.ADD");
    EXPECT_FALSE(IsFileInUse(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(IsFileInUse(path));

    // A flock lock belongs to the open file description, so a lock held by this same process still
    // blocks a second open of the file. Closing fd releases it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(path));
    ::close(fd);
    EXPECT_FALSE(IsFileInUse(path));
}

TEST(GlobalUserFiles, SaveEditRetriesAndPassesOnTheLastError)
{
    struct FakeTable
    {
        int failures;
        int calls = 0;
        void Edit()
        {
            // Counts before it compares: with failures = 3 the calls 1 to 3 throw and call 4
            // passes.
            if (++calls <= failures)
                throw std::runtime_error("Datensatz gesperrt " + std::to_string(calls));
        }
    };
    FakeTable soon{3};
    SaveEdit(soon, 100, std::chrono::milliseconds(0));
    EXPECT_EQ(soon.calls, 4);

    // The limit of 100 counts attempts, not repeats after the first, and the error passed on is
    // the one from attempt 100.
    FakeTable never{1000};
    try {
        SaveEdit(never, 100, std::chrono::milliseconds(0));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Datensatz gesperrt 100");
    }
    EXPECT_EQ(never.calls, 100);
}
