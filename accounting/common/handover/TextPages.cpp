/*
 * Turns a list of text lines into a report document of fixed-pitch pages. Once the margins pass
 * the range check, the line height and the remaining page height give the lines per page, and
 * these give the page count. Every page then gets two text elements: its share of the lines, cut
 * to the page width, and a right-aligned page number at the foot.
 */
#include "accounting/common/handover/TextPages.h"

#include "core/report/TextMetrics.h"

#include <stdexcept>

namespace kh::fibu {

bool marginValid(int mm)
{
    return mm >= 0 && mm <= 50;
}

kh::report::ReportDocument textPages(const QStringList& lines, const TextMargins& m)
{
    for (int v : {m.links, m.rechts, m.oben, m.unten})
        if (!marginValid(v))
            throw std::invalid_argument("Rand außerhalb von 0 bis 50 mm");
    kh::report::ReportDocument doc;
    doc.page.marginLeft = m.links;
    doc.page.marginRight = m.rechts;
    doc.page.marginTop = m.oben;
    doc.page.marginBottom = m.unten;
    kh::report::FontSpec font;
    font.family = QStringLiteral("DejaVu Sans Mono");
    font.size = 9;
    kh::report::TextMetrics metrics;
    const double lh = metrics.lineHeight(font);
    const double ascent = metrics.ascent(font);
    const double width = doc.page.contentWidth();
    // One line at the foot for the page number.
    const double usable = doc.page.height - m.oben - m.unten - 2 * lh;
    // Two line heights are held back at the foot, one for the number and one as a gap. The minimum
    // of 1 keeps the division below from dividing by zero.
    const int perPage = std::max(1, int(usable / lh));
    // Rounds up: at 60 lines a page, 61 lines give (61 + 59) / 60 = 2 pages. An empty list still
    // gives one page.
    const int pageCount = std::max<int>(1, (int(lines.size()) + perPage - 1) / perPage);
    for (int p = 0; p < pageCount; ++p) {
        kh::report::RenderedPage page;
        kh::report::PageElement text;
        text.kind = kh::report::PageElement::Kind::Text;
        text.font = font;
        text.lineHeight = lh;
        text.ascent = ascent;
        for (int i = p * perPage; i < std::min<int>(int(lines.size()), (p + 1) * perPage); ++i)
            text.lines << metrics.cut(font, lines[i], width);
        text.rect = QRectF(m.links, m.oben, width, lh * std::max<qsizetype>(1, text.lines.size()));
        page.elements << text;
        kh::report::PageElement number = text;
        number.lines = QStringList{QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pageCount)};
        number.align = kh::report::Align::Right;
        number.rect = QRectF(m.links, doc.page.height - m.unten - lh, width, lh);
        page.elements << number;
        doc.pages << page;
    }
    return doc;
}

} // namespace kh::fibu
