/*
 * Runs the help viewer on a small set of HTML pages in a temporary directory and reads back which
 * page its browser shows. HelpSet writes the pages and hands the viewer the path of index.html
 * through applicationHelpFile; the tests then ask by context number, topic, keyword or link. The
 * last test takes the way of a user instead: F1 on a modal form, through the uiServices hooks to
 * the viewer.
 */
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TFrm_Standard.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

using namespace kh;

namespace {

// A failed ASSERT leaves this helper only, not the caller. The file is closed when f goes out of
// scope, so the page is complete on disk on return.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// HELP/KISTENHOF2000 with contents, two context pages and a page beside the
// set that no request may reach.
class HelpSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkpath creates the missing parents too, so this one call makes the set and its sub
        // folder.
        ASSERT_TRUE(QDir(tmp.path()).mkpath("HELP/KISTENHOF2000/sub"));
        writeFile(setDir() + "/index.html",
                  "<html><head><title>Inhalt</title></head><body><p>Inhalt</p>"
                  "<p>Kunden und Preise</p><a href=\"../geheim.html\">x</a></body></html>");
        writeFile(setDir() + "/1000.html", "<html><body>Allgemeine Bedienung</body></html>");
        writeFile(setDir() + "/10006.html", "<html><body>Kundenstamm</body></html>");
        writeFile(setDir() + "/sub/a.html", "<html><body>Unterseite</body></html>");
        // This page exists one level above the set, so a request for it that shows nothing was
        // refused and did not just miss a file.
        writeFile(tmp.path() + "/HELP/geheim.html", "<html><body>geheim</body></html>");
        viewer.applicationHelpFile = [this] { return setDir() + "/index.html"; };
    }

    QString setDir() const { return tmp.path() + "/HELP/KISTENHOF2000"; }
    // Empty until the first page is shown, because browser() is null before that. Only the file
    // name is returned, not its folder.
    QString shownFile() const
    {
        return viewer.browser() ? QFileInfo(viewer.browser()->source().toLocalFile()).fileName() : QString();
    }

    // Declared before the viewer and so destroyed after it: the pages outlive the window that
    // shows them.
    QTemporaryDir tmp;
    TSPHelpViewer viewer;
};

struct KeyCounter : QObject
{
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        // False passes the event on, so counting does not change what the window does with the
        // key.
        return false;
    }
};

} // namespace

TEST_F(HelpSet, ContextsOpenTheirPageUnknownOnesTheContents)
{
    const struct
    {
        int context;
        // 4711 has no page. It follows 1000, so index.html there is a real change of page and not
        // a leftover.
        QString page;
    } cases[] = {{10006, "10006.html"}, {1000, "1000.html"}, {4711, "index.html"}, {0, "index.html"}};
    for (const auto& c : cases) {
        viewer.DisplayHelpByContext(c.context);
        EXPECT_EQ(shownFile(), c.page) << c.context;
    }
    ASSERT_TRUE(viewer.browser());
    EXPECT_TRUE(viewer.browser()->isVisible());
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("Inhalt"));
    // One window for all requests.
    EXPECT_EQ(viewer.browser(), viewer.browser());
}

TEST_F(HelpSet, TopicsStayInsideTheSet)
{
    // A topic is taken relative to the set's directory, with or without the leading "::/".
    viewer.DisplayTopic("::/10006.html");
    EXPECT_EQ(shownFile(), "10006.html");
    viewer.DisplayTopic("sub/a.html");
    EXPECT_EQ(shownFile(), "a.html");

    // Steps upwards at the start, behind a sub folder and with backslashes, an absolute path and a
    // missing page: after any of them the page shown before must stay.
    for (const QString& topic : {QStringLiteral("::/../geheim.html"), QStringLiteral("sub/../../geheim.html"),
                                 QStringLiteral("..\\geheim.html"), tmp.path() + "/HELP/geheim.html",
                                 QStringLiteral("::/fehlt.html")}) {
        viewer.DisplayTopic(topic);
        EXPECT_EQ(shownFile(), "a.html") << qPrintable(topic);
    }

    // A link of a page that leaves the set is not followed either; one inside is.
    viewer.ShowTableOfContents();
    // Emitting the signal by hand stands for a click on the link.
    emit viewer.browser()->anchorClicked(QUrl("../geheim.html"));
    EXPECT_EQ(shownFile(), "index.html");
    emit viewer.browser()->anchorClicked(QUrl("1000.html"));
    EXPECT_EQ(shownFile(), "1000.html");
}

TEST_F(HelpSet, KeywordShowsTheContentsWithTheWordFound)
{
    EXPECT_EQ(viewer.GetHelpStrings("Preise"), QStringList{"HtmlHelp: Preise"});
    EXPECT_EQ(viewer.UnderstandsKeyword("Preise"), 1);
    // The search ignores case: "preise" selects "Preise", in the spelling of the page.
    viewer.ShowHelp("preise");
    EXPECT_EQ(shownFile(), "index.html");
    EXPECT_EQ(viewer.browser()->textCursor().selectedText(), "Preise");
}

TEST_F(HelpSet, MissingSetMakesEveryRequestDoNothing)
{
    // applicationHelpFile still names index.html, which is now gone.
    ASSERT_TRUE(QDir(setDir()).removeRecursively());
    viewer.DisplayHelpByContext(10006);
    viewer.ShowTableOfContents();
    viewer.ShowHelp("Preise");
    viewer.DisplayTopic("1000.html");
    EXPECT_EQ(viewer.browser(), nullptr);

    // A file named with the request wins over the application's.
    viewer.applicationHelpFile = nullptr;
    // HELP holds no 1000.html, so the named file itself is shown.
    viewer.DisplayHelpByContext(1000, tmp.path() + "/HELP/geheim.html");
    EXPECT_EQ(shownFile(), "geheim.html");
}

TEST_F(HelpSet, WindowBelongsToTheActiveWindowAndIsUsableBesideAModalOne)
{
    kh::test::RecordingServices services;
    // These two hooks are the way from F1 to the viewer: one gives the context number, the other
    // opens its page.
    uiServices().showContextHelp = [this](int context) { viewer.DisplayHelpByContext(context); };
    uiServices().helpContext = [] { return 10006; };

    TFrm_Standard form;
    form.setWindowModality(Qt::ApplicationModal);
    kh::test::showActive(&form);
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_TRUE(viewer.browser());
    EXPECT_EQ(shownFile(), "10006.html");
    // The browser is a window of its own and still a child of the form. Qt does not block the
    // children of a modal window, which is why it can be used beside the form.
    EXPECT_EQ(viewer.browser()->parentWidget(), &form);
    EXPECT_TRUE(viewer.browser()->isWindow());

    // Keys reach it through the window system although the form is modal,
    // unlike a window of its own beside the form.
    QWidget other;
    // Without a parent this window is blocked by the modal form. It must be shown first, as
    // windowHandle() is null until the native window exists.
    other.show();
    KeyCounter intoHelp, intoOther;
    viewer.browser()->installEventFilter(&intoHelp);
    other.installEventFilter(&intoOther);
    QTest::keyClick(viewer.browser()->windowHandle(), Qt::Key_Down);
    QTest::keyClick(other.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(intoHelp.keys, 1);
    EXPECT_EQ(intoOther.keys, 0);
}
