// Which templates a document kind lists, and the jobs of its copies.
#include "documentflow/DocumentPrintKinds.h"
#include "documentflow/DocumentPrintRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Pairs without a kind must still give a usable mask. V/B and E/N use letters that belong to the
// other direction, so type alone must not decide.
TEST(DocumentPrintKinds, KindsWithoutTemplatesOfTheirOwnListEveryFileAndHaveNoPrintForm)
{
    for (const auto& [richtung, art] : {std::pair{"V", "B"}, std::pair{"E", "N"}, std::pair{"A", "L"}, std::pair{"", ""}}) {
        const BelegDruckArt k = belegDruckArt(QString::fromLatin1(richtung), QString::fromLatin1(art));
        EXPECT_EQ(k.maske, QStringLiteral("*.*")) << richtung << art;
        EXPECT_TRUE(k.formularKey.isEmpty());
    }
}

TEST(DocumentPrintKinds, ThePresetIsListedOnceAndOnlyWhenItIsAFileOfTheDirectory)
{
    QTemporaryDir root;
    const QString reports = QDir(root.path()).filePath(QStringLiteral("REPORTS"));
    ASSERT_TRUE(QDir().mkpath(reports));
    // Empty files are enough, as only names are compared. The last entry is an absolute path,
    // which QDir::filePath returns unchanged, so Draussen.rtm lands beside REPORTS and not in it.
    for (const QString& name : {QStringLiteral("VKN1.rtm"), QStringLiteral("vkn2.RTM"), QStringLiteral("VKAngebot.rtm"),
                                QStringLiteral("VKNotiz.txt"), root.filePath(QStringLiteral("Draussen.rtm"))}) {
        QFile f(QDir(reports).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A directory whose name fits the mask; it must not be listed, not even as the preset.
    QDir(reports).mkdir(QStringLiteral("VKNOrdner.rtm"));
    // The mask ignores case, so vkn2.RTM counts, while VKNotiz.txt fails on its extension.
    const QStringList masked{QStringLiteral("VKN1.rtm"), QStringLiteral("vkn2.RTM")};
    // A preset outside the mask, VKAngebot.rtm, is put in front; one already matched is not
    // repeated. A missing file, a directory and a path leading out of REPORTS are dropped,
    // although ../Draussen.rtm does exist.
    const std::pair<QString, QStringList> faelle[] = {
        {QString(), masked},
        {QStringLiteral("VKAngebot.rtm"), {QStringLiteral("VKAngebot.rtm"), QStringLiteral("VKN1.rtm"), QStringLiteral("vkn2.RTM")}},
        {QStringLiteral("VKN1.rtm"), masked},
        {QStringLiteral("Fehlt.rtm"), masked},
        {QStringLiteral("VKNOrdner.rtm"), masked},
        {QStringLiteral("../Draussen.rtm"), masked},
    };
    for (const auto& [preset, expected] : faelle)
        EXPECT_EQ(belegFormulare(reports, QStringLiteral("VKN*.rtm"), preset), expected) << preset.toStdString();
}

TEST(DocumentPrintKinds, CopiesAfterTheFirstAreNamedAndGoToTheCopyBinWhenAsked)
{
    struct Fall
    {
        int copies;
        bool kopieAusgabe;
        int fach;
        QStringList names;
        QList<int> bins;
    };
    // With three copies, copy output on and bin 2, the first sheet stays in bin 1 and the copies
    // go to bin 2. With copy output off, or with bin 0, all stay in bin 1. The leading space
    // belongs to the expected name.
    const Fall faelle[] = {
        {3, true, 2, {"", " 1.Kopie", " 2.Kopie"}, {1, 2, 2}},
        {3, false, 2, {"", " 1.Kopie", " 2.Kopie"}, {1, 1, 1}},
        {2, true, 0, {"", " 1.Kopie"}, {1, 1}},  // no bin chosen
        {1, true, 2, {""}, {1}},
    };
    for (const Fall& f : faelle) {
        QStringList names;
        QList<int> bins;
        // One job per copy, in printing order, so names and bins can be compared as lists.
        for (const DruckJob& j : kopienJobs(QStringLiteral("Laser"), f.copies, f.kopieAusgabe, f.fach)) {
            EXPECT_EQ(j.printer, QStringLiteral("Laser"));
            names << j.documentName;
            bins << j.bin;
        }
        EXPECT_EQ(names, f.names) << f.copies << f.kopieAusgabe;
        EXPECT_EQ(bins, f.bins) << f.copies << f.kopieAusgabe;
    }
}

} // namespace
