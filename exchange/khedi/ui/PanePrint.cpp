/*
 * Turns a title and a list of text lines into a one-column report and previews it. paneReport
 * builds the template as XML and wires lines, pipeline and report together; printPane sends the
 * result to the screen device.
 */
#include "exchange/khedi/ui/PanePrint.h"

#include "core/report/DataPipeline.h"
#include "core/report/TemplateXml.h"

namespace kh::khedi {

std::unique_ptr<PaneReport> paneReport(const QString& title, const QStringList& lines)
{
    auto r = std::make_unique<PaneReport>();
    // Both %1 places are filled by the single arg call. Escaping the title keeps a & or < in it
    // from breaking the XML. The field width of 190 is the page width 210 less two margins of 10.
    const QString xml = QStringLiteral(
        "<report name=\"%1\">"
        "<page width=\"210\" height=\"297\" marginLeft=\"10\" marginTop=\"10\" marginRight=\"10\" marginBottom=\"10\"/>"
        "<pageHeader height=\"10\"><text x=\"0\" y=\"0\" width=\"150\" height=\"7\" size=\"12\" bold=\"true\">%1</text>"
        "<system x=\"150\" y=\"0\" width=\"40\" height=\"7\" align=\"right\">Date</system></pageHeader>"
        "<section><detail height=\"4\"><field x=\"0\" y=\"0\" width=\"190\" height=\"4\" size=\"8\" font=\"Courier New\" "
        "field=\"ZEILE\"/></detail></section>"
        "<pageFooter height=\"8\"><system x=\"0\" y=\"2\" width=\"190\" height=\"5\" align=\"center\" size=\"8\">PageNofM</system>"
        "</pageFooter></report>")
                            .arg(title.toHtmlEscaped());
    r->report.Template = kh::report::readTemplate(xml.toUtf8());
    QList<QVariantList> rows;
    for (const QString& l : lines)
        rows.append({l});
    r->lines = std::make_unique<kh::report::MemoryDataSource>(QStringList{QStringLiteral("ZEILE")}, rows);
    r->pipeline = std::make_unique<kh::report::Pipeline>(QStringLiteral("BDEPDaten"));
    // The pipeline and the report receive raw pointers, so the PaneReport that owns the objects
    // must stay alive while the report is used.
    r->pipeline->setSource(r->lines.get());
    r->report.Pipelines.add(r->pipeline.get());
    r->report.DocumentName = title;
    return r;
}

void printPane(const QString& title, const QStringList& lines)
{
    auto r = paneReport(title, lines);
    r->report.DeviceType = kh::report::DeviceScreen;
    r->report.Print();
}

} // namespace kh::khedi
