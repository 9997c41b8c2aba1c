#include "core/report/ReportPainter.h"

#include "core/report/TextMetrics.h"

#include <QPaintDevice>
#include <QPainter>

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
    const double dpiX = device ? device->logicalDpiX() : TextMetrics::Dpi;
    const double dpiY = device ? device->logicalDpiY() : TextMetrics::Dpi;

    painter.save();
    // Work in the layout's own units (1200 dpi) whatever the device.
    painter.scale(dpiX * zoom / TextMetrics::Dpi, dpiY * zoom / TextMetrics::Dpi);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    TextMetrics metrics;
    for (const PageElement& e : page.elements) {
        switch (e.kind) {
        case PageElement::Kind::Text: {
            painter.setPen(Qt::black);
            painter.setFont(TextMetrics::font(e.font, dpiY));
            for (int i = 0; i < e.lines.size(); ++i) {
                const QString& line = e.lines[i];
                double x = e.rect.left();
                if (e.align != Align::Left) {
                    const double free = e.rect.width() - metrics.width(e.font, line);
                    x += e.align == Align::Right ? free : free / 2;
                }
                const double baseline = e.rect.top() + i * e.lineHeight + e.ascent;
                painter.drawText(px(QPointF(x, baseline)), line);
            }
            break;
        }
        case PageElement::Kind::Line:
        case PageElement::Kind::Box: {
            QPen pen(Qt::black);
            pen.setWidthF(e.penWidth * TextMetrics::PixelsPerMm);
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
        }
    }
    painter.restore();
}

} // namespace kh::report
