// The wizard's rules: what it remembers, its output directory, the check
// program's file and start.
#include "accounting/khfibu/rules/FibuWizard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::fibu;
namespace wz = kh::fibu::wizard;

// Checks both the names and the sizes of the lists: three boxes and two texts are missing, which
// makes the five. The size checks notice when some other name is lost, which the few sample names
// alone would not.
TEST(FibuWizardRules, RemembersAllOfTheHandOverButTheFiveControls)
{
    QStringList boxes;
    for (const BoxDefault& b : wz::rememberedBoxes())
        boxes << QString::fromLatin1(b.name);
    const QStringList texts = wz::rememberedTexts();
    for (const char* gone : {"CB_WEAlles", "cb_WAAlles", "cb_ZAAlles"})
        EXPECT_FALSE(boxes.contains(QString::fromLatin1(gone))) << gone;
    for (const char* gone : {"Ed_BisBelegEK", "Ed_VonBelegZA"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(gone))) << gone;
    // Everything else of the hand-over's set stays, with its design value.
    EXPECT_EQ(boxes.size() + 3, kh::fibu::rememberedBoxes().size());
    EXPECT_EQ(texts.size() + 2, kh::fibu::rememberedTexts().size());
    for (const char* kept : {"CB_DATEVEXPORT", "CB_ABVERSION6", "CB_Za", "CB_Prot"})
        EXPECT_TRUE(boxes.contains(QString::fromLatin1(kept))) << kept;
    for (const char* kept : {"DirEdit_FIBU", "Ed_VonBelegEK", "Ed_BisBelegZA", "DE_VONDatumZA"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(kept))) << kept;
}

// The text is trimmed and ends in exactly one slash, so " /daten/fibu " gives "/daten/fibu/" and
// an existing slash is not doubled. A blank text counts as empty and takes the second argument,
// which comes in without its slash.
TEST(FibuWizardRules, OutputDirectoryFallsBackOnTheProgramDirectory)
{
    struct Case
    {
        const char* edit;
        const char* expected;
    };
    const Case cases[] = {
        {"", "/opt/kh/"},
        {"   ", "/opt/kh/"},
        {" /daten/fibu ", "/daten/fibu/"},
        {"/daten/fibu/", "/daten/fibu/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wz::ausgabeVerzeichnis(QString::fromUtf8(c.edit), QStringLiteral("/opt/kh")), QString::fromUtf8(c.expected))
            << c.edit;
}

TEST(FibuWizardRules, CheckProgramIsConfiguredOrTheProgramDirectorysSelfpp)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KHFIBU.INI"));
    const QString prog = dir.path();
    // The settings file has not been written yet, so this covers the default for a missing file.
    EXPECT_EQ(wz::pruefProgramm(ini, prog), QDir(prog).filePath(QStringLiteral("SELFPP.EXE")));

    struct Case
    {
        const char* value;
        QString expected;
    };
    // A bare name is looked for in the program directory, an absolute path is taken as it is, and
    // a blank value counts as not set.
    const Case cases[] = {
        {"pruefen.sh", QDir(prog).filePath(QStringLiteral("pruefen.sh"))},
        {"/usr/local/bin/selfcheck", QStringLiteral("/usr/local/bin/selfcheck")},
        {"  ", QDir(prog).filePath(QStringLiteral("SELFPP.EXE"))},
    };
    for (const Case& c : cases) {
        QFile f(ini);
        // Truncating leaves one value in the file per round, so no earlier case can answer for a
        // later one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Schnittstelle]\r\nDirEdit_FIBU_Text=/x\r\n[DATEV]\r\nPruefprogramm=");
        f.write(c.value);
        f.write("\r\n");
        // Closed before the rule reads the file, otherwise the text could still sit in the buffer.
        f.close();
        EXPECT_EQ(wz::pruefProgramm(ini, prog), c.expected) << c.value;
    }
}

TEST(FibuWizardRules, CheckProgramStartsOnlyWhatIsThereWithoutParameters)
{
    QTemporaryDir dir;
    QStringList started;
    QString fails;
    // Notes each start as "path|arguments" and answers with the error text, where empty means
    // started. It holds fails by reference, so setting that variable later changes the answer.
    auto exec = [&](const QString& path, const QStringList& args) {
        started << path + QLatin1Char('|') + args.join(QLatin1Char(','));
        return fails;
    };
    // Not there: nothing is started.
    EXPECT_FALSE(wz::pruefProgrammStarten(dir.filePath(QStringLiteral("SELFPP.EXE")), exec));
    EXPECT_TRUE(started.isEmpty());

    // "SELFPP.EXE" finds the program file without the suffix, in any case.
    const QString file = dir.filePath(QStringLiteral("selfpp"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    EXPECT_TRUE(wz::pruefProgrammStarten(dir.filePath(QStringLiteral("SELFPP.EXE")), exec));
    // Nothing after the bar proves the empty argument list, and the single entry proves that the
    // earlier call started nothing.
    EXPECT_EQ(started, QStringList{QFileInfo(file).absoluteFilePath() + QLatin1Char('|')});

    // Found, but the system could not start it.
    fails = QStringLiteral("Permission denied");
    EXPECT_FALSE(wz::pruefProgrammStarten(file, exec));
}
