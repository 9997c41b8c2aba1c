/*
 * Draws the elements of a page in list order, so a later one covers an earlier one where they
 * overlap. Positions in millimetres pass through px() into layout units, and one painter scale set
 * at the start turns those into device pixels. Text arrives already broken into lines, so only
 * their positions are worked out here.
 */
#include "core/report/ReportPainter.h"

#include "core/report/TextMetrics.h"

#include <QPaintDevice>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include <optional>

namespace kh::report {

namespace {

QPointF px(QPointF mm)
{
    return mm * TextMetrics::PixelsPerMm;
}

QRectF px(const QRectF& mm)
{
    return QRectF(px(mm.topLeft()), px(mm.bottomRight()));
}

} // namespace

void paintPage(QPainter& painter, const RenderedPage& page, double zoom)
{
    QPaintDevice* device = painter.device();
    // Without a device the layout's Dpi cancels out and zoom alone is the scale. A 96-dpi screen
    // at zoom 2 gets 96 * 2 / 1200 = 0.16.
    const double dpiX = device ? device->logicalDpiX() : TextMetrics::Dpi;
    const double dpiY = device ? device->logicalDpiY() : TextMetrics::Dpi;

    painter.save();
    // Work in the layout's own units (1200 dpi) whatever the device.
    painter.scale(dpiX * zoom / TextMetrics::Dpi, dpiY * zoom / TextMetrics::Dpi);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    TextMetrics metrics;
    // Stays valid across elements: only the text case sets a font, and rich text restores the
    // painter afterwards.
    std::optional<FontSpec> painterFont;
    for (const PageElement& e : page.elements) {
        switch (e.kind) {
        case PageElement::Kind::Text: {
            painter.setPen(Qt::black);
            // A page's texts mostly share one font: resolving it anew for
            // each would cost more than drawing the text.
            if (!painterFont || !(*painterFont == e.font)) {
                painter.setFont(TextMetrics::font(e.font, dpiY));
                painterFont = e.font;
            }
            for (int i = 0; i < e.lines.size(); ++i) {
                const QString& line = e.lines[i];
                double x = e.rect.left();
                if (e.align != Align::Left) {
                    // A 30 mm line in a 40 mm box leaves 10: right shifts by 10, centre by 5. A
                    // line wider than the box gives a negative value and starts left of it.
                    const double free = e.rect.width() - metrics.width(e.font, line);
                    x += e.align == Align::Right ? free : free / 2;
                }
                // drawText takes the baseline, not the top, hence the ascent.
                const double baseline = e.rect.top() + i * e.lineHeight + e.ascent;
                painter.drawText(px(QPointF(x, baseline)), line);
            }
            break;
        }
        case PageElement::Kind::Line:
        case PageElement::Kind::Box: {
            QPen pen(Qt::black);
            pen.setWidthF(e.penWidth * TextMetrics::PixelsPerMm);
            // Qt's default square cap would lengthen the line by half the pen width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (e.kind == PageElement::Kind::Line)
                painter.drawLine(QLineF(px(e.line.p1()), px(e.line.p2())));
            else
                painter.drawRect(px(e.rect));
            break;
        }
        case PageElement::Kind::Image:
            painter.drawImage(px(e.rect), e.image);
            break;
        case PageElement::Kind::RichText: {
            if (!e.richText)
                break;
            // The document is laid out in 1200-dpi units: show the slice
            // [richTop, richTop + height) at the element's place.
            painter.save();
            const QRectF target = px(e.rect);
            painter.setClipRect(target, Qt::IntersectClip);
            const double top = e.richTop * TextMetrics::PixelsPerMm;
            // The clip above is in page coordinates and must be set before this shift; ctx.clip
            // below is in the document's own.
            painter.translate(target.left(), target.top() - top);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = QRectF(0, top, target.width(), target.height());
            ctx.palette.setColor(QPalette::Text, Qt::black);
            e.richText->documentLayout()->draw(&painter, ctx);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

} // namespace kh::report
