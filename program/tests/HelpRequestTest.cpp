#include "program/ProgramWiring.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TDMGRID.h"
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
#include <QTimer>
#include <QDialog>
#include <QLineEdit>

namespace {

class NoticePrompts : public kh::Prompts
{
public:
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
        const QString target = programDir + "/HELP/" + QDir(source).relativeFilePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        ASSERT_TRUE(QFile::copy(file, target));
    }
}

QString shownPage()
{
    QTextBrowser* browser = kh::helpViewer().browser();
    return browser && browser->isVisible() ? QFileInfo(browser->source().toLocalFile()).fileName() : QString();
}

} // namespace

TEST(HelpRequest, F1OpensTheWindowsOwnPageInFrontOfTheModalWindowWithoutANotice)
{
    QTemporaryDir dir;
    installShippedHelp(dir.path());
    const kh::UiServices saved = kh::uiServices();
    {
        TDM_DB dm(dir.path());
        kh::installProgramServices(dm);
        NoticePrompts prompts;
        kh::setPrompts(&prompts);

        // A window of the program, shown modally as the menu shows them: its
        // activation makes its own context the help context.
        kh::TFrm_Standard form;
        form.setObjectName(QStringLiteral("Frm_Hauptartikel"));
        bool checked = false;
        QTimer::singleShot(0, &form, [&] {
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            form.FormActivate();
            EXPECT_EQ(dm.HilfeKontext, 10006);
            QTest::keyClick(&form, Qt::Key_F1);
            EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'\n').toStdString();
            EXPECT_EQ(shownPage(), "10006.html");
            // The help belongs to the modal window, so the modality does not block it.
            QTextBrowser* browser = kh::helpViewer().browser();
            EXPECT_TRUE(browser && browser->parentWidget() == &form && browser->isWindow());
            EXPECT_TRUE(QApplication::activeModalWidget() == &form);
            checked = true;
            form.close();
        });
        form.exec();
        EXPECT_TRUE(checked);

        // A plain dialog without a help action of its own: F1 shows its page, in front of it.
        QDialog search;
        search.setObjectName(QStringLiteral("Frm_Hauptsuche"));
        auto* field = new QLineEdit(&search);
        checked = false;
        QTimer::singleShot(0, &search, [&] {
            search.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&search));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            EXPECT_EQ(shownPage(), "10206.html");
            QTextBrowser* browser = kh::helpViewer().browser();
            EXPECT_TRUE(browser && browser->parentWidget() == &search);
            EXPECT_TRUE(prompts.texts.isEmpty());
            checked = true;
            search.close();
        });
        search.exec();
        EXPECT_TRUE(checked);

        // A context without a page of its own shows the contents.
        dm.HilfeKontext = 99999;
        form.HelpExecute();
        EXPECT_EQ(shownPage(), "index.html");

        kh::helpViewer().SoftShutDown();
        kh::uiServices().showHelpContents();
        EXPECT_EQ(shownPage(), "index.html");

        // Without the help set nothing happens, and no message.
        kh::helpViewer().SoftShutDown();
        ASSERT_TRUE(QDir(dir.path() + "/HELP").removeRecursively());
        form.HelpExecute();
        kh::uiServices().showHelpContents();
        EXPECT_EQ(shownPage(), QString());
        EXPECT_TRUE(prompts.texts.isEmpty());
        kh::helpViewer().ShutDown();
        kh::setPrompts(nullptr);
    }
    kh::uiServices() = saved;
    // The program's services that outlive this test's central module.
    delete kh::DMGRID;
    kh::helpViewer().applicationHelpFile = nullptr;
}
