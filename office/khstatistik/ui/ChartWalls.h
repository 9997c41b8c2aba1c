#pragma once
// The walls and the zoom of a flat statistics chart. The back wall is the
// plot area's background; the left and the bottom wall are narrow bands along
// the left and the bottom edge of the plot area. All three are shown or
// hidden together and have a colour each, white (with silver frames) until
// another is chosen. The zoom scales the chart's contents about the middle of
// the plot area; it is kept on the chart and applied again to rebuilt series.

#include <QColor>

class QChart;
class QGraphicsRectItem;

namespace kh::statistikpaket {

enum class ChartWall { Left, Bottom, Back };

QColor defaultWallColour();
inline constexpr double WallBandWidth = 8;

// White walls with silver frames, visible; the bands follow the plot area.
void initChartWalls(QChart& chart);
void setWallsVisible(QChart& chart, bool visible);
bool wallsVisible(const QChart& chart);
void setWallColour(QChart& chart, ChartWall wall, const QColor& colour);
QColor wallColour(const QChart& chart, ChartWall wall);
// The band of the left or the bottom wall (null before initChartWalls, and
// for the back wall).
QGraphicsRectItem* wallBand(const QChart& chart, ChartWall wall);

// Zoom in percent (100: the whole chart).
void setChartZoom(QChart& chart, int percent);
int chartZoom(const QChart& chart);
// The kept zoom on the present axes (after the series were rebuilt).
void applyChartZoom(QChart& chart);

} // namespace kh::statistikpaket
