// The plain rules of the backup program: the archive comment, the closing
// lines of a run, the entry names a restore accepts and the restore modes.

#include "maintenance/khbackup/rules/BackupArchive.h"

#include "core/base/Codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::backup;

// archiveComment and readComment are tested as a pair: the bytes are compared with the table
// first, then read back. The slash at the end of "/srv/m1/" is dropped before the "\_D:" mark. An
// empty title or content leaves its whole part out, marks included, so an empty title with a
// content gives "/srv/m1\_D:Inhalt:_Komplettsicherung_I:".
TEST(BackupComment, WrittenAndReadBack)
{
    struct Case
    {
        const char* title;
        const char* content;
        const char* comment;
    } cases[] = {
        {"Kistenhof-Backup", "Komplettsicherung", "/srv/m1\\_D:Titel:_Kistenhof-Backup_T:Inhalt:_Komplettsicherung_I:"},
        {"", "Komplettsicherung", "/srv/m1\\_D:Inhalt:_Komplettsicherung_I:"},
        {"Jahr", "", "/srv/m1\\_D:Titel:_Jahr_T:"},
        {"", "", "/srv/m1\\_D:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const QByteArray comment = archiveComment(QStringLiteral("/srv/m1/"), QString::fromUtf8(c.title), QString::fromUtf8(c.content));
        EXPECT_EQ(comment, QByteArray(c.comment));
        const CommentParts parts = readComment(comment);
        EXPECT_EQ(parts.title, QString::fromUtf8(c.title));
        EXPECT_EQ(parts.content, QString::fromUtf8(c.content));
    }
}

TEST(BackupComment, ReadingCutsAtTheFirstMarkAndAcceptsWindows1252)
{
    // A title holding "_T:" ends there.
    EXPECT_EQ(readComment(archiveComment(QStringLiteral("/m"), QStringLiteral("A_T:B"), QString())).title, QStringLiteral("A"));
    // Umlauts in UTF-8 and in an older archive's Windows-1252.
    const QString title = QStringLiteral("Sicherung März");
    EXPECT_EQ(readComment(archiveComment(QStringLiteral("/m"), title, QString())).title, title);
    // The byte 0xE4 followed by 'r' is not valid UTF-8, since a lead byte of that range needs
    // continuation bytes after it. The reader has to notice this and take the whole comment as
    // Windows-1252, where 0xE4 is "ä".
    const QByteArray ansi = QByteArray("C:\\KH\\M1\\_D:Titel:_Sicherung M") + char(0xE4) + QByteArray("rz_T:Inhalt:_alles_I:");
    EXPECT_EQ(readComment(ansi).title, title);
    EXPECT_EQ(readComment(ansi).content, QStringLiteral("alles"));
    // Missing parts and a missing closing mark give empty values.
    EXPECT_EQ(readComment("x\\_D:Titel:_ohne Ende").title, QString());
    EXPECT_EQ(readComment("").content, QString());
    // Title and note are held to 50 and 100 characters.
    const CommentParts cut = readComment(archiveComment(QStringLiteral("/m"), QString(60, QLatin1Char('t')), QString(120, QLatin1Char('i'))));
    // The lengths are checked after writing and reading, so the test does not say on which of the
    // two sides the cut happens.
    EXPECT_EQ(cut.title.size(), 50);
    EXPECT_EQ(cut.content.size(), 100);
}

TEST(BackupSummary, RateAndTimeLines)
{
    struct Case
    {
        // The rate is the share saved, cut to its leading characters and not rounded: 3000 to 1000
        // saves 66,666 percent and shows "66,6". An archive larger than its content gives a
        // negative rate, as 100 to 110 gives "-10". Nothing unpacked must give "0,00" and not
        // divide by zero.
        qint64 unpacked, packed;
        const char* rate;
    } cases[] = {{3000, 1000, "66,6"}, {0, 0, "0,00"}, {100, 50, "50"}, {1000, 1, "99,9"}, {100, 110, "-10"}};
    for (const Case& c : cases)
        EXPECT_EQ(kompressionsrate(c.unpacked, c.packed), QString::fromUtf8(c.rate)) << c.unpacked << "/" << c.packed;
    // The arguments are the seconds, the unpacked size and the packed size, in this order.
    const QStringList lines = summaryLines(3, 3000, 1000);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString(42, QLatin1Char('-')));
    EXPECT_EQ(lines[1], QStringLiteral("Benötigte Zeit: 3s"));
    EXPECT_EQ(lines[2], QStringLiteral("Kompressionsrate: 66,6 %"));
    EXPECT_EQ(summaryLines(0, 0, 0)[2], QStringLiteral("Kompressionsrate: 0,00 %"));
    // The fields are padded with zeros, so sorting these names by text also sorts them by time.
    EXPECT_EQ(defaultArchiveName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("Archive-20260304-050607.bck"));
}

TEST(BackupEntryNames, OnlyRelativeNamesBelowTheThreeFolders)
{
    // The first folder is matched without regard to case and given its fixed spelling, and
    // backslashes become slashes; the rest keeps its case. So "daten\sub\a.txt" comes back as
    // "Daten/sub/a.txt". A folder needs its closing slash: "sql/" passes, "Daten" does not. Empty,
    // "." and ".." parts are refused even behind a valid folder.
    struct Case
    {
        const char* name;
        const char* accepted;   // empty: refused
    } cases[] = {
        {"Daten/KISTENHOF.ADD", "Daten/KISTENHOF.ADD"},
        {"daten\\sub\\a.txt", "Daten/sub/a.txt"},
        {"REPORTS/r.fr3", "Reports/r.fr3"},
        {"sql/", "SQL/"},
        {"../x", ""},
        {"Daten/../../x", ""},
        {"Daten/./x", ""},
        {"/etc/x", ""},
        {"\\etc\\x", ""},
        {"C:\\x", ""},
        {"c:Daten/x", ""},
        {"Other/x", ""},
        {"Daten", ""},
        {"Daten//x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkedEntryName(QString::fromUtf8(c.name)), QString::fromUtf8(c.accepted)) << c.name;
}

TEST(BackupRestoreModes, TimesCompareAtTwoSeconds)
{
    // The even start matters for the small offsets: one second later is still in the same
    // two-second slot and replaces nothing under Newer, two seconds later is in the next slot and
    // does. From an odd start the offset 1 would already cross the border.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000000);   // even
    struct Case
    {
        RestoreMode mode;
        int archivedOffset;
        bool replaces;
    } cases[] = {
        {RestoreMode::All, -10, true},   {RestoreMode::Never, 10, false},
        {RestoreMode::Newer, 10, true},  {RestoreMode::Newer, -10, false}, {RestoreMode::Newer, 1, false},
        {RestoreMode::Older, -10, true}, {RestoreMode::Older, 10, false},  {RestoreMode::Older, 0, false},
        {RestoreMode::Newer, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaces(c.mode, t.addSecs(c.archivedOffset), t), c.replaces)
            << int(c.mode) << " offset " << c.archivedOffset;
    // Same two-second slot: an odd second on disk is not "newer" than the archive's even one.
    EXPECT_FALSE(replaces(RestoreMode::Older, t, t.addSecs(1)));
}

TEST(BackupDelete, EachFailureIsNamed)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.bck")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Two missing names follow the existing one to show that a failure does not end the loop and
    // that the messages keep the order of the names.
    const QStringList failed = deleteArchives(dir.path(), {QStringLiteral("a.bck"), QStringLiteral("fehlt.bck"), QStringLiteral("weg.bck")});
    EXPECT_EQ(failed, (QStringList{QStringLiteral("fehlt.bck konnte nicht gelöscht werden!"),
                                   QStringLiteral("weg.bck konnte nicht gelöscht werden!")}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.bck"))));
}
