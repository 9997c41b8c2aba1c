// The PDF archive: the plain name holds the latest print, earlier prints are
// kept numbered from the oldest, a failed write leaves the archive as it
// was, a killed print leaves nothing behind the next one, and two processes
// archiving the same document both keep their file.
#include "documentflow/PdfArchive.h"

#include "core/app/ErrorTags.h"
#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/ReportProgress.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace kh;

namespace {

// A one-page document that reads text.
report::ReportDocument document(const QString& text)
{
    // The text sits in the title band of a report built in memory, so Generate() needs no data
    // source here. Now is set to a fixed moment, which keeps this input the same on every run.
    report::Report r;
    r.Template.title.height = 10;
    report::Item item;
    item.kind = report::ItemKind::Text;
    item.width = 100;
    item.height = 6;
    item.text = text;
    r.Template.title.items << item;
    r.Now = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    return r.Generate();
}

// Prints each of two processes archives at once.
constexpr int Drucke = 60;

// Gives an empty array for a file that cannot be opened as well as for an empty one. A missing
// file therefore shows up as a failed comparison with the expected content.
QByteArray bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed because the file of an unfinished print starts with a dot, as in
// ".VL_4711.part", and would go unnoticed otherwise. In the order by name "VL_4711.pdf" comes
// before "VL_4711_1.pdf", since '.' sorts before '_'.
QStringList files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs a command line converter with "-" as its output file, so that the text arrives on standard
// output. A tool that cannot be started, takes over 30 seconds or exits with an error gives an
// empty string, so the caller's expectation fails instead of being skipped.
QString tool(const QString& name, const QString& file)
{
    QProcess p;
    p.start(name, {file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Differs from tool() only in its arguments: pdfinfo takes no output file and prints to standard
// output by itself.
QString pdfinfo(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PdfArchive, ThePlainNameHoldsTheLatestPrintAndEarlierOnesAreNumberedFromTheOldest)
{
    QTemporaryDir dir;
    QList<QByteArray> written;
    for (int i = 1; i <= 3; ++i) {
        const QString path = archiveReportPdf(dir.path(), QStringLiteral("VL_4711"), document(QStringLiteral("Druck %1").arg(i)));
        EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("VL_4711.pdf")));
        // The content has to be read before the next pass, because the next print puts other
        // content under the same path. Afterwards written[0] is expected in VL_4711_1.pdf,
        // written[1] in VL_4711_2.pdf and written[2] under the plain name.
        written << bytes(path);
    }
    EXPECT_EQ(files(dir.path()),
              (QStringList{QStringLiteral("VL_4711.pdf"), QStringLiteral("VL_4711_1.pdf"), QStringLiteral("VL_4711_2.pdf")}));
    EXPECT_EQ(bytes(QDir(dir.path()).filePath(QStringLiteral("VL_4711_1.pdf"))), written[0]);
    EXPECT_EQ(bytes(QDir(dir.path()).filePath(QStringLiteral("VL_4711_2.pdf"))), written[1]);
    const QString latest = QDir(dir.path()).filePath(QStringLiteral("VL_4711.pdf"));
    EXPECT_EQ(bytes(latest), written[2]);
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), latest).contains(QStringLiteral("Druck 3")));
    const QString info = pdfinfo(latest);
    // \s+ accepts whatever padding pdfinfo puts after the label, and the newline ends the value,
    // so a title such as "VL_4711_2" would not match.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+VL_4711\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+KISTENHOF2000\\n")))) << info.toStdString();
}

// Three ways to fail are tried: the writer throws halfway, the writer returns without having made
// a file, and the name leads out of the directory. Each must reach the caller as a TaggedError.
TEST(PdfArchive, AFailedWriteChangesNothingInTheArchive)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // VL_4711 already has a numbered predecessor, so renumbering done ahead of a failed write
    // would be noticed. VL_4712 shows that a neighbouring document stays untouched.
    for (const char* name : {"VL_4711.pdf", "VL_4711_1.pdf", "VL_4712.pdf"}) {
        QFile f(d.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("earlier ") + name);
    }
    // Each entry reads "name=content", so one comparison finds added, missing, renamed and altered
    // files alike.
    const auto snapshot = [&] {
        QStringList out;
        for (const QString& f : files(dir.path()))
            out << f + QLatin1Char('=') + QString::fromLatin1(bytes(d.filePath(f)));
        return out;
    };
    const QStringList before = snapshot();

    // One failing case: the name to archive and the callback that archivePdf hands the path to
    // write to.
    struct Fall
    {
        const char* name;
        ArchivPdfSchreiber write;
    };
    // The first writer leaves a partial file on disk before it throws, so that file has to be
    // cleared away. The second returns normally, so archivePdf itself must notice that nothing was
    // written.
    const Fall faelle[] = {
        {"VL_4711", [](const QString& file) {
             QFile f(file);
             f.open(QIODevice::WriteOnly);
             f.write("%PDF-1.4 half a document");
             throw TaggedError(QStringLiteral("Datenträger voll"));
         }},
        {"VL_4711", [](const QString&) {}},                    // wrote nothing
        {"../VL_4711", [](const QString& file) { QFile(file).open(QIODevice::WriteOnly); }}, // no plain name
    };
    // The archive is not rebuilt between the cases; each one relies on the case before having left
    // it as it was.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_THROW(archivePdf(dir.path(), QString::fromLatin1(f.name), f.write), TaggedError);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST(PdfArchive, AStoppedArchivePrintChangesNothingInTheArchive)
{
    QTemporaryDir dir;
    const QString earlier = QDir(dir.path()).filePath(QStringLiteral("VL_4711.pdf"));
    {
        // The inner block ends the life of the QFile, which flushes and closes it before the
        // archive is used.
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    report::ReportDocument doc = document(QStringLiteral("Druck"));
    // Appending the first page twice makes three pages out of one, so the stop at page 2 falls
    // inside the document, with a page still to come.
    doc.pages << doc.pages.first() << doc.pages.first();
    // Returning true from step asks the output to stop. The caller sees this as ReportCancelled.
    report::outputProgress().step = [](int pages) { return pages >= 2; };
    EXPECT_THROW(archiveReportPdf(dir.path(), QStringLiteral("VL_4711"), doc), report::ReportCancelled);
    // The progress object is shared state that outlives this test; left in place, the callback
    // would also stop later prints of two or more pages in the same process.
    report::outputProgress() = report::OutputProgress();
    EXPECT_EQ(files(dir.path()), QStringList{QStringLiteral("VL_4711.pdf")});
    EXPECT_EQ(bytes(earlier), QByteArray("earlier"));
}

// Run as a child: dies in the middle of writing the PDF of "VL_4711", as a
// print does that is killed.
TEST(PdfArchive, DISABLED_KilledPrintChild)
{
    // The DISABLED_ prefix keeps this out of a normal run. The check also covers a run with
    // disabled tests switched on, where the kill would take down the whole test program.
    if (!test::isChildProcess())
        GTEST_SKIP();
    archivePdf(test::childSetting(QStringLiteral("ARCHIV")), QStringLiteral("VL_4711"), [](const QString& file) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4 half a document");
        // SIGKILL ends the process without running destructors, so text still in the QFile buffer
        // would be lost. The flush makes sure that half a document really lies on disk, and
        // archivePdf gets no chance to tidy up.
        f.flush();
        ::kill(::getpid(), SIGKILL);
    });
}

TEST(PdfArchive, KilledPrintsLeaveNothingBehindTheNextPrintOfTheName)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // A print of another name that is being written right now.
    const QString other = QStringLiteral(".VL_4711-1-a1B2c3.part");
    // The name starts with ".VL_4711" just like a leftover of VL_4711 does, so a clean-up that
    // went by the prefix alone would delete it.
    QFile(d.filePath(other)).open(QIODevice::WriteOnly);

    const std::vector<test::ChildResult> children =
        test::runChildTests(QStringLiteral("PdfArchive.DISABLED_KilledPrintChild"), 3, {{QStringLiteral("ARCHIV"), dir.path()}});
    // A child that died from the signal is reported as -1. An exit code of 0 would mean that it
    // skipped or came through alive, and the rest would prove nothing.
    for (const test::ChildResult& c : children)
        ASSERT_EQ(c.exitCode, -1) << c.output.toStdString();
    // Each killed print took away those before it; the last one's is left.
    ASSERT_EQ(files(dir.path()).filter(QRegularExpression(QStringLiteral("^\\.VL_4711\\.part$"))).size(), 1)
        << files(dir.path()).join(u' ').toStdString();

    archiveReportPdf(dir.path(), QStringLiteral("VL_4711"), document(QStringLiteral("Druck")));
    // The leftover is gone and the foreign file is still there. It comes first because '.' sorts
    // before 'V'.
    EXPECT_EQ(files(dir.path()), (QStringList{other, QStringLiteral("VL_4711.pdf")}));
}

// Run as a child: archives "VL_4711" again and again from the agreed moment
// on, so that the children's archiving overlaps many times.
TEST(PdfArchive, DISABLED_ArchiveChild)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    const QString dir = test::childSetting(QStringLiteral("ARCHIV"));
    const QString index = test::childSetting(QStringLiteral("INDEX"));
    const qint64 start = test::childSetting(QStringLiteral("START")).toLongLong();
    QList<QByteArray> pdfs;
    // All PDFs are rendered before the agreed moment, so that the later loop does nothing but
    // archive and the two processes meet as often as possible. Each text names its process and
    // print, which lets the parent trace every file.
    for (int k = 0; k < Drucke; ++k) {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("x.pdf"));
        report::writeReportPdf(document(QStringLiteral("Arbeitsplatz %1 Druck %2").arg(index).arg(k)), file);
        pdfs << bytes(file);
    }
    // Both children wait for the same wall clock time. One that is still rendering when it passes
    // starts at once.
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);
    // A short write counts as a failure too: the exception ends the child's test, and the parent
    // sees a non-zero exit code.
    for (const QByteArray& pdf : pdfs)
        archivePdf(dir, QStringLiteral("VL_4711"), [&](const QString& file) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
                throw TaggedError(QStringLiteral("write"));
        });
}

TEST(PdfArchive, TwoProcessesArchivingTheSameDocumentBothKeepTheirFile)
{
    QTemporaryDir dir;
    // The start lies 1.5 seconds ahead to give both children time to launch and render.
    const QMap<QString, QString> env{{QStringLiteral("ARCHIV"), dir.path()},
                                     {QStringLiteral("START"), QString::number(QDateTime::currentMSecsSinceEpoch() + 1500)}};
    const std::vector<test::ChildResult> children = test::runChildTests(QStringLiteral("PdfArchive.DISABLED_ArchiveChild"), 2, env);
    for (const test::ChildResult& c : children)
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    QStringList expected{QStringLiteral("VL_4711.pdf")};
    QStringList prints;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < Drucke; ++k)
            prints << QStringLiteral("Arbeitsplatz %1 Druck %2").arg(i).arg(k);
    // Two processes with 60 prints each make 120 files: the plain name and the numbers 1 to 119,
    // without a gap.
    for (int n = 1; n < 2 * Drucke; ++n)
        expected << QStringLiteral("VL_4711_%1.pdf").arg(n);
    // The loop counts numerically, but the directory is listed by name, where "VL_4711_10.pdf"
    // comes before "VL_4711_2.pdf".
    expected.sort();
    ASSERT_EQ(files(dir.path()), expected);
    QStringList texts;
    for (const QString& f : files(dir.path()))
        texts << tool(QStringLiteral("pdftotext"), QDir(dir.path()).filePath(f)).trimmed();
    // Which process gets which number depends on timing, so only the sorted texts are compared. A
    // lost or doubled print would still show.
    texts.sort();
    prints.sort();
    EXPECT_EQ(texts, prints);
}

} // namespace
