/*
 * Checks which help page the viewer shows after F1, after a direct help request and after a call
 * for the contents, and which notice text goes with it. The services and the prompts are
 * process-wide, so the test swaps in its own and puts the former state back at the end.
 */
#include "core/program/ProgramWiring.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

class NoticePrompts : public kh::Prompts
{
public:
    // Answers at once, so no message box blocks the test, and keeps the text for comparison.
    int show(kh::PromptKind, const QString&, const QString& text, int) override
    {
        texts << text;
        return kh::PromptOk;
    }
    QStringList texts;
};

// The shipped help pages, installed as the run script does: data/help -> HELP/.
void installShippedHelp(const QString& programDir)
{
    const QString source = QStringLiteral(KH_SOURCE_DIR "/data/help");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below data/help is kept, so a page in a subfolder lands in the same subfolder
        // of HELP.
        const QString target = programDir + "/HELP/" + QDir(source).relativeFilePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        ASSERT_TRUE(QFile::copy(file, target));
    }
}

QString shownPage()
{
    // A hidden or missing browser counts as showing nothing, whatever page it last loaded.
    QTextBrowser* browser = kh::helpViewer().browser();
    return browser && browser->isVisible() ? QFileInfo(browser->source().toLocalFile()).fileName() : QString();
}

} // namespace

TEST(HelpRequest, NoticeNamesCommandAndData)
{
    EXPECT_EQ(kh::helpRequestNotice(1, 10014), QStringLiteral("Command :1\r\nData    :10014"));
}

TEST(HelpRequest, F1AndTheMenuShowTheShippedHelpPages)
{
    QTemporaryDir dir;
    installShippedHelp(dir.path());
    const kh::UiServices saved = kh::uiServices();
    {
        TDM_DB dm(dir.path());
        kh::installProgramServices(dm);
        NoticePrompts prompts;
        kh::setPrompts(&prompts);

        // The context number picks the page: 1000 leads to 1000.html.
        dm.HilfeKontext = 1000;
        kh::TFrm_Standard form;
        form.show();
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_EQ(prompts.texts, QStringList{kh::helpRequestNotice(1, 1000)});
        EXPECT_EQ(shownPage(), "1000.html");
        EXPECT_TRUE(kh::helpViewer().browser()->toPlainText().contains("Allgemeine Bedienung"));

        // A context without a page of its own shows the contents.
        dm.HilfeKontext = 10006;
        form.HelpExecute();
        EXPECT_EQ(shownPage(), "index.html");

        // The contents page is already showing from the step before. Unless the viewer is closed
        // first, the next check would pass even if the call did nothing.
        kh::helpViewer().SoftShutDown();
        kh::uiServices().showHelpContents();
        EXPECT_EQ(shownPage(), "index.html");

        // Without the help set nothing happens, and no message besides the notice.
        kh::helpViewer().SoftShutDown();
        ASSERT_TRUE(QDir(dir.path() + "/HELP").removeRecursively());
        // Cleared so that the final comparison sees only these two calls: HelpExecute adds the one
        // notice, with context 10006 still set, and showHelpContents adds none.
        prompts.texts.clear();
        form.HelpExecute();
        kh::uiServices().showHelpContents();
        EXPECT_EQ(shownPage(), QString());
        EXPECT_EQ(prompts.texts, QStringList{kh::helpRequestNotice(1, 10006)});
        kh::helpViewer().ShutDown();
        kh::setPrompts(nullptr);
    }
    kh::uiServices() = saved;
}
