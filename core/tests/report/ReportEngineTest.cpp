// The engine from template to pages: a grouped list with a note that flows
// over a page end, written to PDF and to a text file.

#include "ReportFixtures.h"

#include "core/report/ReportDevices.h"
#include "core/report/ReportLayout.h"
#include "core/report/TemplateXml.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>


using namespace kh::report;
using namespace kh::report::test;

namespace {

// Both pipelines are given the addresses of data sources in this struct, and the set gets the
// addresses of the pipelines. A copy would still refer to the members of the original, so each
// test builds its own instance and keeps it in place.
struct CustomerReport
{
    MemoryDataSource customers = customerRows();
    MemoryDataSource company = companyRow();
    Pipeline daten{QStringLiteral("BDEPDaten")};
    Pipeline firma{QStringLiteral("BDEPFirma")};
    PipelineSet set;
    ReportTemplate report = loadTemplateFile(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));

    CustomerReport()
    {
        daten.setSource(&customers);
        firma.setSource(&company);
        set.add(&daten);
        set.add(&firma);
    }

    ReportDocument generate()
    {
        LayoutOptions options;
        // The report date comes from here, not from the clock; page 1 must therefore show
        // 17.12.2026 on whatever day the test runs.
        options.now = fixedNow();
        return generateReport(report, set, options);
    }
};

} // namespace

// Each expected text must occur after the one before it.
void expectInOrder(const QString& text, const QStringList& expected)
{
    // The search position moves behind each hit, so a text listed twice has to occur twice.
    qsizetype pos = 0;
    for (const QString& e : expected) {
        const qsizetype at = text.indexOf(e, pos);
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next
        // check.
        ASSERT_GE(at, 0) << "missing or out of order: " << e.toStdString() << "\n--- text ---\n" << text.toStdString();
        pos = at + e.size();
    }
}

// A file that cannot be opened gives the same empty result as an empty one. Callers therefore
// assert that the bytes are not empty before they rely on a comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReportEngine, GroupedListWithFlowingNoteGivesThreePdfPages)
{
    CustomerReport fixture;
    const ReportDocument doc = fixture.generate();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    PdfOptions options;
    options.title = QStringLiteral("Kundenumsatz");
    options.author = QStringLiteral("KISTENHOF2000");
    writeReportPdf(doc, pdf, options);

    // runTool returns nothing when the tool is absent, fails or rejects the file, so the checks
    // below would only repeat that one cause.
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo cannot read the file";
    // The newline after the 3 keeps a count such as 30 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+KISTENHOF2000\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Kundenumsatz\\n")))) << info.toStdString();
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points at 72 to the inch. The second
    // alternative accepts sizes rounded to whole points.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 841\\.\\d+ pts|Page size:\\s+595 x 842 pts")))) << info.toStdString();
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
    // The first two lines of pdffonts are the column heading and its rule.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (line.trimmed().isEmpty())
            continue;
        // The three flags stand for embedded, subset and Unicode map, followed by the object
        // number. Only the first has to be yes.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))))
            << "font not embedded: " << line.toStdString();
    }

    // The final dash sends the text to standard output, which is what runTool collects.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so three pages can leave an empty fourth part.
    // The exact page count was checked with pdfinfo above.
    QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 3);
    expectInOrder(pages[0], {QStringLiteral("Kundenumsatz nach Ort"), QStringLiteral("17.12.2026"),
                             QStringLiteral("Firma: Kistenhof Fruchthandel GmbH"), QStringLiteral("Ort: Bremen"),
                             QStringLiteral("10001"), QStringLiteral("Obsthof Meyer"), QStringLiteral("1.234,56"),
                             QStringLiteral("Gemüse Schulz KG"), QStringLiteral("1.000.000,00"),
                             QStringLiteral("Summe Bremen:"), QStringLiteral("1.001.234,56"), QStringLiteral("Ort: Hamburg"),
                             QStringLiteral("Großmarkt Nord"), QStringLiteral("-15,50"), QStringLiteral("Notizzeile 1\n"),
                             QStringLiteral("Seite 1 von 3")});
    expectInOrder(pages[1], {QStringLiteral("Kundenumsatz nach Ort"), QStringLiteral("Notizzeile"), QStringLiteral("Seite 2 von 3")});
    // The colon matters: the page heading "Kundenumsatz nach Ort" is repeated here and contains
    // "Ort" without one.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Ort: "))) << "the note alone fills page 2";
    // The grand total adds the three towns: 1.001.234,56 - 15,50 + 100,03 = 1.001.319,09.
    expectInOrder(pages[2], {QStringLiteral("Notizzeile 130"), QStringLiteral("Summe Hamburg:"), QStringLiteral("-15,50"),
                             QStringLiteral("Ort: Köln"), QStringLiteral("Frischdienst Kölle"), QStringLiteral("0,04"),
                             QStringLiteral("Rheinobst"), QStringLiteral("99,99"), QStringLiteral("Summe Köln:"),
                             QStringLiteral("100,03"), QStringLiteral("Gesamt (5 Kunden):"), QStringLiteral("1.001.319,09 €"),
                             QStringLiteral("Seite 3 von 3")});
    // The note runs on without losing or repeating a line.
    const QString all = pages.join(QString());
    // The word boundary keeps "Notizzeile 1" from also counting "Notizzeile 10" or "Notizzeile
    // 130".
    for (int i = 1; i <= 130; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Notizzeile %1\\b").arg(i))), 1) << i;
}

TEST(ReportEngine, TextFileHoldsTheLinesOfThePages)
{
    CustomerReport fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LISTE_.TXT"));
    writeReportText(fixture.generate(), path);
    const QByteArray expected = readAll(fixturePath(QStringLiteral("KDPB_Umsatz.txt")));
    // Without this check a missing fixture and an empty output would compare as equal.
    ASSERT_FALSE(expected.isEmpty());
    // The comparison is by bytes, so encoding and line ends have to match the fixture as well.
    EXPECT_EQ(readAll(path), expected);
}

TEST(ReportEngine, SameTemplateAndDataGiveTheSamePdf)
{
    QTemporaryDir dir;
    PdfOptions options;
    // The creation date is written into the file, so it has to be fixed for two runs to agree.
    options.creationDate = fixedNow();
    QByteArray runs[2];
    for (int i = 0; i < 2; ++i) {
        // A fresh fixture for each run keeps state left by the first layout out of the second.
        CustomerReport fixture;
        // The two runs use different file names, so equal bytes also show that the name does not
        // reach the content.
        const QString path = dir.filePath(QStringLiteral("run%1.pdf").arg(i));
        writeReportPdf(fixture.generate(), path, options);
        runs[i] = readAll(path);
    }
    ASSERT_FALSE(runs[0].isEmpty());
    EXPECT_EQ(runs[0], runs[1]);
    // Only the day is compared; the time that follows it in the entry is left open.
    EXPECT_TRUE(runs[0].contains("/CreationDate (D:20261217"));
}

TEST(ReportEngine, LandscapePageKeepsItsWidthInThePdf)
{
    // Wide lists are set up landscape; nothing right of the portrait width
    // may be cut off.
    const ReportTemplate report = readTemplate(QByteArrayLiteral(
        "<report>\n<page width=\"297\" height=\"210\"/>\n<title height=\"10\">"
        "<text x=\"5\" y=\"1\" width=\"40\" height=\"5\">Links</text>"
        "<text x=\"250\" y=\"1\" width=\"40\" height=\"5\">Rechtsaussen</text></title></report>"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("quer.pdf"));
    // The template has nothing but fixed title texts, so an empty pipeline set is enough.
    writeReportPdf(generateReport(report, PipelineSet(), LayoutOptions()), pdf, PdfOptions());
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // Width and height are swapped against portrait: 297 mm gives 841.89 points and 210 mm gives
    // 595.28.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+841(\\.\\d+)? x 595(\\.\\d+)? pts|Page size:\\s+842 x 595 pts"))))
        << info.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Links")));
    // This text spans 250 to 290 mm, wholly beyond the 210 mm of a portrait page, while "Links" at
    // 5 mm would fit either way.
    EXPECT_TRUE(text.contains(QStringLiteral("Rechtsaussen"))) << text.toStdString();
}
