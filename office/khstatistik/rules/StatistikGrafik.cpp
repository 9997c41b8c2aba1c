/*
 * Maps a statistics kind to the description of its chart, then fills that description with points
 * from an open data set. chartLayout picks the titles, the value columns and the column that names
 * a series; chartData walks the rows and reads those columns. The name lists hold the choices of
 * the settings dialog, and a choice travels on as its index. seriesKind, marksText, legendText and
 * exportSuffix interpret such an index, so a list's order and the matching switch must change
 * together. No state is kept between calls.
 */
#include "office/khstatistik/rules/StatistikGrafik.h"

namespace kh::statistikpaket {

namespace {
const QString Euro = QString(QChar(0x20AC));
const QString JahrMonat = QStringLiteral("Jahr/Monat");

// The series gets no fixed title: its middle field stays empty, and chartData fills in the text of
// titleColumn from the current row.
ChartLayout oneSeries(const QString& title, const QString& left, const QString& value, const QString& titleColumn)
{
    ChartLayout s;
    s.known = true;
    s.title = title;
    s.bottomTitle = JahrMonat;
    s.leftTitle = left;
    s.series.push_back({value, QString(), titleColumn});
    return s;
}
} // namespace

// Kinds without a case return a default ChartLayout whose known is false, which makes chartData
// return no points. Kind 0 is the one layout with three series, and these carry fixed titles
// because no row names them.
ChartLayout chartLayout(int kind)
{
    const QString umsatz = QStringLiteral("Umsatz");
    switch (kind) {
    case 0: {
        ChartLayout s;
        s.known = true;
        s.title = QStringLiteral("Firmenstatistik");
        s.bottomTitle = JahrMonat;
        s.leftTitle = QStringLiteral("Umsatz in ") + Euro;
        // The net values of the three columns (the deductions were plotted before).
        s.series = {{QStringLiteral("VKNWERT"), QStringLiteral("VK-Nettowert"), {}},
                    {QStringLiteral("EKNWERT"), QStringLiteral("EK-Nettowert"), {}},
                    {QStringLiteral("ERNWERT"), QStringLiteral("Erl\u00f6s-Wert"), {}}};
        return s;
    }
    case 21: return oneSeries(QStringLiteral("Kundenstatistik (Monat)"), umsatz, QStringLiteral("NETTO"), QStringLiteral("Name"));
    case 23: return oneSeries(QStringLiteral("Warengruppenstatistik "), umsatz, QStringLiteral("WERT"), QStringLiteral("Bezeichnung"));
    case 24: return oneSeries(QStringLiteral("Adressgruppenstatistik "), umsatz, QStringLiteral("WERT"), QStringLiteral("Bezeichnung"));
    case 41: return oneSeries(QStringLiteral("Artikelumsatzstatistik "), umsatz, QStringLiteral("VKWert"), QStringLiteral("Name"));
    case 42: return oneSeries(QStringLiteral("Warengruppenstatistik "), umsatz, QStringLiteral("VKWert"), QStringLiteral("Bezeichnung"));
    // The one single-series kind whose left title carries the euro sign, since it plots prices
    // instead of turnover.
    case 43: return oneSeries(QStringLiteral("Preise je Monat"), QStringLiteral("Preise in ") + Euro, QStringLiteral("DPreis"), QStringLiteral("ARTIKEL"));
    case 44: return oneSeries(QStringLiteral("Artikelerl\u00f6se"), QStringLiteral("Erl\u00f6se"), QStringLiteral("VKWert"), QStringLiteral("ARTIKEL"));
    default: return {};
    }
}

int initialValueType(int kind)
{
    return (kind >= 23 && kind <= 26) || kind == 41 || kind == 42 ? 2 : NoValueType;
}

// The cast relies on the order of SeriesKind: 5 becomes HorizontalBar, while -1 or 6 falls back to
// Bar.
SeriesKind seriesKind(int chartType)
{
    return chartType >= 0 && chartType <= 5 ? SeriesKind(chartType) : SeriesKind::Bar;
}

// The position is the chart type given to seriesKind, so this order must stay that of SeriesKind;
// index 4, "Feste Linie", is FastLine.
QStringList chartTypeNames()
{
    return {QStringLiteral("Area"), QStringLiteral("Balken"), QStringLiteral("Linie"), QStringLiteral("Point"),
            QStringLiteral("Feste Linie"), QStringLiteral("Horz Balken")};
}

QStringList barStyleNames()
{
    return {QStringLiteral("bsArrow"), QStringLiteral("bsCilinder"), QStringLiteral("bsEllipse"),
            QStringLiteral("bsInvPyramid"), QStringLiteral("bsPyramid"), QStringLiteral("bsRectangle")};
}

// marksText switches on these positions. The last item, index 9, is blank and is read as "Value"
// there and in marksStyleOf.
QStringList marksStyleNames()
{
    return {QStringLiteral("Value"), QStringLiteral("Percent"), QStringLiteral("Label"), QStringLiteral("LabelPercent"),
            QStringLiteral("LabelValue"), QStringLiteral("Legend"), QStringLiteral("PercentTotal"),
            QStringLiteral("LabelPercentTotal"), QStringLiteral("XValue"), QStringLiteral(" ")};
}

// legendText compares with the positions 2 and 3, the two styles that show values.
QStringList legendStyleNames()
{
    return {QStringLiteral("lsAuto"), QStringLiteral("lsSeries"), QStringLiteral("lsValues"), QStringLiteral("lsLastValues")};
}

QStringList legendTextStyleNames()
{
    return {QStringLiteral("tsPlain"), QStringLiteral("ltsLeftValue"), QStringLiteral("ltsRightValue"),
            QStringLiteral("ltsLeftPercent"), QStringLiteral("ltsRightPercent"), QStringLiteral("ltsXValue")};
}

QStringList exportFormatNames()
{
    return {QStringLiteral("Bitmap (BMP)"), QStringLiteral("Bild (PNG)"), QStringLiteral("PDF")};
}

QStringList axisNames()
{
    return {QStringLiteral("links"), QStringLiteral("rechts"), QStringLiteral("oben"), QStringLiteral("unten")};
}

QStringList axisLabelStyleNames()
{
    return {QStringLiteral("Auto"), QStringLiteral("kein"), QStringLiteral("Text"), QStringLiteral("Mark"), QStringLiteral("Wert")};
}

// With label "202403", value 50 and a series total of 200, style 1 gives "25 %", style 3 "202403
// 25 %" and style 4 "202403 50.00". QString::number ignores the user's locale, so the decimal sign
// is a point.
QString marksText(int style, const QString& label, double value, double seriesTotal)
{
    const QString v = QString::number(value, 'f', 2);
    // A total of zero yields "0 %" instead of the "inf" or "nan" that the division would print.
    const QString pct = seriesTotal != 0 ? QString::number(value * 100.0 / seriesTotal, 'f', 0) + QStringLiteral(" %")
                                         : QStringLiteral("0 %");
    switch (style) {
    case 1: case 6: return pct;                                      // Percent, PercentTotal
    case 2: case 5: return label;                                    // Label, Legend
    case 3: case 7: return label + u' ' + pct;                       // LabelPercent, LabelPercentTotal
    case 4: return label + u' ' + v;                                 // LabelValue
    case 8: return label;                                            // XValue: the label stands for x
    default: return v;                                               // Value, and the blank item
    }
}

// Styles 2 and 3 are treated alike. With title "Umsatz", last value 50 and total 200, text style 1
// gives "50.00 Umsatz" and 4 gives "Umsatz 25 %"; text style 0 or an unknown one leaves the title
// alone.
QString legendText(int style, int textStyle, const QString& title, double lastValue, double total,
                   const QString& lastLabel)
{
    if (style != 2 && style != 3)
        return title;
    const QString v = QString::number(lastValue, 'f', 2);
    const QString pct = total != 0 ? QString::number(lastValue * 100.0 / total, 'f', 0) + QStringLiteral(" %")
                                   : QStringLiteral("0 %");
    switch (textStyle) {
    case 1: return v + u' ' + title;
    case 2: return title + u' ' + v;
    case 3: return pct + u' ' + title;
    case 4: return title + u' ' + pct;
    case 5: return lastLabel;
    default: return title;
    }
}

// Follows the order of exportFormatNames; index 0 and out-of-range values end up as "bmp".
QString exportSuffix(int format)
{
    switch (format) {
    case 1: return QStringLiteral("png");
    case 2: return QStringLiteral("pdf");
    default: return QStringLiteral("bmp");
    }
}

// Index 3 gives "LabelPercent"; -1, 10 and the blank item 9 give "Value".
QString marksStyleOf(int index)
{
    const QStringList names = marksStyleNames();
    if (index < 0 || index >= names.size() || names[index].trimmed().isEmpty())
        return names.front();
    return names[index];
}

} // namespace kh::statistikpaket

#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh::statistikpaket {

// Reads the series titles first, while the caller's row is still current, then scans from the
// first row to the end and goes back. The data set must be open; otherwise the result is empty.
ChartData chartData(const ChartLayout& layout, kh::db::DataSet& data)
{
    ChartData out;
    if (!layout.known || !data.Active())
        return out;
    // A record number of 0 or less counts as no current row: then no title is read from a column
    // and no position is restored.
    const int current = data.RecNo();
    for (const SeriesLayout& s : layout.series) {
        ChartData::Series series;
        series.title = s.title;
        if (!s.titleColumn.isEmpty() && current > 0)
            if (kh::db::Field* f = data.FindField(s.titleColumn))
                series.title = f->asString().trimmed();
        // One entry per layout series in the same order, because the row loop below uses the same
        // index i for both vectors.
        out.series.push_back(series);
    }
    data.DisableControls();
    data.First();
    while (!data.Eof()) {
        kh::db::Field* label = data.FindField(layout.labelColumn);
        // A missing label column still adds an empty label, which keeps labels as long as the
        // value lists.
        out.labels << (label ? label->asString().trimmed() : QString());
        for (size_t i = 0; i < layout.series.size(); ++i) {
            kh::db::Field* f = data.FindField(layout.series[i].valueColumn);
            // NULL and a missing column both become 0.0 instead of being skipped, so value n of
            // each series belongs to label n.
            out.series[i].values.push_back(f && !f->isNull() ? f->asFloat() : 0.0);
        }
        data.Next();
    }
    // The row is restored before the controls are enabled again, so the scan's end position is not
    // what they come back to.
    if (current > 0)
        data.setRecNo(current);
    data.EnableControls();
    return out;
}

} // namespace kh::statistikpaket
