/*
 * Gives a chart coloured walls and a stored zoom. Visibility, colours and zoom are dynamic
 * properties on the QChart, and the two bands are child rectangles found again by a tag. The wall
 * setters store their value and then redraw everything from the properties through apply, while a
 * change of the plot area only moves the bands. initChartWalls has to run first for the bands to
 * exist. The zoom works independently of the walls.
 */
#include "office/khstatistik/ui/ChartWalls.h"

#include <QBrush>
#include <QChart>
#include <QGraphicsRectItem>
#include <QPen>

namespace kh::statistikpaket {

namespace {

const QColor Frame(192, 192, 192);   // silver

const char* colourKey(ChartWall w)
{
    switch (w) {
    case ChartWall::Left: return "kh_wallLeft";
    case ChartWall::Bottom: return "kh_wallBottom";
    default: return "kh_wallBack";
    }
}

QString bandTag(ChartWall w) { return QString::fromLatin1(colourKey(w)); }

void placeBands(QChart& chart)
{
    const QRectF plot = chart.plotArea();
    const bool shown = wallsVisible(chart);
    if (QGraphicsRectItem* left = wallBand(chart, ChartWall::Left)) {
        // For a plot area at (50, 20) sized 300 by 200, this band covers x 42 to 50 and y 20 to
        // 220, just outside the plot.
        left->setRect(plot.left() - WallBandWidth, plot.top(), WallBandWidth, plot.height());
        left->setBrush(wallColour(chart, ChartWall::Left));
        left->setVisible(shown);
    }
    if (QGraphicsRectItem* bottom = wallBand(chart, ChartWall::Bottom)) {
        // Starts a band's width further left to fill the corner under the left band: in the same
        // example x 42, y 220, width 308.
        bottom->setRect(plot.left() - WallBandWidth, plot.bottom(), plot.width() + WallBandWidth, WallBandWidth);
        bottom->setBrush(wallColour(chart, ChartWall::Bottom));
        bottom->setVisible(shown);
    }
}

void apply(QChart& chart)
{
    chart.setPlotAreaBackgroundBrush(wallColour(chart, ChartWall::Back));
    chart.setPlotAreaBackgroundPen(QPen(Frame));
    chart.setPlotAreaBackgroundVisible(wallsVisible(chart));
    placeBands(chart);
}

} // namespace

QColor defaultWallColour() { return QColor(Qt::white); }

void initChartWalls(QChart& chart)
{
    for (ChartWall w : {ChartWall::Left, ChartWall::Bottom}) {
        // A repeated call keeps the bands already there; new ones belong to the chart as their
        // parent item.
        if (wallBand(chart, w))
            continue;
        auto* band = new QGraphicsRectItem(&chart);
        band->setData(0, bandTag(w));
        band->setPen(QPen(Frame));
        band->setZValue(0);   // with the plot area: below its grid, axes and series
    }
    // The flag prevents a second connection. The chart is both sender and context, so the captured
    // reference is not used after its end.
    if (!chart.property("kh_wallsFollow").toBool()) {
        chart.setProperty("kh_wallsFollow", true);
        QObject::connect(&chart, &QChart::plotAreaChanged, &chart, [&chart] { placeBands(chart); });
    }
    // Calling this again shows hidden walls once more but leaves chosen colours alone.
    chart.setProperty("kh_walls", true);
    apply(chart);
}

void setWallsVisible(QChart& chart, bool visible)
{
    chart.setProperty("kh_walls", visible);
    apply(chart);
}

bool wallsVisible(const QChart& chart)
{
    const QVariant v = chart.property("kh_walls");
    // An unset property counts as hidden, so a chart without initChartWalls shows no walls even
    // after setWallColour.
    return v.isValid() && v.toBool();
}

void setWallColour(QChart& chart, ChartWall wall, const QColor& colour)
{
    chart.setProperty(colourKey(wall), colour);
    apply(chart);
}

QColor wallColour(const QChart& chart, ChartWall wall)
{
    const QVariant v = chart.property(colourKey(wall));
    return v.isValid() ? v.value<QColor>() : defaultWallColour();
}

QGraphicsRectItem* wallBand(const QChart& chart, ChartWall wall)
{
    if (wall == ChartWall::Back)
        return nullptr;
    const QString tag = bandTag(wall);
    for (QGraphicsItem* child : chart.childItems())
        if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(child); rect && rect->data(0).toString() == tag)
            return rect;
    return nullptr;
}

void setChartZoom(QChart& chart, int percent)
{
    chart.setProperty("kh_zoom", percent);
    applyChartZoom(chart);
}

int chartZoom(const QChart& chart)
{
    const QVariant v = chart.property("kh_zoom");
    return v.isValid() ? v.toInt() : 100;
}

void applyChartZoom(QChart& chart)
{
    // QChart::zoom multiplies the current view, so the reset keeps repeated calls from adding up:
    // 150 applied twice would otherwise give 225 percent.
    chart.zoomReset();
    const int percent = chartZoom(chart);
    // Zero or a negative percentage leaves the chart unzoomed. Dividing by 100.0 keeps the
    // fraction, so 150 gives 1.5.
    if (percent > 0 && percent != 100)
        chart.zoom(percent / 100.0);
}

} // namespace kh::statistikpaket
