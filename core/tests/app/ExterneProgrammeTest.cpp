// The external programs' list in KISTENHOF.INI and their arguments.
#include "core/app/ExterneProgramme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {
// Returns the raw bytes, so line ends and encoding are compared too; a file that cannot be opened
// looks like an empty one.
QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(ExterneProgramme, ListKeptInTheInstallationsIniFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KISTENHOF.INI"));
    {
        // The inner block closes the file, so its content is written out before the function under
        // test opens it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SYSTEM]\r\nSA=1\r\n");
    }
    ASSERT_TRUE(schreibeExterneProgramme(ini, {QStringLiteral("/opt/Waage/wiegen"), QStringLiteral("/opt/Büro/ä")}));
    // The new section goes behind the existing one, and ü and ä are stored as the single
    // Windows-1252 bytes 0xFC and 0xE4.
    EXPECT_EQ(lies(ini), QByteArray("[SYSTEM]\r\nSA=1\r\n[Frm_ExtProg]\r\nLb_Programme.Items.Count=2\r\n"
                                    "Lb_Programme.Items.Item0=/opt/Waage/wiegen\r\n"
                                    "Lb_Programme.Items.Item1=/opt/B\xfcro/\xe4\r\n"));
    EXPECT_EQ(leseExterneProgramme(ini), (QStringList{"/opt/Waage/wiegen", QStringLiteral("/opt/Büro/ä")}));

    // A shorter list leaves no entry of the longer one behind.
    ASSERT_TRUE(schreibeExterneProgramme(ini, {QStringLiteral("/opt/Büro/ä")}));
    EXPECT_EQ(lies(ini), QByteArray("[SYSTEM]\r\nSA=1\r\n[Frm_ExtProg]\r\nLb_Programme.Items.Count=1\r\n"
                                    "Lb_Programme.Items.Item0=/opt/B\xfcro/\xe4\r\n"));
    EXPECT_TRUE(leseExterneProgramme(dir.filePath(QStringLiteral("fehlt.ini"))).isEmpty());
}

TEST(ExterneProgramme, DataDirectoryAndTenantAreOneArgumentEach)
{
    // The directory gets a closing slash when it has none, and the next case shows that an
    // existing one is not doubled. Blanks and quotes stay as they are, since each list element is
    // one argument.
    EXPECT_EQ(GetParameter(QStringLiteral("/srv/M1/DATEN"), QStringLiteral("Muster GmbH")),
              (QStringList{"/srv/M1/DATEN/", "Muster GmbH"}));
    EXPECT_EQ(GetParameter(QStringLiteral("/srv/M 1/DATEN/"), QStringLiteral("A \"B\" C")),
              (QStringList{"/srv/M 1/DATEN/", "A \"B\" C"}));
}
