// Rules of the central data module that need no database.
#include "core/app/NumberRanges.h"
#include "core/app/ParameterDefaults.h"
#include "core/app/ParameterValues.h"
#include "core/app/SystemReport.h"
#include "core/app/UserRights.h"
#include "core/app/VersionNotice.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

TEST(VersionNotice, Texts)
{
    EXPECT_EQ(dbVersionText(3, 5, 3, 4), QStringLiteral("Datenbankversion 3.5 größer 3.4\n Bitte Datenbank updaten !"));
    EXPECT_EQ(dbVersionText(3, 5, 3, 6), QStringLiteral("Datenbankversion 3.5 kleiner 3.6\n Bitte den Support informieren !"));
    // The major number decides first: 3.5 is below 4.0 although its minor number is higher.
    EXPECT_EQ(dbVersionText(3, 5, 4, 0), QStringLiteral("Datenbankversion 3.5 kleiner 4.0\n Bitte den Support informieren !"));
    // A second version of 0.0 gives no text although 3.5 is greater. A missing structure file
    // likewise reads as major 0, so it raises no notice.
    EXPECT_EQ(dbVersionText(3, 5, 0, 0), QString());
    EXPECT_EQ(dbVersionText(3, 5, 3, 5), QString());
}

TEST(VersionNotice, StructureFileVersion)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("KISTENHOF.DBS"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section name is in lower case and there is no key for the minor number, which therefore
    // reads as 0.
    f.write("[TABELLEN]\r\nX=\r\n[datenbank]\r\nmav=3\r\n");
    // Closing writes out the buffered bytes; the reader opens the file by name and might otherwise
    // find it empty.
    f.close();
    const StructureVersion v = readStructureFileVersion(f.fileName());
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(readStructureFileVersion(dir.filePath("fehlt.DBS")).major, 0);
}

TEST(NumberRanges, HeldBoundsLaterRowWinsOthersIgnored)
{
    NumberRangeBounds b;
    // Rows are read in order, and a later row for the same range replaces the earlier one, so V/L
    // ends up at 200 to 299.
    b.read({{"V", "L", 1, 9, 0},
            {"V", "L", 200, 299, 0},
            {"E", "N", 5, 6, 0},  // no purchase offers
            {"E", "K", 7, 8, 0},  // purchase complaints have their own range
            {"K", "X", 10, 19, 0}, // customers whatever the kind
            {"P", "", 30, 39, 0},
            {"P", "Z", 40, 49, 0}});
    ASSERT_NE(b.find("V", "L"), nullptr);
    EXPECT_EQ(b.find("V", "L")->von, 200);
    EXPECT_EQ(b.find("E", "N"), nullptr);
    ASSERT_NE(b.find("E", "K"), nullptr);
    EXPECT_EQ(b.find("E", "K")->von, 7);
    ASSERT_NE(b.find("K"), nullptr);
    // The row was stored with kind X but is found without a kind.
    EXPECT_EQ(b.find("K")->bis, 19);
    // Both P rows fall on the same held range, so the second one, from 40, is what remains.
    EXPECT_EQ(b.find("P")->von, 40);
    EXPECT_EQ(b.find("V", "F"), nullptr);
}

TEST(NumberRanges, StandardRangesCoverEveryHeldRangeWithoutOverlap)
{
    const QList<NumberRange> ranges = standardNumberRanges();
    NumberRangeBounds b;
    b.read(ranges);
    for (const char* key : {"N", "F", "L", "R", "G", "K"})
        EXPECT_NE(b.find("V", key), nullptr) << key;
    for (const char* key : {"B", "L", "R", "G", "K"})
        EXPECT_NE(b.find("E", key), nullptr) << key;
    for (int i = 0; i < ranges.size(); ++i) {
        // A range must start above 1, because a drawn 0 or 1 would read as "no number".
        EXPECT_GT(ranges[i].von, 1);
        EXPECT_LT(ranges[i].von, ranges[i].bis);
        EXPECT_LE(ranges[i].bis, 999999); // six digits for the accounting interfaces
        // Each range is compared with those before it, so every pair is checked once. Two ranges
        // are apart when one ends before the other begins.
        for (int j = 0; j < i; ++j) {
            EXPECT_TRUE(ranges[i].bis < ranges[j].von || ranges[j].bis < ranges[i].von)
                << ranges[i].typ.toStdString() << ranges[i].art.toStdString();
        }
    }
}

TEST(UserRights, MemoReading)
{
    EXPECT_EQ(menuRightsList("12-Hauptartikel\r\n40-Lieferschein\r\n", "-"), "12,40");
    // Only the first separator in a line ends the number; later ones belong to the name.
    EXPECT_EQ(menuRightsList("12-Haupt-artikel", "-"), "12");
    EXPECT_EQ(menuRightsList("", "-"), "");
    EXPECT_EQ(singleRightsLine("1101\r\n"), "1101");
    // More than one line gives no rights at all, instead of taking the first line.
    EXPECT_EQ(singleRightsLine("1101\r\n1111"), "");
    EXPECT_EQ(singleRightsLine(""), "");
}

TEST(UserRights, SingleRightsAndTheSuperuser)
{
    // Puts itself in place as the prompts while it lives, so refusals are recorded here instead of
    // opening a box.
    test::ScriptedPrompts prompts;
    // Right n is the n-th character of "1011", counted from 1, so rights 1, 3 and 4 are granted.
    LoggedInUser user{"maria", "Maria", "", "1011", ""};
    EXPECT_TRUE(CheckUserRecht(user, 1));
    EXPECT_FALSE(CheckUserRecht(user, 2));
    EXPECT_TRUE(CheckUserRecht(user, 4));
    EXPECT_FALSE(CheckUserRecht(user, 5)); // behind the end of the string
    EXPECT_FALSE(CheckUserRecht(user, 0));
    // One box for each of the three refusals (2, 5 and 0), and none for the rights that were
    // granted.
    EXPECT_EQ(prompts.texts(), QStringList(3, "Sie haben nicht genügend Rechte"));

    prompts.shown.clear();
    user.einstellungen.clear();
    user.name = SuperuserName;
    // The rights string was emptied above, so this grant can come only from the name.
    EXPECT_TRUE(CheckUserRecht(user, 20));
    // One rule everywhere: only the exact superuser name.
    for (const char* name : {"ADMIN", "Admin"}) {
        user.name = QString::fromLatin1(name);
        EXPECT_FALSE(CheckUserRecht(user, 1)) << name;
    }
}

TEST(UserRights, DirectoryNameStaysInsideTheUserDirectory)
{
    // Both kinds of path separator become underscores, which leaves a single directory name.
    EXPECT_EQ(userDirectoryName("maria"), "maria");
    EXPECT_EQ(userDirectoryName("../etc"), ".._etc");
    // Two dots hold no separator to replace but would still lead to the parent directory, hence
    // the underscore in front.
    EXPECT_EQ(userDirectoryName(".."), "_..");
    EXPECT_EQ(userDirectoryName("a\\b"), "a_b");
}

TEST(ParameterDefaults, NewRowValues)
{
    const ColumnValues values = parameterDefaults(QDate(2024, 3, 15), "pelit");
    QMap<QString, QVariant> row;
    // Column names are put in upper case, so the lookups below do not depend on how the defaults
    // spell them.
    for (const auto& [column, value] : values)
        row[column.toUpper()] = value;
    EXPECT_EQ(row["PA_FIRMENNAME1"], "<< Musterfirma >>");
    // The business year is the calendar year of the given date, and PA_ABGBIS is the day before it
    // starts.
    EXPECT_EQ(row["PA_GJAHRVON"].toDate(), QDate(2024, 1, 1));
    EXPECT_EQ(row["PA_GJAHRBIS"].toDate(), QDate(2024, 12, 31));
    EXPECT_EQ(row["PA_ABGBIS"].toDate(), QDate(2023, 12, 31));
    EXPECT_EQ(row["PA_FAKTOR7"].toInt(), 35);
    EXPECT_EQ(row["PA_SYSPASS"], "pelit");
    const auto onOptions = [](const QString& s) {
        QList<int> on;
        for (int n = 1; n <= s.size(); ++n)
            if (optionOn(s, n))
                on << n;
        return on;
    };
    EXPECT_EQ(onOptions(row["PA_EK"].toString()), (QList<int>{1, 2, 3, 4, 5, 6, 8, 10, 17, 23}));
    // Of the options 46 to 48 only 46 is on, which assignParameterValues() reads as sales mode 0.
    EXPECT_EQ(onOptions(row["PA_VK"].toString()), (QList<int>{3, 4, 5, 9, 11, 21, 27, 28, 33, 45, 46}));
    EXPECT_EQ(onOptions(row["PA_ST"].toString()), (QList<int>{1, 4, 11, 14}));
    for (const char* s : {"PA_EK", "PA_VK", "PA_ST"})
        EXPECT_EQ(row[s].toString().size(), 100);
}

TEST(ParameterDefaults, DefaultPasswordIsAnInstallationSetting)
{
    QTemporaryDir dir;
    // The directory has no INI file yet, so the built-in password applies.
    EXPECT_EQ(defaultPassword(dir.path()), "pelit");
    QFile f(dir.filePath("KISTENHOF.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SYSTEM]\r\nSA=1\r\nStandardPasswort=Kiste#7\r\n");
    f.close();
    // The "#" belongs to the value and does not start a comment.
    EXPECT_EQ(defaultPassword(dir.path()), "Kiste#7");
}

TEST(SystemReport, Lines)
{
    EXPECT_EQ(systemReportHeader("firma.local"),
              (QStringList{"--------------------", "Systembericht", "--------------------", "Domain : firma.local",
                           "--------------------"}));
    EXPECT_EQ(systemReportUsage({2, 3}), (QStringList{"angemeldete User: 2", "Connections     : 3"}));
    const QStringList users = systemReportUsers({{"maria", "10.0.0.5", "mhuber", "Kistenhof2000"},
                                                 {"ein sehr langer Benutzername", "pc2", "x", "KHSQL"}});
    // The user lines follow three heading lines. The first and third columns are 20 characters
    // wide, while the second is only followed by one blank.
    EXPECT_EQ(users[3], "maria               10.0.0.5 mhuber              Kistenhof2000");
    // A name cut to 20 characters fills its column, so the next value follows without a blank.
    EXPECT_EQ(users[4], "ein sehr langer Benupc2 x                   KHSQL");
    EXPECT_EQ(users.last(), "KISTENHOF beenden");
}
