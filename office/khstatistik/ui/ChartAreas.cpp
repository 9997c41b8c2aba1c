/*
 * Aligns a chart's title and foot text and lays coloured rectangles behind them. Alignment and
 * colour are kept as dynamic properties on the QChart, so the setters only record a value and
 * nothing moves until layoutChartAreas runs. That function places both texts and, the first time
 * it meets a title item, connects to its position signals so that the title is placed again when
 * it moves. The foot has no such connection and moves only when layoutChartAreas is called with
 * it.
 */
#include "office/khstatistik/ui/ChartAreas.h"

#include <QBrush>
#include <QChart>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPointer>

namespace kh::statistikpaket {

namespace {

constexpr double Margin = 8;

const char* alignKey(ChartArea a) { return a == ChartArea::Title ? "kh_titleAlign" : "kh_footAlign"; }
const char* backKey(ChartArea a) { return a == ChartArea::Title ? "kh_titleBack" : "kh_footBack"; }

// The x of an item of the width in the chart's width by the alignment.
double alignedX(int alignment, const QRectF& chart, double width)
{
    // In a chart 400 wide starting at 0, a text 100 wide lands at 8 for alignment 0, at 292 for 1
    // and at 150 for anything else.
    switch (alignment) {
    case 0: return chart.left() + Margin;
    case 1: return chart.right() - Margin - width;
    default: return chart.left() + (chart.width() - width) / 2;
    }
}

// The background rectangle of an area, made when first needed.
QGraphicsRectItem* backgroundItem(QChart& chart, ChartArea area, bool create)
{
    // The property name doubles as the tag in data slot 0. The wall bands use the same slot with
    // other tags, so the two kinds are not mixed up.
    const QString tag = QString::fromLatin1(backKey(area));
    for (QGraphicsItem* child : chart.childItems())
        if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(child); rect && rect->data(0).toString() == tag)
            return rect;
    // Without a colour no rectangle is made, but one left from an earlier colour is still found
    // above, so the caller can hide it.
    if (!create)
        return nullptr;
    auto* rect = new QGraphicsRectItem(&chart);
    rect->setData(0, tag);
    rect->setPen(Qt::NoPen);
    rect->setZValue(-0.5);   // above the chart's background, below everything it draws
    return rect;
}

void placeBackground(QChart& chart, ChartArea area, const QGraphicsItem* text)
{
    const std::optional<QColor> colour = areaBackground(chart, area);
    QGraphicsRectItem* rect = backgroundItem(chart, area, colour.has_value());
    if (!rect)
        return;
    const bool shown = colour && text && text->isVisible();
    rect->setVisible(shown);
    if (!shown)
        return;
    rect->setBrush(*colour);
    // Text bounds are in the item's own coordinates, so they are mapped to the chart's before 2
    // units are added on each side.
    rect->setRect(chart.mapFromItem(text, text->boundingRect()).boundingRect().adjusted(-2, -2, 2, 2));
}

void placeTitle(QChart& chart)
{
    QGraphicsTextItem* title = chartTitleItem(chart);
    if (title && title->isVisible()) {
        const QRectF r = chart.rect();
        const double x = alignedX(areaAlignment(chart, ChartArea::Title), r, title->boundingRect().width());
        // setX emits xChanged, which leads back here through layoutChartAreas' connection; the
        // comparison ends that loop once x is right. The 1 is added because qFuzzyCompare is
        // unreliable against zero.
        if (!qFuzzyCompare(title->x() + 1, x + 1))
            title->setX(x);
    }
    // Also reached without a title: the null text then hides the rectangle.
    placeBackground(chart, ChartArea::Title, title);
}

} // namespace

void setAreaAlignment(QChart& chart, ChartArea area, int alignment)
{
    chart.setProperty(alignKey(area), alignment);
}

int areaAlignment(const QChart& chart, ChartArea area)
{
    const QVariant v = chart.property(alignKey(area));
    return v.isValid() ? v.toInt() : 2;
}

void setAreaBackground(QChart& chart, ChartArea area, const QColor& colour)
{
    chart.setProperty(backKey(area), colour);
}

std::optional<QColor> areaBackground(const QChart& chart, ChartArea area)
{
    const QVariant v = chart.property(backKey(area));
    return v.isValid() ? std::optional<QColor>(v.value<QColor>()) : std::nullopt;
}

QGraphicsTextItem* chartTitleItem(QChart& chart)
{
    if (chart.title().isEmpty())
        return nullptr;
    QGraphicsTextItem* top = nullptr;
    for (QGraphicsItem* child : chart.childItems()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(child);
        if (!text)
            continue;
        // An exact match wins at once. Otherwise the text item highest on the chart is taken,
        // which covers a title shown differently from title().
        if (text->toPlainText() == chart.title())
            return text;
        if (!top || text->y() < top->y())
            top = text;
    }
    return top;
}

void layoutChartAreas(QChart& chart, QGraphicsSimpleTextItem* foot)
{
    placeTitle(chart);
    // The flag sits on the title item itself, so repeated calls do not connect twice, while a new
    // title item gets its own connections.
    if (QGraphicsTextItem* title = chartTitleItem(chart); title && !title->property("kh_followed").toBool()) {
        // The chart centres its title again on every layout: put it back.
        title->setProperty("kh_followed", true);
        QPointer<QChart> target(&chart);
        QObject::connect(title, &QGraphicsObject::xChanged, &chart, [target] {
            if (target)
                placeTitle(*target);
        });
        // A vertical move leaves the aligned x as it is, but the background has to follow the
        // text.
        QObject::connect(title, &QGraphicsObject::yChanged, &chart, [target] {
            if (target)
                placeTitle(*target);
        });
    }
    if (foot) {
        const QRectF r = chart.rect();
        const QRectF b = foot->boundingRect();
        foot->setPos(alignedX(areaAlignment(chart, ChartArea::Foot), r, b.width()), r.bottom() - b.height() - 4);
        placeBackground(chart, ChartArea::Foot, foot);
    }
}

} // namespace kh::statistikpaket
