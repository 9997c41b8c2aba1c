// Templates come from tenant folders: damaged or hostile ones are refused with
// their line instead of exhausting the stack or the memory, or reading files
// outside the template's folder.

#include "ReportFixtures.h"

#include "core/report/ReportDevices.h"
#include "core/report/ReportError.h"
#include "core/report/ReportExpression.h"
#include "core/report/ReportLayout.h"
#include "core/report/TemplateXml.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <sys/stat.h>

using namespace kh::report;
using namespace kh::report::test;

namespace {

// Fails the whole run when the work of the current scope does not end in
// time (a read that waits for a pipe's writer). The work itself stays on the
// main thread: report layout measures text, which is not safe elsewhere.
class Watchdog {
public:
    // The thread waits up to ten seconds for the promise. It owns its copy of the text, so the
    // message can be printed whatever happens to the caller's string.
    explicit Watchdog(std::string what)
    {
        m_thread = std::thread([what = std::move(what), finished = m_finished.get_future()] {
            if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                std::fprintf(stderr, "hangs on %s\n", what.c_str());
                std::abort(); // the blocked call cannot be taken back
            }
        });
    }
    ~Watchdog()
    {
        // The promise must be fulfilled before the join. The other way round, join would wait out
        // the ten seconds and the thread would abort a run that had finished in time.
        m_finished.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_finished;
    std::thread m_thread;
};

// Turns the outcome into one string: the error's message, or a fixed word when the template was
// read. Tests can then compare both cases alike. Exceptions other than ReportError pass through
// and fail the test.
QString readError(const QByteArray& xml)
{
    try {
        readTemplate(xml);
    } catch (const ReportError& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

QString parseError(const QString& expression)
{
    try {
        Expression::parse(expression);
    } catch (const ReportError& e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

// The outermost section counts as level one, so the loops add depth - 1 inner ones. A depth of 32
// gives one outer and 31 inner sections, each closed again, so the nesting alone can be the reason
// for a refusal.
QByteArray nestedSections(int depth)
{
    QByteArray xml = "<report><section>";
    for (int i = 1; i < depth; ++i)
        xml += "<section pipeline=\"P\">";
    for (int i = 1; i < depth; ++i)
        xml += "</section>";
    return xml + "</section></report>";
}

} // namespace

TEST(HostileTemplate, SectionNestingIsLimited)
{
    // The two sides of the limit: 32 levels are read, 33 are refused.
    EXPECT_EQ(readError(nestedSections(32)), QStringLiteral("<accepted>"));
    EXPECT_TRUE(readError(nestedSections(33)).contains(QStringLiteral("32 ineinander geschachtelte")));
    // Deep enough to overflow the stack while reading or freeing the sections.
    EXPECT_TRUE(readError(nestedSections(25000)).startsWith(QStringLiteral("Reportvorlage Zeile 1:")));
}

TEST(HostileTemplate, ExpressionNestingIsLimited)
{
    const auto repeat = [](const char* part, int n) { return QString::fromLatin1(part).repeated(n); };
    const EvalContext none;

    // What a report really writes still works, close to the limits.
    const auto parens = Expression::parse(repeat("(", 60) + QStringLiteral("2") + repeat(")", 60) + QStringLiteral(" * 3"));
    // Sixty pairs of brackets around 2, then times 3, gives 6. The product after the last bracket
    // shows that parsing goes on normally once the nesting has been left.
    EXPECT_EQ(parens->evaluate(none).toLongLong(), 6);
    const auto chain = Expression::parse(QStringLiteral("1") + repeat(" + 1", 250));
    // One plus 250 further ones gives 251.
    EXPECT_EQ(chain->evaluate(none).toLongLong(), 251);

    // Covers each way to grow the tree: brackets, signs, function calls and operator chains. The
    // 300 multiplications lie only a little above the 250 additions accepted before, while the
    // others are large enough to exhaust a stack that had no limit.
    const QString tooDeep[] = {
        repeat("(", 15000) + QStringLiteral("1") + repeat(")", 15000),
        repeat("-", 20000) + QStringLiteral("1"),
        repeat("Sum(", 5000) + QStringLiteral("X") + repeat(")", 5000),
        QStringLiteral("1") + repeat("+1", 200000),  // a chain is as deep as it is long
        QStringLiteral("1") + repeat("*2", 300),
    };
    for (const QString& text : tooDeep)
        EXPECT_TRUE(parseError(text).contains(QStringLiteral("zu tief geschachtelt"))) << text.left(40).toStdString();
}

TEST(HostileTemplate, NumbersThatPlaceNothingOnThePageAreRefusedWithTheirLine)
{
    // A case is one faulty item and, where needed, a page other than the default.
    struct Case
    {
        const char* what;
        QByteArray body;  // goes on line 3
        const char* page = "<page/>";
    };
    // Positions count from the left margin. On the default page 6.35 + 190 + 20 = 216.35 lies
    // beyond the width of 210, and 6.35 - 7 = -0.65 lies left of the paper. The line with negative
    // width ends at 6.35 + 100 - 110 = -3.65. Downwards, 290 + 10 = 300 exceeds the height of 297.
    const Case cases[] = {
        {"nan", R"(<text x="nan" width="10"/>)"},
        {"inf", R"(<text x="0" y="inf"/>)"},
        {"-inf height", R"(<line x="0" width="10" height="-inf"/>)"},
        {"overflowing exponent", R"(<text x="1e400"/>)"},
        {"2e9: a text line of billions of blanks", R"(<text x="2e9" width="10">x</text>)"},
        {"right of the page", R"(<text x="190" width="20"/>)"},
        {"left of the page", R"(<line x="-7" width="10"/>)"},
        {"line drawn back out of the page", R"(<line x="100" width="-110"/>)"},
        {"above its band", R"(<text y="-1" height="5"/>)"},
        {"below the page", R"(<box y="290" height="10" width="10"/>)"},
        {"font larger than the page", R"(<text width="10" size="900"/>)"},
        {"line wider than the page", R"(<line width="10" lineWidth="300"/>)"},
        // The page may come last; the item is measured against it all the same.
        {"page after the band", R"(<text x="100" width="50"/>)", "<page width=\"148\" height=\"210\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray xml = "<report>\n<title height=\"10\">\n" + c.body + "\n</title>\n" + c.page + "</report>";
        EXPECT_TRUE(readError(xml).startsWith(QStringLiteral("Reportvorlage Zeile 3: "))) << readError(xml).toStdString();
    }

    const QByteArray pageAndBands[] = {
        "<report>\n<page width=\"2e9\"/></report>",
        "<report>\n<page height=\"nan\"/></report>",
        "<report>\n<page marginLeft=\"-5\"/></report>",
        "<report>\n<title height=\"300\"/></report>",
        "<report>\n<section><detail height=\"inf\"/></section></report>",
    };
    for (const QByteArray& xml : pageAndBands)
        EXPECT_TRUE(readError(xml).startsWith(QStringLiteral("Reportvorlage Zeile 2: "))) << xml.toStdString();

    // Up to the very edges of an A4 page (left margin 6.35 mm) is on the page.
    EXPECT_EQ(readError(R"(<report><title height="297"><line x="-6.35" y="0" width="210" height="297"/>)"
                        R"(<text x="0" y="0" width="10" size="800"/></title></report>)"),
              QStringLiteral("<accepted>"));
}

TEST(HostileTemplate, ImagesArePlainRegularFilesOfTheTemplateFolder)
{
    QTemporaryDir root;
    const QString reports = root.filePath(QStringLiteral("REPORTS"));
    ASSERT_TRUE(QDir().mkpath(reports));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QDir(reports).filePath(QStringLiteral("logo.png"))));
    ASSERT_TRUE(red.save(root.filePath(QStringLiteral("outside.png"))));
    // The link has a plain name inside the folder, so a check of the name alone would let it
    // through to the file outside.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.png")), QDir(reports).filePath(QStringLiteral("link.png"))));
    // Opening a named pipe for reading blocks until someone opens it for writing, which nobody
    // does here. This is why the reads below run under a Watchdog.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(reports).filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);

    // Names with a path are refused while reading.
    for (const QString& name : {QStringLiteral("../outside.png"), root.filePath(QStringLiteral("outside.png")),
                                QStringLiteral("sub\\\\x.png")}) {
        const QByteArray xml = "<report>\n<title height=\"10\"><image width=\"5\" height=\"5\" file=\"" + name.toUtf8()
                               + "\"/></title></report>";
        EXPECT_TRUE(readError(xml).startsWith(QStringLiteral("Reportvorlage Zeile 2: "))) << name.toStdString();
    }

    // A template built in memory cannot get around it either; a named pipe
    // and a link are skipped without waiting.
    const auto imagesOf = [&reports](const QString& name) {
        // Filled in by hand, so readTemplate and its check of names are never passed. Whatever
        // keeps these files out has to act during layout.
        ReportTemplate report;
        Item picture;
        picture.kind = ItemKind::Image;
        picture.width = picture.height = 5;
        picture.imageFile = name;
        report.title.height = 10;
        report.title.items.append(picture);
        LayoutOptions options;
        options.templateDir = reports;
        Watchdog watchdog(name.toStdString());
        const ReportDocument generated = generateReport(report, PipelineSet(), options);
        // A refused image raises no error and only leaves its element out, so the count of image
        // elements is the result.
        int images = 0;
        for (const PageElement& e : generated.pages.first().elements)
            images += e.kind == PageElement::Kind::Image;
        return images;
    };
    // The control case: without it, the zeros below would also come from a layout that never draws
    // an image.
    EXPECT_EQ(imagesOf(QStringLiteral("logo.png")), 1);
    EXPECT_EQ(imagesOf(QStringLiteral("../outside.png")), 0);
    EXPECT_EQ(imagesOf(root.filePath(QStringLiteral("outside.png"))), 0);
    EXPECT_EQ(imagesOf(QStringLiteral("link.png")), 0);
    EXPECT_EQ(imagesOf(QStringLiteral("pipe.png")), 0);
}

TEST(HostileTemplate, TemplatesAreRegularFilesNotPipesOrLinks)
{
    QTemporaryDir root;
    const QString reports = root.filePath(QStringLiteral("REPORTS"));
    ASSERT_TRUE(QDir().mkpath(reports));
    // The same valid text goes into the file inside the folder and the one outside. A refusal of
    // the link can then only come from its being a link, not from its content.
    const QByteArray xml = "<report name=\"Fremd\"><title height=\"10\"/></report>";
    for (const QString& file : {root.filePath(QStringLiteral("outside.rtm")), QDir(reports).filePath(QStringLiteral("KDPB_Own.rtm"))}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size());
    }
    const QString pipe = QDir(reports).filePath(QStringLiteral("KDPB_Pipe.rtm"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = QDir(reports).filePath(QStringLiteral("KDPB_Link.rtm"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.rtm")), link));

    const auto loadError = [](const QString& path) {
        // Ends on both ways out of the lambda, so each load has ten seconds of its own.
        Watchdog watchdog(path.toStdString());
        try {
            loadTemplateFile(path);
        } catch (const ReportError& e) {
            return e.message();
        }
        return QStringLiteral("<accepted>");
    };
    EXPECT_EQ(loadError(QDir(reports).filePath(QStringLiteral("KDPB_Own.rtm"))), QStringLiteral("<accepted>"));
    // The two refusals differ: the pipe is reported as not being a regular file, the link as a
    // template that cannot be read, with its path.
    EXPECT_TRUE(loadError(pipe).contains(QStringLiteral("keine gewöhnliche Datei")));
    EXPECT_TRUE(loadError(link).startsWith(QStringLiteral("Reportvorlage %1 kann nicht gelesen werden").arg(link)));
}
