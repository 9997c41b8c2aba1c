/*
 * Paints a small country flag into a pixmap at run time. landFlagge checks its arguments, clears
 * the pixmap to transparent, picks the drawing by country number and puts a grey frame on top. The
 * striped flags come from horizontal and vertical, while turkey draws its own shapes; all of them
 * scale to the rectangle passed in.
 */
#include "accounting/common/ui/LandFlaggen.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace kh::fibu {

namespace {

// Each stripe gets its share of the sum of all shares. With 1, 2, 1 and a height of 40 the total
// is 4, giving stripes of 10, 20 and 10.
void horizontal(QPainter& p, const QRectF& r, std::initializer_list<std::pair<QColor, int>> stripes)
{
    int total = 0;
    for (const auto& s : stripes)
        total += s.second;
    qreal y = r.top();
    for (const auto& [colour, share] : stripes) {
        const qreal h = r.height() * share / total;
        p.fillRect(QRectF(r.left(), y, r.width(), h), colour);
        y += h;
    }
}

void vertical(QPainter& p, const QRectF& r, std::initializer_list<QColor> stripes)
{
    const qreal w = r.width() / qreal(stripes.size());
    qreal x = r.left();
    for (const QColor& colour : stripes) {
        p.fillRect(QRectF(x, r.top(), w, r.height()), colour);
        x += w;
    }
}

// Crescent and five-pointed star, white on red.
void turkey(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor(0xE3, 0x0A, 0x17));
    const qreal h = r.height();
    const QPointF outer(r.left() + r.width() * 0.36, r.center().y());
    QPainterPath crescent;
    crescent.addEllipse(outer, h * 0.25, h * 0.25);
    QPainterPath inner;
    inner.addEllipse(QPointF(outer.x() + h * 0.0625, outer.y()), h * 0.2, h * 0.2);
    p.fillPath(crescent.subtracted(inner), Qt::white);
    QPolygonF star;
    const QPointF centre(outer.x() + h * 0.28, outer.y());
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. At i = 0
    // the angle is -pi, so the first tip points left.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? h * 0.125 : h * 0.05;
        const qreal angle = M_PI * (i / 5.0) - M_PI;   // first point towards the crescent
        star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(star);
}

} // namespace

QPixmap landFlagge(int land, QSize size)
{
    // The switch below has no default, so unknown numbers must end here, as must an empty size,
    // which gives no pixmap to paint on.
    if (land < 0 || land > 4 || size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    switch (land) {
    case 0:
        horizontal(p, r, {{Qt::black, 1}, {QColor(0xDD, 0x00, 0x00), 1}, {QColor(0xFF, 0xCE, 0x00), 1}});
        break;
    case 1:
        horizontal(p, r, {{Qt::white, 1}, {QColor(0xDC, 0x14, 0x3C), 1}});
        break;
    case 2:
        vertical(p, r, {QColor(0x00, 0x2B, 0x7F), QColor(0xFC, 0xD1, 0x16), QColor(0xCE, 0x11, 0x26)});
        break;
    case 3:
        turkey(p, r);
        break;
    case 4:
        horizontal(p, r, {{QColor(0xAA, 0x15, 0x1B), 1}, {QColor(0xF1, 0xBF, 0x00), 2}, {QColor(0xAA, 0x15, 0x1B), 1}});
        break;
    }
    // A thin frame so the white of Poland's flag stands off the panel.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the size is
    // reduced by 1 to keep the right and bottom edges inside the pixmap.
    p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return pixmap;
}

} // namespace kh::fibu
