#pragma once
// What a statistics chart shows, apart from how it is drawn: per chart kind
// the titles, the axis titles and the series (value column and title), the
// labels from the column JAMO; the chart types and the choices of the chart
// settings dialog.

#include <QString>
#include <QStringList>

#include <vector>

namespace kh::statistikpaket {

struct SeriesLayout
{
    QString valueColumn;
    QString title;          // a fixed title, or
    QString titleColumn;    // the column of the current row that titles the series
};

struct ChartLayout
{
    bool known = false;     // an unknown kind leaves the chart empty
    QString title;
    QString bottomTitle;
    QString leftTitle;
    QString labelColumn = QStringLiteral("JAMO");
    std::vector<SeriesLayout> series;
};

ChartLayout chartLayout(int kind);

// The value type a kind starts with: 2 for the kinds 23 to 26, 41 and 42,
// else 99 (no value type: "Wertetyp" hidden).
int initialValueType(int kind);
inline constexpr int NoValueType = 99;

// Chart types 0..5 (out of range: bar).
enum class SeriesKind { Area, Bar, Line, Point, FastLine, HorizontalBar };
SeriesKind seriesKind(int chartType);

// Whether the series must be rebuilt after the settings dialog.
inline bool needsRebuild(int typeBefore, int valueBefore, int typeAfter, int valueAfter)
{
    return typeBefore != typeAfter || valueBefore != valueAfter;
}

// The choices of the settings dialog, in their order.
QStringList chartTypeNames();     // "Area", "Balken", ...
QStringList barStyleNames();      // "bsArrow" ... "bsRectangle"
QStringList marksStyleNames();    // "Value" ... "XValue", " "
QStringList legendStyleNames();
QStringList legendTextStyleNames();
QStringList exportFormatNames();  // "Bitmap (BMP)", "Bild (PNG)", "PDF"
QStringList axisNames();          // "links", "rechts", "oben", "unten"
QStringList axisLabelStyleNames(); // "Auto", "kein", "Text", "Mark", "Wert"
// Whether an axis shows its labels in a label style (only "kein" hides them).
inline bool axisLabelsVisible(int style) { return style != 1; }
// The label text of a bar or point in a marks style: the value, or the
// label, or both ("Percent" styles show the share of the series' total).
QString marksText(int style, const QString& label, double value, double seriesTotal);
// The text of a series' legend entry in a legend style (0 "lsAuto",
// 1 "lsSeries", 2 "lsValues", 3 "lsLastValues") and a text style (0 "tsPlain"
// ... 5 "ltsXValue"): the series' title in the first two; in the value
// styles the title with the series' last value, or its share of total, on
// the left or the right, or the last label alone.
QString legendText(int style, int textStyle, const QString& title, double lastValue, double total,
                   const QString& lastLabel);
QString exportSuffix(int format); // "bmp", "png", "pdf"
// The blank marks item means "Value".
QString marksStyleOf(int index);

} // namespace kh::statistikpaket

namespace kh::db { class DataSet; }

namespace kh::statistikpaket {

// The points of a chart: one label (JAMO) per row in the data set's order,
// per series its title and one value per row (NULL as 0).
struct ChartData
{
    QStringList labels;
    struct Series
    {
        QString title;
        std::vector<double> values;
    };
    std::vector<Series> series;
};
// Series titled from a column take the row that is current when the chart
// is built; the data set is back on that row afterwards.
ChartData chartData(const ChartLayout& layout, kh::db::DataSet& data);

} // namespace kh::statistikpaket
