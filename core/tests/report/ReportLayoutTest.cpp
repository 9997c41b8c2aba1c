// Layout rules: master/detail, pipeline ranges, page breaks, cancelling,
// and the template file format.

#include "ReportFixtures.h"

#include "core/report/ReportDevices.h"
#include "core/report/ReportError.h"
#include "core/report/ReportLayout.h"
#include "core/report/TemplateXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace kh::report;
using namespace kh::report::test;

namespace {

// Takes a template text through parsing and layout to plain lines, in which an entry with a form
// feed separates two pages. The options are a copy, so setting the time does not touch the
// caller's.
QStringList linesOf(const QByteArray& xml, const PipelineSet& pipelines, LayoutOptions options = {})
{
    options.now = fixedNow();
    return reportTextLines(generateReport(readTemplate(xml), pipelines, options));
}

// Two document headers and their lines; the lines of document 2 come first
// in the table so that the filter, not the order, decides.
struct Documents
{
    MemoryDataSource heads{{QStringLiteral("BE_NR"), QStringLiteral("BE_KUNDE")},
                           {{1, QStringLiteral("Meyer")}, {2, QStringLiteral("Schulz")}}};
    // Document 1 has one line and document 2 has two, with the line of document 1 between them.
    MemoryDataSource lines{{QStringLiteral("BP_BENR"), QStringLiteral("BP_TEXT"), QStringLiteral("BP_NETTO")},
                           {{2, QStringLiteral("Äpfel"), 10.0}, {1, QStringLiteral("Birnen"), 5.25}, {2, QStringLiteral("Kiwi"), 1.5}}};
    Pipeline head{QStringLiteral("BDEP_Beleg")};
    Pipeline pos{QStringLiteral("BDEP_BelegPos")};
    PipelineSet set;
    Documents()
    {
        // Sources and pipelines are linked by address, so an instance must not be copied once it
        // is set up.
        head.setSource(&heads);
        pos.setSource(&lines);
        set.add(&head);
        set.add(&pos);
    }
};

// The inner section runs once for each header and takes the rows whose BP_BENR equals its BE_NR.
// Its pipeline is written in lower case although it is named BDEP_BelegPos, so the lookup has to
// ignore case. The footer totals only the rows of the current header.
const QByteArray documentTemplate = R"(<report>
  <section pipeline="BDEP_Beleg">
    <detail height="5"><expression x="0" y="0" width="100" height="5">'Beleg ' + BE_NR + ' ' + BE_KUNDE</expression></detail>
    <section pipeline="bdep_belegpos" masterField="BE_NR" detailField="BP_BENR">
      <detail height="5"><field x="10" y="0" width="50" height="5" field="BP_TEXT"/>
        <field x="100" y="0" width="30" height="5" field="BP_NETTO" align="right"/></detail>
      <footer height="5"><expression x="10" y="0" width="120" height="5">'Netto ' + Sum(BP_NETTO)</expression></footer>
    </section>
  </section>
</report>)";

} // namespace

TEST(ReportLayout, DetailSectionPrintsTheLinesOfEachHeader)
{
    Documents docs;
    // Amounts end at 130 mm, i.e. column 51 at ten characters per inch.
    auto row = [](const char* text, const char* amount) {
        const QString a = QString::fromUtf8(amount);
        // The text starts at 10 mm, which is column 4. Padding goes up to 51 less the length of
        // the amount, so before "5,25" the text fills 47 characters. Lengths count characters and
        // not UTF-8 bytes, which matters for "Äpfel".
        return (QStringLiteral("    ") + QString::fromUtf8(text)).leftJustified(51 - a.size()) + a;
    };
    // The total starts anew for each header: 5,25 for document 1, then 10,00 + 1,50 = 11,50 for
    // document 2.
    EXPECT_EQ(linesOf(documentTemplate, docs.set),
              (QStringList{QStringLiteral("Beleg 1 Meyer"), row("Birnen", "5,25"), QStringLiteral("    Netto 5,25"),
                           QStringLiteral("Beleg 2 Schulz"), row("Äpfel", "10,00"), row("Kiwi", "1,50"),
                           QStringLiteral("    Netto 11,50")}));
}

TEST(ReportLayout, CurrentRecordRangePrintsOneDocument)
{
    Documents docs;
    // Rows count from zero, so row 1 is document 2.
    docs.heads.setCurrentRow(1);
    docs.head.setRange(PipelineRange::CurrentRecord);
    const QStringList lines = linesOf(documentTemplate, docs.set);
    // Guards the call of first(), which needs a list that is not empty.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Beleg 2 Schulz"));
    EXPECT_FALSE(lines.join(QLatin1Char('|')).contains(QStringLiteral("Meyer")));
    EXPECT_EQ(docs.heads.currentRow(), 1) << "printing one document leaves the dataset where it stands";
}

TEST(ReportLayout, HiddenOrUnboundPipelinesGiveNoRecords)
{
    Documents docs;
    // Only the lines are hidden; the header pipeline stays visible, so its bands still have to
    // print.
    docs.pos.setVisible(false);
    const QStringList lines = linesOf(documentTemplate, docs.set);
    EXPECT_TRUE(lines.contains(QStringLiteral("Beleg 1 Meyer")));
    EXPECT_FALSE(lines.join(QLatin1Char('|')).contains(QStringLiteral("Birnen")));
    // The footer prints even without rows, and the total of no values is a plain 0 without
    // decimals.
    EXPECT_TRUE(lines.contains(QStringLiteral("    Netto 0")));
}

TEST(ReportLayout, BandsThatDoNotFitMoveToTheNextPage)
{
    // Page area 20 mm high: the header takes 5, so three 5 mm rows fit a page.
    MemoryDataSource rows({QStringLiteral("N")}, {{1}, {2}, {3}, {4}, {5}, {6}, {7}});
    Pipeline daten(QStringLiteral("BDEPDaten"));
    daten.setSource(&rows);
    PipelineSet set;
    set.add(&daten);
    // The usable height is 30 - 5 - 5 = 20 mm. The summary is 15 mm high, so below a page header
    // it needs a page to itself.
    const QByteArray xml = R"(<report>
      <page width="100" height="30" marginLeft="0" marginTop="5" marginRight="0" marginBottom="5"/>
      <pageHeader height="5"><system x="0" y="0" width="60" height="5">PageNofM</system></pageHeader>
      <section><detail height="5"><field x="0" y="0" width="20" height="5" field="N"/></detail></section>
      <summary height="15"><expression x="0" y="0" width="60" height="5">'Anzahl ' + Count()</expression></summary>
    </report>)";
    // Seven rows fill pages of 3, 3 and 1. Page 3 has used 5 + 5 mm and has 10 left, too little
    // for the summary, which moves to page 4 and fits there exactly with 5 + 15 = 20. Page 1
    // already names the final count of 4.
    EXPECT_EQ(linesOf(xml, set), (QStringList{QStringLiteral("Seite 1 von 4"), QStringLiteral("1"), QStringLiteral("2"),
                                              QStringLiteral("3"), QStringLiteral("\f"), QStringLiteral("Seite 2 von 4"),
                                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                              QStringLiteral("\f"), QStringLiteral("Seite 3 von 4"), QStringLiteral("7"),
                                              QStringLiteral("\f"), QStringLiteral("Seite 4 von 4"),
                                              QStringLiteral("Anzahl 7")}));
}

TEST(ReportLayout, GroupWithNewPageStartsEachGroupOnAFreshPage)
{
    // The rows are in order of ORT, since a group ends where the value changes from one row to the
    // next.
    MemoryDataSource rows({QStringLiteral("ORT"), QStringLiteral("N")},
                          {{QStringLiteral("A"), 1}, {QStringLiteral("A"), 2}, {QStringLiteral("B"), 3}});
    Pipeline daten(QStringLiteral("BDEPDaten"));
    daten.setSource(&rows);
    PipelineSet set;
    set.add(&daten);
    const QByteArray xml = R"(<report><section>
      <group field="ORT" newPage="true">
        <header height="5"><field x="0" y="0" width="20" height="5" field="ORT"/></header>
        <footer height="5"><expression x="0" y="0" width="40" height="5">'Summe ' + Sum(N)</expression></footer>
      </group>
      <detail height="5"><field x="10" y="0" width="20" height="5" field="N"/></detail>
    </section></report>)";
    // The first group does not cause an empty page before it. Both totals are 3, from 1 + 2 and
    // from the single 3; a total that was not reset would show 6 for B.
    EXPECT_EQ(linesOf(xml, set), (QStringList{QStringLiteral("A"), QStringLiteral("    1"), QStringLiteral("    2"),
                                              QStringLiteral("Summe 3"), QStringLiteral("\f"), QStringLiteral("B"),
                                              QStringLiteral("    3"), QStringLiteral("Summe 3")}));
}

TEST(ReportLayout, CancelStopsTheGeneration)
{
    MemoryDataSource rows({QStringLiteral("N")}, {});
    // 500 bands of 10 mm make 5000 mm, far more than the two pages after which the layout is
    // stopped.
    for (int i = 0; i < 500; ++i)
        rows.appendRow({i});
    Pipeline daten(QStringLiteral("BDEPDaten"));
    daten.setSource(&rows);
    PipelineSet set;
    set.add(&daten);
    // The footer shows the number of pages, which is known only once the layout has run through.
    // That is what would call for a second pass.
    const QByteArray xml = R"(<report><section><detail height="10"><field x="0" y="0" width="20" height="5" field="N"/></detail></section>
      <pageFooter height="5"><system x="0" y="0" width="60" height="5">PageNofM</system></pageFooter></report>)";
    int calls = 0;
    LayoutOptions options;
    // The callback gets the number of pages so far, and false stops the run: page 1 returns true,
    // page 2 returns false.
    options.progress = [&](int pages) {
        ++calls;
        return pages < 2;
    };
    const ReportDocument doc = generateReport(readTemplate(xml), set, options);
    // Cancelling is no error: the document comes back marked as cancelled, with the pages finished
    // up to then.
    EXPECT_TRUE(doc.cancelled);
    EXPECT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(calls, 2) << "no second pass after a cancel";
}

TEST(ReportLayout, InvalidExpressionInTemplateIsReported)
{
    PipelineSet set;
    // The section names no pipeline and the set is empty, so the bad expression has to be reported
    // without any data.
    const QByteArray xml = R"(<report><section><detail height="5"><expression x="0" y="0" width="20">1 +</expression></detail></section></report>)";
    EXPECT_THROW(generateReport(readTemplate(xml), set, {}), ReportError);
}

TEST(TemplateXml, WrittenTemplateReadsBackTheSame)
{
    ReportTemplate report = loadTemplateFile(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));
    Item picture;
    picture.kind = ItemKind::Image;
    // The length is given because these are bytes and not text. The value 0x89 and the carriage
    // return would not survive as plain XML characters, so the writer has to encode them.
    picture.imageData = QByteArray("\x89PNG\r\n", 6);
    picture.width = 30;
    report.title.items.append(picture);
    Section lines;
    // A child section with its link fields, an image and a group with newPage are added so that
    // the round trip covers them too.
    lines.pipeline = QStringLiteral("BDEP_BelegPos");
    lines.masterField = QStringLiteral("KD_NR");
    lines.detailField = QStringLiteral("BP_KDNR");
    lines.detail.height = 4;
    report.main.children.append(lines);
    report.main.groups.first().newPage = true;

    const ReportTemplate again = readTemplate(writeTemplate(report));
    EXPECT_EQ(again, report);
    // Comparing the two templates cannot reveal a value that was already lost when the fixture was
    // loaded, so two values are checked against constants.
    EXPECT_EQ(again.page.marginLeft, 10.0);
    EXPECT_EQ(again.main.detail.items[3].stretch, true);
}

TEST(TemplateXml, RejectsBrokenTemplatesWithTheLine)
{
    struct Case
    {
        QByteArray xml;
        // Only this part has to occur in the message, so its wording may change around it.
        QString message;
    };
    // Lines count from one, so the bad width is in "Zeile 2". A master field needs a detail field
    // beside it, and an inner section needs a pipeline. In the page case the margins take 6 + 6 of
    // 10 mm and leave no printable width. The last text simply breaks off.
    const Case cases[] = {
        {"<liste/>", QStringLiteral("<report>")},
        {"<report>\n<page width=\"abc\"/></report>", QStringLiteral("Zeile 2")},
        {"<report><section><detail><field x=\"1\"/></detail></section></report>", QStringLiteral("field")},
        {"<report><title><text align=\"justify\"/></title></report>", QStringLiteral("align")},
        {"<report><section><section/></section></report>", QStringLiteral("pipeline")},
        {"<report><section><section pipeline=\"P\" masterField=\"A\"/></section></report>", QStringLiteral("detailField")},
        {"<report><page width=\"10\" marginLeft=\"6\" marginRight=\"6\"/></report>", QStringLiteral("Druckbereich")},
        {"<report><title>", QStringLiteral("Zeile")},
    };
    for (const Case& c : cases) {
        try {
            readTemplate(c.xml);
            // Reached only when nothing was thrown; the text then shows which template got
            // through.
            ADD_FAILURE() << "accepted: " << c.xml.toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
    }
}
