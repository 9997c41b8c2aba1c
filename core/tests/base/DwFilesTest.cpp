#include "core/base/DwFiles.h"
#include "core/base/DwIniFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {

void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(DwFiles, LooksUpNamesWithoutRegardToCase)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + "/KHProcedure.sql");
    touch(root + "/Help/Kistenhof2000.chm");

    EXPECT_EQ(findFileNoCase(root, "KHPROCEDURE.SQL"), root + "/KHProcedure.sql");
    EXPECT_EQ(findFileNoCase(root, "KHProcedure.sql"), root + "/KHProcedure.sql");
    EXPECT_EQ(findFileNoCase(root, "HELP\\KISTENHOF2000.CHM"), root + "/Help/Kistenhof2000.chm");
    EXPECT_EQ(findFileNoCase(root, "missing.sql"), QString());
    // Creating goes to the existing spelling where there is one, otherwise to the canonical one.
    EXPECT_EQ(resolvePathNoCase(root, "HELP/NEU.HTM"), root + "/Help/NEU.HTM");
    EXPECT_EQ(resolvePathNoCase(root, "SPRACHEN"), root + "/SPRACHEN");
    EXPECT_EQ(withTrailingSlash("a\\b\\"), "a/b/");
}

TEST(DwFiles, DeleteByMaskTouchesOnlyMatchingFiles)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/Meier.WA$");
    touch(d + "/huber.wa$");
    touch(d + "/huber.wa$.bak");
    QDir(d).mkdir("ordner.wa$");

    EXPECT_FALSE(dwDeleteFiles(d, "*.LI$"));
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);

    EXPECT_TRUE(dwDeleteFiles(d, "*.wa$"));
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"huber.wa$.bak", "ordner.wa$"}));
}

TEST(DwFiles, ListsFilesFlatAndRecursively)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/b.rtm");
    touch(d + "/A.RTM");
    touch(d + "/liesmich");
    touch(d + "/.versteckt.rtm");
    touch(d + "/SUB/c.rtm");
    touch(d + "/SUB/TIEF/d.rtm");
    touch(d + "/.git/e.rtm");

    QStringList flat{"vorher"};
    dwListFiles(d, "*.rtm", flat, false);
    EXPECT_EQ(flat, (QStringList{"vorher", ".versteckt.rtm", "A.RTM", "b.rtm"}));

    QStringList all;
    dwListFiles(d, "*.*", all, true);
    EXPECT_TRUE(all.contains(d + "/liesmich")); // "*.*" also means names without a dot
    EXPECT_FALSE(all.contains(d + "/SUB"));

    EXPECT_EQ(dwListFilesRecursive(d, "*.rtm", false),
              (QStringList{"SUB/TIEF/d.rtm", "SUB/c.rtm", ".versteckt.rtm", "A.RTM", "b.rtm"}));
    EXPECT_EQ(dwListFilesRecursive(d + "/SUB", "c*", true), (QStringList{d + "/SUB/c.rtm"}));
}

TEST(DwFiles, CopiesFilesAndTrees)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/FACTUR/REPORTS/VKR1.rtm", "neu");
    touch(d + "/FACTUR/REPORTS/LISTEN/L.rtm", "liste");
    touch(d + "/MANDANT/REPORTS/VKR1.rtm", "alt");
    touch(d + "/MANDANT/REPORTS/eigen.rtm", "eigen");

    bool aborted = true;
    // A tree goes below an existing directory and overwrites what is there.
    EXPECT_TRUE(dwCopyDirFile(d + "/FACTUR/REPORTS\\", d + "/MANDANT/", &aborted));
    EXPECT_FALSE(aborted);
    EXPECT_EQ(contentOf(d + "/MANDANT/REPORTS/VKR1.rtm"), "neu");
    EXPECT_EQ(contentOf(d + "/MANDANT/REPORTS/LISTEN/L.rtm"), "liste");
    EXPECT_EQ(contentOf(d + "/MANDANT/REPORTS/eigen.rtm"), "eigen");

    // A tree to a name that does not exist becomes that directory.
    EXPECT_TRUE(dwCopyDirFile(d + "/FACTUR/REPORTS", d + "/KOPIE"));
    EXPECT_EQ(contentOf(d + "/KOPIE/LISTEN/L.rtm"), "liste");

    // A file goes into a directory or to a new name.
    EXPECT_TRUE(dwCopyDirFile(d + "/FACTUR/REPORTS/VKR1.rtm", d + "/KOPIE/LISTEN"));
    EXPECT_EQ(contentOf(d + "/KOPIE/LISTEN/VKR1.rtm"), "neu");
    EXPECT_TRUE(dwCopyDirFile(d + "/FACTUR/REPORTS/VKR1.rtm", d + "/x.rtm"));
    EXPECT_EQ(contentOf(d + "/x.rtm"), "neu");

    EXPECT_FALSE(dwCopyDirFile(d + "/FEHLT", d + "/KOPIE", &aborted));
    EXPECT_TRUE(aborted);
    // A tree into its own sub-directory is refused instead of recursing forever.
    EXPECT_FALSE(dwCopyDirFile(d + "/FACTUR", d + "/FACTUR/REPORTS", &aborted));
}

TEST(DwFiles, DummyFileAndFileSize)
{
    QTemporaryDir tmp;
    const QString f = tmp.filePath("Meier.WA$");
    dwCreateDummyFile(f, 10);
    EXPECT_EQ(dwGetFileSize(f), 10);
    EXPECT_EQ(dwGetFileSize(tmp.filePath("MEIER.wa$")), 10);
    touch(f, "abc");
    dwCreateDummyFile(f, 10); // an existing marker is left as it is
    EXPECT_EQ(contentOf(f), "abc");
    EXPECT_EQ(dwGetFileSize(tmp.filePath("fehlt")), 0);
}

TEST(DwIniFiles, ReadsWritesAndNeverCreatesOnRead)
{
    QTemporaryDir tmp;
    const QString missing = tmp.filePath("FEHLT.INI");
    EXPECT_EQ(dwIniReadInteger(missing, "SYSTEM", "SA"), 0);
    EXPECT_EQ(dwIniReadString(missing, "SYSTEM", "SA"), QString());
    EXPECT_FALSE(QFile::exists(missing));

    // An existing file in another spelling is the one read and written.
    const QString actual = tmp.filePath("kistenhof.ini");
    touch(actual, "[System]\r\nSA=1\r\nAD=x\r\n");
    const QString named = tmp.filePath("KISTENHOF.INI");
    EXPECT_EQ(dwIniReadInteger(named, "SYSTEM", "sa"), 1);
    EXPECT_EQ(dwIniReadInteger(named, "SYSTEM", "AD"), 0);
    EXPECT_TRUE(dwIniWriteInteger(named, "SYSTEM", "AD", 5));
    EXPECT_FALSE(dwIniWriteInteger(named, "SYSTEM", "SA", 0)); // answers the value as a flag
    EXPECT_FALSE(QFile::exists(named));
    EXPECT_EQ(contentOf(actual), "[System]\r\nSA=0\r\nAD=5\r\n");

    // A file that cannot be written is no success, whatever the value.
    touch(tmp.filePath("datei"));
    EXPECT_FALSE(dwIniWriteInteger(tmp.filePath("datei/unter.ini"), "S", "K", 1));
}
