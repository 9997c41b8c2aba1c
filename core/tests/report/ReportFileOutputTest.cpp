// The file output of the print dialogs is switched off again after it failed.

#include "core/report/ReportError.h"
#include "core/report/ReportFileOutput.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace kh::report;

TEST(FileOutputReset, SwitchesFileOutputOffAlsoAfterAFailedPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto previous = Report::openDocument();
    QStringList opened;
    Report::openDocument() = [&](const QString& f) { opened << f; };
    // Empty: the device stays where the failed output left it.
    for (const QString& after : {DeviceScreen, QString()}) {
        Report report;
        report.TextFileColumns = TextColumns::Tabs;
        try {
            FileOutputReset reset{report, after};
            printPdfFile(report, dir.filePath(QStringLiteral("missing/LISTE_.pdf")), true);
            ADD_FAILURE() << "a PDF in a missing directory was written";
        } catch (const ReportError&) {
        }
        EXPECT_FALSE(report.OpenFile);
        EXPECT_TRUE(report.TextFileName.isEmpty());
        EXPECT_EQ(report.TextFileColumns, TextColumns::Grid);
        EXPECT_EQ(report.DeviceType, after.isEmpty() ? DevicePdf : after);
    }
    Report::openDocument() = previous;
    EXPECT_TRUE(opened.isEmpty());
}
