// Reports cannot run without bound: a page limit ends a template whose nested
// sections multiply into millions of bands, every output can be stopped from
// the progress service, a stopped file output leaves no file under its name,
// and devices get the pages one at a time.

#include "ReportFixtures.h"

#include "core/report/Report.h"
#include "core/report/ReportDevices.h"
#include "core/report/ReportError.h"
#include "core/report/ReportLayout.h"
#include "core/report/ReportProgress.h"
#include "core/report/TemplateXml.h"
#include "core/ui/ReportPrinter.h"

#include <gtest/gtest.h>

#include <ctime>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace kh::report;
using namespace kh::report::test;

namespace {

// Sections within each other, one pipeline each (P1 outermost), every
// detail band printing its record's number.
QByteArray nestedTemplate(int levels, bool bands = true)
{
    QByteArray xml = "<report>";
    for (int level = 1; level <= levels; ++level) {
        xml += "<section pipeline=\"P" + QByteArray::number(level) + "\">";
        if (bands)
            xml += "<detail height=\"5\"><field width=\"20\" height=\"5\" field=\"N\"/></detail>";
    }
    for (int level = 1; level <= levels; ++level)
        xml += "</section>";
    return xml + "</report>";
}

// A report over `levels` pipelines of `rows` records each.
struct NestedReport
{
    std::vector<std::unique_ptr<MemoryDataSource>> sources;
    std::vector<std::unique_ptr<Pipeline>> pipelines;
    Report report;

    NestedReport(const QByteArray& xml, int levels, int rows)
    {
        report.Template = readTemplate(xml);
        report.Now = fixedNow();
        for (int level = 1; level <= levels; ++level) {
            QList<QVariantList> data;
            for (int n = 1; n <= rows; ++n)
                data.append(QVariantList{n});
            sources.push_back(std::make_unique<MemoryDataSource>(QStringList{QStringLiteral("N")}, data));
            pipelines.push_back(std::make_unique<Pipeline>(QStringLiteral("P%1").arg(level)));
            pipelines.back()->setSource(sources.back().get());
            report.Pipelines.add(pipelines.back().get());
        }
        report.MainPipeline = QStringLiteral("P1");
    }
};

// The outputs a report goes to; each writes `file`.
struct Output
{
    const char* name;
    std::function<void(Report& report, const QString& file)> run;
};

const Output outputs[] = {
    {"PDF", [](Report& r, const QString& file) {
         r.DeviceType = DevicePdf;
         r.TextFileName = file;
         r.Print();
     }},
    {"text file", [](Report& r, const QString& file) {
         r.DeviceType = DeviceTextFile;
         r.TextFileName = file;
         r.Print();
     }},
    {"printer", [](Report& r, const QString& file) {
         QPrinter printer(QPrinter::HighResolution);
         printer.setOutputFileName(file);
         printReport(r.Pages(), printer);
     }},
    {"archive copy of a preview", [](Report& r, const QString& file) {
         writeReportPdf(r.Generate(), file);
     }},
};

// Puts a progress service in for the test and takes it out again.
class ProgressService
{
public:
    explicit ProgressService(int stopAtPage)
    {
        OutputProgress& service = outputProgress();
        service.begin = [this](const QString&) { ++begun; };
        service.step = [this, stopAtPage](int pages) {
            ++steps;
            lastPage = pages;
            return stopAtPage > 0 && pages >= stopAtPage;
        };
        service.end = [this] { ++ended; };
    }
    ~ProgressService() { outputProgress() = OutputProgress(); }

    int begun = 0;
    int ended = 0;
    int steps = 0;
    int lastPage = 0;
};

// The bound of a run's work: one second. A build with the sanitizers lays
// out a PDF page some fifteen times slower, and a loaded machine's shared
// cores count more thread time for the same work (12 s seen for the PDF
// output); its bound still stops a run that would not end at the limit.
#ifdef KH_SANITIZED
constexpr qint64 WorkBoundMs = 30000;
#else
constexpr qint64 WorkBoundMs = 1000;
#endif

// Time this thread spent working, in ms: what the run costs, whatever else
// the machine is doing (the suite runs many tests side by side).
qint64 workMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST(ReportLimits, SixNestedSectionsEndAtThePageLimitWithinASecond)
{
    const QByteArray xml = nestedTemplate(6);
    ASSERT_LT(xml.size(), 708);
    // The process's first page loads the font database (a few hundred ms
    // of thread time); that is not the run's work, so it is paid before.
    {
        QTemporaryDir warm;
        NestedReport once(nestedTemplate(1), 1, 1);
        outputs[0].run(once.report, warm.filePath(QStringLiteral("warm.pdf")));
    }
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        QTemporaryDir dir;
        NestedReport nested(xml, 6, 10);
        ASSERT_EQ(nested.report.MaxPages, DefaultMaxPages);
        const QString file = dir.filePath(QStringLiteral("LISTE.out"));
        const qint64 start = workMs();
        QString message;
        try {
            output.run(nested.report, file);
        } catch (const ReportError& e) {
            message = e.message();
        }
        EXPECT_LT(workMs() - start, WorkBoundMs);
        EXPECT_EQ(message, QStringLiteral("Der Bericht überschreitet die Seitengrenze von %1 Seiten").arg(DefaultMaxPages));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST(ReportLimits, TheLimitCountsEveryPageAlsoWithAPageCount)
{
    // One record per page: three pages.
    const QByteArray plain = "<report><section pipeline=\"P1\"><detail height=\"280\">"
                             "<field width=\"20\" height=\"5\" field=\"N\"/></detail></section></report>";
    const QByteArray counted = "<report><section pipeline=\"P1\"><detail height=\"270\">"
                               "<field width=\"20\" height=\"5\" field=\"N\"/></detail></section>"
                               "<pageFooter height=\"8\"><system width=\"40\" height=\"5\">PageNofM</system></pageFooter></report>";
    for (const QByteArray& xml : {plain, counted}) {
        SCOPED_TRACE(xml.toStdString());
        NestedReport nested(xml, 1, 3);
        nested.report.MaxPages = 3;
        EXPECT_EQ(nested.report.Generate().pages.size(), 3);
        nested.report.MaxPages = 2;
        try {
            nested.report.Generate();
            ADD_FAILURE() << "three pages within a limit of two";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Der Bericht überschreitet die Seitengrenze von 2 Seiten"));
        }
    }
}

TEST(ReportLimits, AStoppedOutputKeepsTheEarlierFileAndLeavesNoOther)
{
    for (const Output& output : outputs) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(output.name) + (earlier ? ", over an earlier file" : ""));
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("LISTE.out"));
            if (earlier) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("earlier");
            }
            // Ten thousand bands, some 180 pages; stopped at the 50th.
            NestedReport nested(nestedTemplate(4), 4, 10);
            ProgressService progress(50);
            EXPECT_THROW(output.run(nested.report, file), ReportCancelled);
            EXPECT_EQ(progress.lastPage, 50);
            EXPECT_EQ(progress.begun, 1);
            EXPECT_EQ(progress.ended, 1);
            EXPECT_EQ(contents(file), earlier ? QByteArray("earlier") : QByteArray("<none>"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), earlier ? 1 : 0);
        }
    }
}

TEST(ReportLimits, RecordsThatPrintNothingCanBeStoppedAsWell)
{
    // A million records, not one band: no page ends before the last record.
    NestedReport nested(nestedTemplate(6, false), 6, 10);
    ProgressService progress(0);
    outputProgress().step = [&progress](int) { return ++progress.steps > 3; };
    QTemporaryDir dir;
    const qint64 start = workMs();
    EXPECT_THROW(outputs[0].run(nested.report, dir.filePath(QStringLiteral("LEER.pdf"))), ReportCancelled);
    EXPECT_LT(workMs() - start, WorkBoundMs);
    EXPECT_EQ(progress.ended, 1);
}

TEST(ReportLimits, ADeviceGetsEachPageBeforeTheNextIsLaidOut)
{
    NestedReport nested(nestedTemplate(3), 3, 10);
    ProgressService progress(0);
    QList<int> finishedBefore;
    nested.report.Pages().produce([&](const RenderedPage&) { finishedBefore.append(progress.lastPage); });
    ASSERT_GT(finishedBefore.size(), 10);
    for (int page = 0; page < finishedBefore.size(); ++page)
        EXPECT_EQ(finishedBefore[page], page) << "page " << page + 1;
}

TEST(ReportLimits, APageSinkGetsTheSamePagesAndTheDocumentKeepsNone)
{
    const QByteArray xml = "<report><section pipeline=\"P1\"><detail height=\"5\">"
                           "<field width=\"20\" height=\"5\" field=\"N\"/></detail>"
                           "<section pipeline=\"P2\"><detail height=\"5\"><field x=\"30\" width=\"20\" height=\"5\" field=\"N\"/>"
                           "</detail></section></section>"
                           "<pageFooter height=\"8\"><system width=\"40\" height=\"5\">PageNofM</system></pageFooter></report>";
    NestedReport nested(xml, 2, 30);
    LayoutOptions options;
    options.now = fixedNow();
    const ReportDocument whole = generateReport(nested.report.Template, nested.report.Pipelines, options);
    ASSERT_GT(whole.pages.size(), 10);

    ReportDocument streamed;
    streamed.page = whole.page;
    options.pageSink = [&streamed](const RenderedPage& page) { streamed.pages.append(page); };
    const ReportDocument left = generateReport(nested.report.Template, nested.report.Pipelines, options);
    EXPECT_TRUE(left.pages.isEmpty());
    EXPECT_EQ(reportTextLines(streamed), reportTextLines(whole));
    EXPECT_TRUE(reportTextLines(streamed).contains(QStringLiteral("Seite 2 von %1").arg(whole.pages.size())));
}

} // namespace
