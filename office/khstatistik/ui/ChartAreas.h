#pragma once
// The title and the foot of a statistics chart beyond what the chart itself
// offers: aligned left, right or centred, and a background colour behind the
// text. Both are kept on the chart and applied again whenever the chart lays
// its title out anew.

#include <QColor>

#include <optional>

class QChart;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;

namespace kh::statistikpaket {

enum class ChartArea { Title, Foot };

// 0 "links", 1 "rechts", 2 "zentriert" (the default).
void setAreaAlignment(QChart& chart, ChartArea area, int alignment);
int areaAlignment(const QChart& chart, ChartArea area);
void setAreaBackground(QChart& chart, ChartArea area, const QColor& colour);
std::optional<QColor> areaBackground(const QChart& chart, ChartArea area);

// The chart's own title item (null while it has no title).
QGraphicsTextItem* chartTitleItem(QChart& chart);

// Places the title and the foot by their alignment and their backgrounds
// behind them; from then on the title keeps its place when the chart moves it.
void layoutChartAreas(QChart& chart, QGraphicsSimpleTextItem* foot);

} // namespace kh::statistikpaket
