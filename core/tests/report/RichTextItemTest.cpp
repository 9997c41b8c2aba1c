// The rich-text item: read from and written to templates, filled by name,
// laid out once per run and flowing over pages like a stretching text.
#include "ReportFixtures.h"

#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/TemplateXml.h"
#include "core/testsupport/PdfText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextDocument>

using namespace kh::report;

namespace {

// The rich text is given a height of only 5 mm, far less than a letter needs, so the tests depend
// on it stretching. The pipeline name must match the one in `Letters`.
const char* letterTemplate = R"(<report name="Brief">
  <section pipeline="BDEP_Daten">
    <detail height="30">
      <field x="0" y="0" width="80" height="5" field="KD_NAME1"/>
      <richText name="ppRichText" x="0" y="10" width="150" height="5"/>
    </detail>
  </section>
</report>)";

// Two paragraphs, the first with a bold word and German characters in both
// of the RTF's ways of writing them.
QByteArray letterRtf(int fillerParagraphs = 0)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 "
                     "Sehr geehrte Damen und Herren, \\b fett\\b0  \\'e4\\'f6\\'fc \\u8364?\\par ";
    // Numbered from 1, so the last filler line carries the count itself and a test can look for it
    // by number.
    for (int i = 0; i < fillerParagraphs; ++i)
        rtf += "Zeile " + QByteArray::number(i + 1) + " des Briefes\\par ";
    rtf += "Mit freundlichen Gr\\'fc\\'dfen\\par }";
    return rtf;
}

ReportTemplate parse(const char* xml)
{
    return readTemplate(QByteArray(xml));
}

// One record per letter. The set points to `pipe` and `pipe` to `rows`, so the object must stay
// where it is and outlive every report run on it; a copy would still point into the first one.
struct Letters
{
    MemoryDataSource rows;
    Pipeline pipe{QStringLiteral("BDEP_Daten")};
    PipelineSet set;
    Letters(QList<QVariantList> data)
    {
        rows.setData({QStringLiteral("KD_NAME1")}, std::move(data));
        pipe.setSource(&rows);
        set.add(&pipe);
    }
};

// Collects the elements in page order. The pointers lead into `doc`, which must be kept,
// unchanged, for as long as they are used.
QList<const PageElement*> richElements(const ReportDocument& doc)
{
    QList<const PageElement*> out;
    for (const RenderedPage& page : doc.pages)
        for (const PageElement& e : page.elements)
            if (e.kind == PageElement::Kind::RichText)
                out.append(&e);
    return out;
}

} // namespace

TEST(RichTextItem, TemplateKeepsNameAndFindsItByName)
{
    ReportTemplate t = parse(letterTemplate);
    ASSERT_EQ(t.main.detail.items.size(), 2);
    const Item& item = t.main.detail.items[1];
    EXPECT_EQ(item.kind, ItemKind::RichText);
    EXPECT_EQ(item.name, QStringLiteral("ppRichText"));
    // The template does not ask for stretching; a rich-text item has it by default.
    EXPECT_TRUE(item.stretch);
    EXPECT_EQ(readTemplate(writeTemplate(t)), t);

    Report report;
    report.Template = t;
    // The item is found without regard to case: it is named ppRichText in the template.
    EXPECT_TRUE(report.LoadRichText(QStringLiteral("PPRICHTEXT"), letterRtf()));
    // The RTF is kept as its source text. It is pure ASCII, with other characters written as
    // escapes, so the trip through QString and Latin-1 loses nothing.
    EXPECT_EQ(report.Template.main.detail.items[1].text.toLatin1(), letterRtf());
    // The text travels with the template through its file form.
    EXPECT_EQ(readTemplate(writeTemplate(report.Template)), report.Template);

    Report without;
    without.Template = parse(R"(<report><section><detail height="5"><text width="10">x</text></detail></section></report>)");
    // A template without such an item is no error: the call just returns false.
    EXPECT_FALSE(without.LoadRichText(QStringLiteral("ppRichText"), letterRtf()));
}

TEST(RichTextItem, UnknownAttributeValuesStillFailWithLine)
{
    try {
        parse("<report>\n<section>\n<detail height=\"5\">\n<richText name=\"a\" width=\"nan\"/>\n</detail></section></report>");
        FAIL() << "accepted";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("4"))) << e.message().toStdString();
    }
}

TEST(RichTextItem, OneLayoutSharedByEveryLetter)
{
    Letters run({{QStringLiteral("Anna")}, {QStringLiteral("Bernd")}, {QStringLiteral("Clara")}});
    ReportTemplate t = parse(letterTemplate);
    t.main.detail.items[1].text = QString::fromLatin1(letterRtf());
    LayoutOptions options;
    options.mainPipeline = QStringLiteral("BDEP_Daten");
    const ReportDocument doc = generateReport(t, run.set, options);
    const auto rich = richElements(doc);
    ASSERT_EQ(rich.size(), 3);
    for (const PageElement* e : rich) {
        // Compares the pointers, not the text: all three letters must refer to one laid-out
        // document, so its cost arises once and not per record.
        EXPECT_EQ(e->richText, rich.first()->richText) << "laid out again for a letter";
        EXPECT_DOUBLE_EQ(e->richTop, 0);
    }
    // Two blanks follow \b0 in the RTF: the first only ends the control word, the second is the
    // space between "fett" and "äöü".
    EXPECT_EQ(rich.first()->richText->toPlainText(),
              QStringLiteral("Sehr geehrte Damen und Herren, fett äöü €\nMit freundlichen Grüßen"));
    // Each detail band grows to the text's height: the letters do not overlap.
    EXPECT_GE(rich[1]->rect.top(), rich[0]->rect.bottom() - 0.001);
}

TEST(RichTextItem, LongTextFlowsOverPagesWithoutLosingOrRepeatingLines)
{
    Letters run({{QStringLiteral("Anna")}});
    ReportTemplate t = parse(letterTemplate);
    t.main.detail.items[1].text = QString::fromLatin1(letterRtf(120));
    LayoutOptions options;
    options.mainPipeline = QStringLiteral("BDEP_Daten");
    const ReportDocument doc = generateReport(t, run.set, options);
    ASSERT_GE(doc.pages.size(), 2);
    const auto rich = richElements(doc);
    // With a single letter, one element per page means that each page carries exactly one slice of
    // the text.
    ASSERT_EQ(rich.size(), doc.pages.size());
    // The slices join up: each one starts where the one before ended, and
    // the last ends with the document.
    double expectTop = 0;
    for (const PageElement* e : rich) {
        EXPECT_NEAR(e->richTop, expectTop, 0.001);
        // richTop is where a slice begins within the whole text, so adding the slice's height
        // gives the start of the next one. A gap would mean lost lines, an overlap repeated ones.
        expectTop = e->richTop + e->rect.height();
        EXPECT_LE(e->rect.bottom(), t.page.height - t.page.marginBottom + 0.001);
    }
    // The document is laid out in units of 1/1200 inch. Dividing by 1200 / 25.4, about 47.24 units
    // per mm, gives the millimetres the slices are measured in.
    const double docHeight = rich.first()->richText->size().height() / (1200.0 / 25.4);
    EXPECT_NEAR(expectTop, docHeight, 0.01);
}

TEST(RichTextItem, PdfShowsTheWholeTextOnEveryLetter)
{
    QTemporaryDir dir;
    Letters run({{QStringLiteral("Anna Ahrens")}, {QStringLiteral("Bernd Bauer")}});
    Report report;
    report.Template = parse(letterTemplate);
    report.MainPipeline = QStringLiteral("BDEP_Daten");
    // The pipelines still belong to `run`, which therefore has to live until Print() is done.
    report.Pipelines = run.set;
    ASSERT_TRUE(report.LoadRichText(QStringLiteral("ppRichText"), letterRtf(70)));
    report.DeviceType = DevicePdf;
    report.TextFileName = dir.filePath(QStringLiteral("brief.pdf"));
    report.Print();
    const QString text = kh::test::pdfText(report.TextFileName);
    ASSERT_FALSE(text.isEmpty());
    // Exactly one hit per letter: fewer would mean text lost at a page break or missing from the
    // second letter, more would mean repeated lines. The checks below do the same for the last
    // filler line and the closing.
    EXPECT_EQ(text.count(QStringLiteral("Sehr geehrte Damen und Herren")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("äöü €")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Zeile 70 des Briefes")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Mit freundlichen Grüßen")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Bernd Bauer")));
}
