/*
 * Shows a statistics result as a chart beside its data table, and lets the user restyle, print and
 * export the chart. ShowGrafik() runs the main dialog modally; its first show picks the start
 * settings and BuildSeries() turns the data set into series and axes. The settings dialog, opened
 * through ShowChartDef(), works directly on the same QChart, so most changes show at once. Chart
 * type and value type are the exception: they come back through reference parameters after closing
 * and may trigger a rebuild. Choices about the legend texts are kept as dynamic properties on the
 * chart, which lets both dialogs and a rebuild share them. File, font, colour and print dialogs
 * are reached through optional hooks, and an unset hook turns its action into a no-op.
 */
#include "office/khstatistik/ui/TFrm_Grafik.h"

#include "office/khstatistik/ui/ChartAreas.h"
#include "office/khstatistik/ui/ChartWalls.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kh::statistikpaket {

namespace {

// Builds a titled box of radio buttons and hands the button group back through the reference
// parameter. The id of a button is its position in items, so checkedId() can be used directly as
// an index; reordering a list changes what the stored numbers mean.
QGroupBox* radioGroup(const QString& title, const QStringList& items, int checked, QButtonGroup*& group, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        l->addWidget(r);
    }
    // An index outside the list selects nothing, and checkedId() then returns -1 until the user
    // clicks a button.
    if (checked >= 0 && checked < items.size())
        group->button(checked)->setChecked(true);
    return box;
}

} // namespace

// Builds both pages but leaves the chart empty; FormActivate() fills it on the first show. The
// data set is kept as a plain pointer and is not owned, so it has to outlive the dialog. A null
// pointer is allowed.
TFrm_Grafik::TFrm_Grafik(int kind, kh::db::DataSet* data, GrafikHooks hooks, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_data(data), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("Frm_Grafik"));
    setWindowTitle(QStringLiteral("Grafik"));
    // Resizing this early is possible because Qt holds back the resize event of a hidden widget
    // until it is shown. By then m_chart and m_foot exist, which placeFoot() needs.
    resize(900, 600);
    pages = new QTabWidget(this);
    auto* chartPage = new QWidget;
    auto* cl = new QVBoxLayout(chartPage);
    m_chart = new QChart;
    m_chart->setBackgroundBrush(QColor(192, 192, 192));   // silver
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_view = new QChartView(m_chart, chartPage);
    m_view->setObjectName(QStringLiteral("STChart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    // The foot text is a bare graphics item and QChart does not lay it out, so placeFoot() has to
    // run after each change of size or content.
    m_foot = new QGraphicsSimpleTextItem(m_chart);
    initChartWalls(*m_chart);   // white walls with silver frames
    cl->addWidget(m_view);
    auto* buttons = new QHBoxLayout;
    for (const char* t : {"Beenden", "Eigenschaften", "Drucken"}) {
        auto* b = new QPushButton(QString::fromLatin1(t), chartPage);
        b->setObjectName(QStringLiteral("SB_") + QString::fromLatin1(t));
        buttons->addWidget(b);
        // The first letter of the caption selects the action: B closes, E opens the settings and
        // anything else prints. A new or renamed caption has to keep these letters distinct.
        if (t[0] == 'B') connect(b, &QPushButton::clicked, this, &QDialog::accept);
        else if (t[0] == 'E') connect(b, &QPushButton::clicked, this, [this] { SB_ChartDefClick(); });
        else connect(b, &QPushButton::clicked, this, [this] { SB_DruckenClick(); });
    }
    cl->addLayout(buttons);
    pages->addTab(chartPage, QStringLiteral("Grafik"));

    auto* dataPage = new QWidget;
    auto* dl = new QVBoxLayout(dataPage);
    auto* grid = new QTableView(dataPage);
    grid->setObjectName(QStringLiteral("DBGrid2"));
    // Without a data set the table stays without a model. The model belongs to the grid and is
    // read-only, so the result cannot be edited here.
    if (m_data) {
        auto* model = new kh::db::DataSetModel(*m_data, grid);
        model->setReadOnly(true);
        grid->setModel(model);
    }
    dl->addWidget(grid);
    QButtonGroup* quelle = nullptr;
    dl->addWidget(radioGroup(QStringLiteral("RG_Quelle"), {"Datenquelle1", "Datenquelle2", "Datenquelle3"}, 0, quelle, dataPage));
    auto* print = new QPushButton(QStringLiteral("Drucken"), dataPage);
    print->setObjectName(QStringLiteral("SB_Quellen"));
    connect(print, &QPushButton::clicked, this, [this] { SB_QuellenClick(); });
    dl->addWidget(print);
    pages->addTab(dataPage, QStringLiteral("Daten"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
}

// Show events can come more than once for the same dialog; FormActivate() makes sure that just the
// first one sets up the chart.
void TFrm_Grafik::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFrm_Grafik::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeFoot();
}

void TFrm_Grafik::placeFoot()
{
    layoutChartAreas(*m_chart, m_foot);
}

void TFrm_Grafik::FormActivate()
{
    // Without this guard a second show would reset chart type and value type to their start values
    // and rebuild the chart.
    if (m_activated)
        return;
    m_activated = true;
    InitChart();
    BuildSeries();
}

void TFrm_Grafik::InitChart()
{
    // The number is an id of the chart type radio group in the settings dialog, so it must be a
    // valid position in chartTypeNames().
    chartType = 1;
    valueType = initialValueType(m_kind);
    m_chart->legend()->setVisible(true);
}

// Rebuilds the chart from the data set for the current chart type. Series and axes are created
// anew, so hidden series, value labels, an edited title and a changed axis maximum start again
// from their defaults, while the legend text styles survive as chart properties.
void TFrm_Grafik::BuildSeries()
{
    m_chart->removeAllSeries();
    // removeAllSeries() has deleted the series, but removeAxis() passes ownership of the axis to
    // the caller, hence the delete. axes() returns a list of its own, so removing inside the loop
    // does not disturb the iteration.
    for (QAbstractAxis* a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    const ChartLayout layout = chartLayout(m_kind);
    m_chart->setTitle(layout.title);
    m_chart->legend()->setVisible(true);
    // An unknown kind ends here with a title and neither series nor axes.
    if (!layout.known)
        return;
    // A null data set gives empty chart data; the axes are still built and the series loop simply
    // does not run.
    const ChartData data = m_data ? chartData(layout, *m_data) : ChartData{};
    const SeriesKind kind = seriesKind(chartType);
    const bool horizontal = kind == SeriesKind::HorizontalBar;
    auto* labels = new QBarCategoryAxis;
    // With no labels the axis gets one blank category in place of an empty list.
    labels->append(data.labels.isEmpty() ? QStringList{QString()} : data.labels);
    labels->setTitleText(layout.bottomTitle);
    auto* values = new QValueAxis;
    values->setTitleText(layout.leftTitle);
    // Horizontal bars swap the sides: categories go to the left and values to the bottom. The axis
    // lookup in the settings dialog relies on this same swap.
    m_chart->addAxis(labels, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    m_chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // Both limits start at 0, so the zero line is inside the range whatever the data holds.
    double lo = 0, hi = 0;
    for (const ChartData::Series& s : data.series) {
        QAbstractSeries* series = nullptr;
        for (double v : s.values)
            lo = std::min(lo, v), hi = std::max(hi, v);
        // Each data series becomes a bar series of its own with a single bar set, not one set
        // among many. That keeps one entry in chart->series() per data series, which the show/hide
        // list of the settings dialog and the legend texts count on.
        if (kind == SeriesKind::Bar || kind == SeriesKind::HorizontalBar) {
            auto* set = new QBarSet(s.title);
            for (double v : s.values)
                set->append(v);
            QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                                  : static_cast<QAbstractBarSeries*>(new QBarSeries);
            bars->append(set);
            bars->setLabelsVisible(false);
            series = bars;
        } else {
            // The x value is the position of the value, starting at 0. A category axis centres
            // category i on x = i, so the third value, at x = 2, stands above the third label.
            QXYSeries* xy = kind == SeriesKind::Point ? static_cast<QXYSeries*>(new QScatterSeries) : new QLineSeries;
            for (size_t i = 0; i < s.values.size(); ++i)
                xy->append(double(i), s.values[i]);
            if (kind == SeriesKind::Line)
                xy->setPointsVisible(true);
            // The line serves as the upper edge of the area and is not added to the chart itself;
            // applyLegendTexts() reaches its points through upperSeries().
            if (kind == SeriesKind::Area) {
                auto* area = new QAreaSeries(static_cast<QLineSeries*>(xy));
                series = area;
            } else {
                series = xy;
            }
        }
        series->setName(s.title);
        // The series has to be in the chart before attachAxis() is called, and the axes were added
        // above for the same reason; Qt refuses to attach an axis otherwise.
        m_chart->addSeries(series);
        series->attachAxis(labels);
        series->attachAxis(values);
    }
    // Leaves 5 percent of room above the largest value. Values from 20 to 80 give lo = 0 and hi =
    // 80, so the range is 0 to 84. With no data or only zeros, hi equals lo and the range becomes
    // 0 to 1, which avoids an axis of zero length.
    values->setRange(lo, hi > lo ? hi * 1.05 : lo + 1);
    // The new series brought new legend markers with default labels, so the stored legend style
    // has to be applied again.
    applyLegendTexts(*m_chart);
    placeFoot();
    applyChartZoom(*m_chart);
}

// The settings dialog writes its choices into valueType and chartType by reference, so the old
// values are saved first for the comparison. Skipping an unneeded rebuild also keeps the changes
// the user has just made to series and axes.
void TFrm_Grafik::SB_ChartDefClick()
{
    const int typeBefore = chartType, valueBefore = valueType;
    ShowChartDef(*m_view, m_foot, y(), x(), valueType, chartType, m_hooks, chartDialogHook);
    if (needsRebuild(typeBefore, valueBefore, chartType, valueType))
        BuildSeries();
}

// The second argument asks for landscape, as the call from the settings dialog shows, where it is
// true for "Querformat".
void TFrm_Grafik::SB_DruckenClick()
{
    if (m_hooks.printPreview)
        m_hooks.printPreview(*m_view, true);
}

// Prints the records behind the chart, not the picture. It needs both a data set and the hook, and
// does nothing if either is absent.
void TFrm_Grafik::SB_QuellenClick()
{
    if (m_data && m_hooks.drucken)
        m_hooks.drucken(*m_data, QStringLiteral("KHST_DS*.rtm"), QStringLiteral("Ergebnisdaten"));
}

// Blocks until the dialog is closed, so the caller's data set needs to stay valid just for the
// duration of this call.
void ShowGrafik(int kind, kh::db::DataSet* data, const GrafikHooks& hooks, QWidget* parent)
{
    TFrm_Grafik w(kind, data, hooks, parent);
    w.exec();
}

// Stores the two styles as dynamic properties on the chart, so they outlast the settings dialog
// and each rebuild. The settings dialog reads the same property names when it opens; keep the
// names in step.
void setLegendTexts(QChart& chart, int style, int textStyle)
{
    chart.setProperty("kh_legendStyle", style);
    chart.setProperty("kh_legendText", textStyle);
    applyLegendTexts(chart);
}

// Relabels the legend markers from the stored styles, the last category and the last value of each
// series. A chart whose properties were never set yields 0 for both styles.
void applyLegendTexts(QChart& chart)
{
    const int style = chart.property("kh_legendStyle").toInt(), textStyle = chart.property("kh_legendText").toInt();
    QString lastLabel;
    for (QAbstractAxis* a : chart.axes())
        if (auto* labels = qobject_cast<QBarCategoryAxis*>(a); labels && labels->count() > 0)
            lastLabel = labels->categories().constLast();
    // Returns the last value of a series, or 0 if it is empty. An area series is not a QXYSeries,
    // so its values are read from its upper line. A line with the values 5, 8 and 12 gives 12.
    const auto lastValue = [](QAbstractSeries* s) -> double {
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
            const QBarSet* set = bars->barSets().value(0);
            return set && set->count() > 0 ? set->at(set->count() - 1) : 0.0;
        }
        const QXYSeries* xy = qobject_cast<QXYSeries*>(s);
        if (auto* area = qobject_cast<QAreaSeries*>(s))
            xy = area->upperSeries();
        return xy && xy->count() > 0 ? xy->at(xy->count() - 1).y() : 0.0;
    };
    // The total has to be complete before the first label is written, hence two passes. Last
    // values of 10, 30 and 60 give a total of 100, which is passed along with each single value.
    // Hidden series count too.
    double total = 0;
    for (QAbstractSeries* s : chart.series())
        total += lastValue(s);
    for (QAbstractSeries* s : chart.series())
        for (QLegendMarker* marker : chart.legend()->markers(s))
            marker->setLabel(legendText(style, textStyle, s->name(), lastValue(s), total, lastLabel));
}

// Writes the chart as PDF for format 2, PNG for 1 and BMP otherwise; the numbers are the ids of
// the format radio group. QSaveFile writes to a temporary file and replaces the target at
// commit(), so a failed export leaves an existing file as it was.
bool exportChart(QChartView& view, int format, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (format == 2) {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        // At 96 dots per inch an A4 landscape page is about 1123 by 794 units before margins, near
        // the size of a window. render() scales the view into the page and keeps its proportions.
        pdf.setResolution(96);
        QPainter p(&pdf);
        view.render(&p);
        // The painter has to end before commit(), because ending it is what completes the PDF in
        // the save file.
        p.end();
    } else {
        // The image is a copy of the widget at its present size, so a larger window gives a larger
        // picture.
        const QImage image = view.grab().toImage();
        if (!image.save(&file, format == 1 ? "PNG" : "BMP"))
            return false;   // the save file is dropped
    }
    return file.commit();
}

// --- settings dialog ----------------------------------------------------------------

TFrm_Chart::TFrm_Chart(QChartView& view, QGraphicsSimpleTextItem* foot, int chartType, int valueType, GrafikHooks hooks,
                       QWidget* parent)
    : QDialog(parent), m_view(view), m_foot(foot), m_valueType(valueType), m_hooks(std::move(hooks))
{
    // Creates the tabs and connects the controls, then fills them from the chart at the end. Most
    // handlers change the chart immediately and there is no cancel that would undo them.
    setObjectName(QStringLiteral("Frm_Chart"));
    setWindowTitle(QStringLiteral("Grafkeigenschaften"));
    tabs = new QTabWidget(this);
    QChart* chart = m_view.chart();

    auto* series = new QWidget;
    auto* sl = new QVBoxLayout(series);
    SB_OnOff = new QPushButton(QStringLiteral("Werte On/Off"), series);
    SB_Alle = new QPushButton(QStringLiteral("Alle anzeigen"), series);
    CB_Marks = new QComboBox(series);
    CB_Marks->addItems(marksStyleNames());
    CLB_Series = new QListWidget(series);
    sl->addWidget(SB_OnOff);
    sl->addWidget(SB_Alle);
    sl->addWidget(new QLabel(QStringLiteral("Marks anzeigen"), series));
    sl->addWidget(CB_Marks);
    sl->addWidget(new QLabel(QStringLiteral("Wertereihen"), series));
    sl->addWidget(CLB_Series);
    werteBox = radioGroup(QStringLiteral("Wertetyp"), {"Mengen", "Preise", "Umsatz"}, valueType, RG_Werte, series);
    sl->addWidget(werteBox);
    CB_Einzeldatensatz = new QCheckBox(QStringLiteral("Als Einzeldatensatz anzeigen"), series);
    CB_Einzeldatensatz->setObjectName(QStringLiteral("CB_Einzeldatensatz"));
    sl->addWidget(CB_Einzeldatensatz);   // changes nothing in the chart
    tabs->addTab(series, QStringLiteral("Wertereihen"));
    // Flips each series on its own, so a mixed state stays mixed. An area series matches neither
    // cast and is left alone.
    connect(SB_OnOff, &QPushButton::clicked, this, [chart] {
        for (QAbstractSeries* s : chart->series())
            if (auto* b = qobject_cast<QAbstractBarSeries*>(s))
                b->setLabelsVisible(!b->isLabelsVisible());
            else if (auto* xy = qobject_cast<QXYSeries*>(s))
                xy->setPointLabelsVisible(!xy->pointLabelsVisible());
    });
    // Ticking the items also fires the itemChanged handler below, which sets the same visibility
    // once more and does no harm.
    connect(SB_Alle, &QPushButton::clicked, this, [this, chart] {
        for (QAbstractSeries* s : chart->series())
            s->setVisible(true);
        for (int i = 0; i < CLB_Series->count(); ++i)
            CLB_Series->item(i)->setCheckState(Qt::Checked);
    });
    // The row in the list doubles as the index into chart->series(). This holds because
    // LoadChartSettings() fills the list in series order, so the list must not be sorted.
    connect(CLB_Series, &QListWidget::itemChanged, this, [this, chart](QListWidgetItem* item) {
        const int row = CLB_Series->row(item);
        if (row >= 0 && row < chart->series().size())
            chart->series().at(row)->setVisible(item->checkState() == Qt::Checked);
    });

    auto* axes = new QWidget;
    auto* al = new QVBoxLayout(axes);
    CB_Achse = new QComboBox(axes);
    CB_Achse->addItems(axisNames());
    CB_Unten = new QComboBox(axes);
    CB_Unten->addItems(axisLabelStyleNames());
    SE_MAxPOs = new QDoubleSpinBox(axes);
    // The default range of a spin box ends at 99.99 and would cut off larger axis limits.
    SE_MAxPOs->setRange(-1e12, 1e12);
    al->addWidget(new QLabel(QStringLiteral("Achse"), axes));
    al->addWidget(CB_Achse);
    al->addWidget(new QLabel(QStringLiteral("Werte"), axes));
    al->addWidget(CB_Unten);
    al->addWidget(new QLabel(QStringLiteral("Maximum"), axes));
    al->addWidget(SE_MAxPOs);
    tabs->addTab(axes, QStringLiteral("Achsen"));
    // The axis the controls act on: "links" the value axis, "unten" the
    // label axis; the charts have no right or top axis.
    const auto axis = [this, chart]() -> QAbstractAxis* {
        const int i = CB_Achse->currentIndex();
        // Entry 0 is the value axis and entry 3 the label axis. BuildSeries() puts values at the
        // bottom for horizontal bars, so entry 0 then has to look among the horizontal axes. Other
        // entries give null, which the handlers below test for.
        const bool horizontalBars = !chart->series().isEmpty()
                                    && chart->series().first()->type() == QAbstractSeries::SeriesTypeHorizontalBar;
        if (i == 0) return chart->axes(horizontalBars ? Qt::Horizontal : Qt::Vertical).value(0);
        if (i == 3) return chart->axes(horizontalBars ? Qt::Vertical : Qt::Horizontal).value(0);
        return nullptr;
    };
    // Signals are blocked while loading, since the valueChanged handler would otherwise write the
    // number back to the axis, rounded to the two decimals of the spin box.
    const auto loadAxis = [this, axis] {
        QAbstractAxis* a = axis();
        const bool blocked = SE_MAxPOs->blockSignals(true);
        if (auto* v = qobject_cast<QValueAxis*>(a))
            SE_MAxPOs->setValue(v->max());
        SE_MAxPOs->blockSignals(blocked);
    };
    connect(CB_Achse, &QComboBox::currentIndexChanged, this, loadAxis);
    connect(CB_Unten, &QComboBox::currentIndexChanged, this, [axis](int style) {
        if (QAbstractAxis* a = axis())
            a->setLabelsVisible(axisLabelsVisible(style));
    });
    connect(SE_MAxPOs, &QDoubleSpinBox::valueChanged, this, [axis](double max) {
        if (auto* v = qobject_cast<QValueAxis*>(axis()))
            v->setMax(max);
    });
    loadAxis();

    auto* type = new QWidget;
    auto* tl = new QVBoxLayout(type);
    tl->addWidget(radioGroup(QStringLiteral("Charttyp"), chartTypeNames(), chartType, RG_ChartArt, type));
    stilBox = radioGroup(QStringLiteral("Stil"), barStyleNames(), 5, RG_Stil, type);
    tl->addWidget(stilBox);
    tl->addWidget(new QLabel(QStringLiteral("Der Grafiktyp wird erst nach Verlassen dieses Fensters angepasst."), type));
    tabs->addTab(type, QStringLiteral("Charttyp"));
    // idClicked reacts to user clicks alone, so LoadChartSettings() repeats the same test for the
    // initial state. Change both together.
    connect(RG_ChartArt, &QButtonGroup::idClicked, this, [this](int id) { stilBox->setVisible(id == 1 || id == 5); });

    auto* title = new QWidget;
    auto* til = new QVBoxLayout(title);
    CB_Titelart = new QComboBox(title);
    CB_Titelart->addItems({"Titel", "Fussbereich"});
    Ed_Titel = new QLineEdit(title);
    Cb_TitelOK = new QCheckBox(QStringLiteral("Titel sichtbar"), title);
    Cb_TitelOK->setChecked(true);
    til->addWidget(new QLabel(QStringLiteral("Bereich"), title));
    til->addWidget(CB_Titelart);
    til->addWidget(Ed_Titel);
    til->addWidget(Cb_TitelOK);
    til->addWidget(radioGroup(QStringLiteral("Ausrichtung"), {"links", "rechts", "zentriert"}, 2, RG_TitelAusrichtung, title));
    SB_TitelSchriftart = new QPushButton(QStringLiteral("Schriftart"), title);
    SB_TitelSchriftart->setObjectName(QStringLiteral("SB_TitelSchriftart"));
    SB_TitelBack = new QPushButton(QStringLiteral("Hintergrundfarbe"), title);
    SB_TitelBack->setObjectName(QStringLiteral("SB_TitelBack"));
    til->addWidget(SB_TitelSchriftart);
    til->addWidget(SB_TitelBack);
    const int titleTab = tabs->addTab(title, QStringLiteral("Titel"));
    // Loads text and alignment of the chosen area without changing the chart: setText() does not
    // emit textEdited, and setChecked() does not emit idClicked, the two signals the handlers
    // listen to.
    const auto loadTitle = [this, chart] {
        const bool foot = footChosen();
        Ed_Titel->setText(foot ? m_foot->text() : chart->title());
        if (QAbstractButton* b = RG_TitelAusrichtung->button(areaAlignment(*chart, foot ? ChartArea::Foot : ChartArea::Title)))
            b->setChecked(true);
    };
    // Coming back to this tab selects the title again; if the foot was chosen before, the index
    // change runs loadTitle().
    connect(tabs, &QTabWidget::currentChanged, this, [this, titleTab](int tab) {
        if (tab == titleTab)
            CB_Titelart->setCurrentIndex(0);
    });
    connect(RG_TitelAusrichtung, &QButtonGroup::idClicked, this, [this, chart](int id) {
        setAreaAlignment(*chart, footChosen() ? ChartArea::Foot : ChartArea::Title, id);
        layoutAreas();
    });
    connect(SB_TitelSchriftart, &QPushButton::clicked, this, [this] { SB_TitelSchriftartClick(); });
    connect(SB_TitelBack, &QPushButton::clicked, this, [this] { SB_TitelBackClick(); });
    connect(CB_Titelart, &QComboBox::currentIndexChanged, this, loadTitle);
    connect(Ed_Titel, &QLineEdit::textEdited, this, [this, chart](const QString& t) {
        if (CB_Titelart->currentIndex() == 1 && m_foot)
            m_foot->setText(t);
        else
            chart->setTitle(t);
        layoutAreas();
    });
    // A chart title has no visibility switch, so it is hidden by emptying it and restored from the
    // edit field. The foot is a graphics item and can be hidden with its text intact.
    connect(Cb_TitelOK, &QCheckBox::toggled, this, [this, chart](bool on) {
        if (CB_Titelart->currentIndex() == 1 && m_foot)
            m_foot->setVisible(on);
        else
            chart->setTitle(on ? Ed_Titel->text() : QString());
        layoutAreas();
    });

    auto* legend = new QWidget;
    auto* ll = new QVBoxLayout(legend);
    Cb_Legende = new QCheckBox(QStringLiteral("Legende einschalten"), legend);
    ll->addWidget(Cb_Legende);
    CB_LegendenStil = new QComboBox(legend);
    CB_LegendenStil->setObjectName(QStringLiteral("CB_LegendenStil"));
    CB_LegendenStil->addItems(legendStyleNames());
    CB_LegendenText = new QComboBox(legend);
    CB_LegendenText->setObjectName(QStringLiteral("CB_LegendenText"));
    CB_LegendenText->addItems(legendTextStyleNames());
    // Both boxes are set before their signals are connected. Otherwise setting the first would
    // store the second at index 0: with stored styles 2 and 3, the chart would be left with 2 and
    // 0 before the 3 is read.
    CB_LegendenStil->setCurrentIndex(chart->property("kh_legendStyle").toInt());
    CB_LegendenText->setCurrentIndex(chart->property("kh_legendText").toInt());
    ll->addWidget(new QLabel(QStringLiteral("Legendenstil"), legend));
    ll->addWidget(CB_LegendenStil);
    ll->addWidget(new QLabel(QStringLiteral("Textstil"), legend));
    ll->addWidget(CB_LegendenText);
    ll->addWidget(radioGroup(QStringLiteral("Legendenposition"), {"links", "rechts", "oben", "unten"}, 1, RG_LegendenPosition, legend));
    SB_LEG_Farbe = new QPushButton(QStringLiteral("Hintergrundfarbe"), legend);
    SB_LEG_Farbe->setObjectName(QStringLiteral("SB_LEG_Farbe"));
    SB_LEG_FONT = new QPushButton(QStringLiteral("Schriftart"), legend);
    SB_LEG_FONT->setObjectName(QStringLiteral("SB_LEG_FONT"));
    ll->addWidget(SB_LEG_Farbe);
    ll->addWidget(SB_LEG_FONT);
    const auto legendTexts = [this, chart] {
        setLegendTexts(*chart, CB_LegendenStil->currentIndex(), CB_LegendenText->currentIndex());
    };
    connect(CB_LegendenStil, &QComboBox::currentIndexChanged, this, legendTexts);
    connect(CB_LegendenText, &QComboBox::currentIndexChanged, this, legendTexts);
    connect(SB_LEG_Farbe, &QPushButton::clicked, this, [this] { SB_LEG_FarbeClick(); });
    connect(SB_LEG_FONT, &QPushButton::clicked, this, [this] { SB_LEG_FONTClick(); });
    tabs->addTab(legend, QStringLiteral("Legende"));
    connect(Cb_Legende, &QCheckBox::toggled, this, [chart](bool on) { chart->legend()->setVisible(on); });
    connect(RG_LegendenPosition, &QButtonGroup::idClicked, this, [chart](int id) {
        // The order has to match the captions of the position radio group, whose ids index this
        // array.
        static const Qt::Alignment a[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
        chart->legend()->setAlignment(a[id]);
    });

    auto* walls = new QWidget;
    auto* wl = new QVBoxLayout(walls);
    CB_WANDOK = new QCheckBox(QStringLiteral("Wände sichtbar"), walls);
    CB_WANDOK->setObjectName(QStringLiteral("CB_WANDOK"));
    wl->addWidget(CB_WANDOK);
    // Adds one row for a wall, with a colour button and a reset box, and stores both widgets in
    // the members passed by reference.
    const auto wallRow = [walls, wl](const char* name, const QString& caption, QPushButton*& button,
                                     const char* resetName, QCheckBox*& reset) {
        auto* row = new QHBoxLayout;
        button = new QPushButton(caption, walls);
        button->setObjectName(QString::fromLatin1(name));
        reset = new QCheckBox(QStringLiteral("zurücksetzen"), walls);
        reset->setObjectName(QString::fromLatin1(resetName));
        row->addWidget(button);
        row->addWidget(reset);
        wl->addLayout(row);
    };
    wallRow("SB_Links", QStringLiteral("Farbe links"), SB_Links, "CB_LinksTrans", CB_LinksTrans);
    wallRow("SB_Unten", QStringLiteral("Farbe unten"), SB_Unten, "CB_untenTrans", CB_untenTrans);
    wallRow("SB_Back", QStringLiteral("Farbe hinten"), SB_Back, "CB_backTrans", CB_backTrans);
    SE_Zoom = new QSpinBox(walls);
    SE_Zoom->setObjectName(QStringLiteral("SE_Zoom"));
    // The zoom is a percentage; the lower bound of 1 keeps zero and negative values out.
    SE_Zoom->setRange(1, 1000);
    SE_Zoom->setValue(100);
    wl->addWidget(new QLabel(QStringLiteral("Zoom"), walls));
    wl->addWidget(SE_Zoom);
    tabs->addTab(walls, QStringLiteral("3D/Wände"));
    connect(CB_WANDOK, &QCheckBox::toggled, this, [chart](bool on) { setWallsVisible(*chart, on); });
    connect(SB_Links, &QPushButton::clicked, this, [this] { SB_LinksClick(); });
    connect(SB_Unten, &QPushButton::clicked, this, [this] { SB_UntenClick(); });
    connect(SB_Back, &QPushButton::clicked, this, [this] { SB_BackClick(); });
    // Checked: the wall's colour goes back to the default; unchecked it stays
    // so until a colour is chosen.
    for (auto [box, wall] : {std::pair{CB_LinksTrans, ChartWall::Left}, std::pair{CB_untenTrans, ChartWall::Bottom},
                             std::pair{CB_backTrans, ChartWall::Back}})
        connect(box, &QCheckBox::toggled, this, [chart, wall](bool on) {
            if (on)
                setWallColour(*chart, wall, defaultWallColour());
        });
    connect(SE_Zoom, &QSpinBox::valueChanged, this, [chart](int percent) { setChartZoom(*chart, percent); });

    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    SB_Hintergrund = new QPushButton(QStringLiteral("Hintergrundfarbe"), general);
    SB_Hintergrund->setObjectName(QStringLiteral("SB_Hintergrund"));
    gl->addWidget(SB_Hintergrund);
    connect(SB_Hintergrund, &QPushButton::clicked, this, [this] { SB_HintergrundClick(); });
    gl->addWidget(radioGroup(QStringLiteral("Format"), exportFormatNames(), 1, RG_Export, general));
    SB_Export = new QPushButton(QStringLiteral("Exportieren"), general);
    SB_Clipboard = new QPushButton(QStringLiteral("In Zwischenablage"), general);
    SB_Print = new QPushButton(QStringLiteral("Drucken"), general);
    gl->addWidget(SB_Export);
    gl->addWidget(SB_Clipboard);
    gl->addWidget(SB_Print);
    gl->addWidget(radioGroup(QStringLiteral("Druckausrichtung"), {"Hochformat", "Querformat"}, 1, RG_Druckausrichtung, general));
    tabs->addTab(general, QStringLiteral("Allgemein"));
    connect(SB_Export, &QPushButton::clicked, this, [this] { SB_ExportClick(); });
    connect(SB_Clipboard, &QPushButton::clicked, this, [this] { SB_ClipboardClick(); });
    connect(SB_Print, &QPushButton::clicked, this, [this] {
        if (m_hooks.printPreview)
            m_hooks.printPreview(m_view, RG_Druckausrichtung->checkedId() == 1);
    });

    SB_Beenden = new QPushButton(QStringLiteral("Schließen"), this);
    connect(SB_Beenden, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(SB_Beenden);
    // Runs last, because it reads and sets controls from several tabs, which must all exist by
    // now.
    LoadChartSettings();
    loadTitle();
}

// Copies the state of the chart into the controls, so the dialog opens with what is on screen.
void TFrm_Chart::LoadChartSettings()
{
    QChart* chart = m_view.chart();
    const int type = RG_ChartArt->checkedId();
    stilBox->setVisible(type == 1 || type == 5);
    Cb_Legende->setChecked(chart->legend()->isVisible());
    // Blocking is essential here: setFlags() on an item already in the list emits itemChanged
    // while its check state still counts as unchecked. The handler would hide the series, and the
    // isVisible() read that follows would then record it as hidden.
    CLB_Series->blockSignals(true);
    CLB_Series->clear();
    for (QAbstractSeries* s : chart->series()) {
        auto* item = new QListWidgetItem(s->name(), CLB_Series);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(s->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    CLB_Series->blockSignals(false);
    werteBox->setVisible(m_valueType != NoValueType);
    // The blockers last until the end of the function and keep the loaded values from being
    // applied to the chart again.
    const QSignalBlocker walls(CB_WANDOK), zoom(SE_Zoom);
    CB_WANDOK->setChecked(wallsVisible(*chart));
    SE_Zoom->setValue(chartZoom(*chart));
}

int TFrm_Chart::chartType() const { return RG_ChartArt->checkedId(); }

// A chart without a value type gets its marker back unchanged, since the radio group is hidden in
// that case and its selection means nothing.
int TFrm_Chart::valueType() const
{
    return m_valueType == NoValueType ? m_valueType : RG_Werte->checkedId();
}

// A missing hook and a cancelled file dialog both end in an empty path, and nothing is written.
void TFrm_Chart::SB_ExportClick()
{
    const int format = RG_Export->checkedId();
    const QString suffix = exportSuffix(format);
    const QString path = m_hooks.saveFileName ? m_hooks.saveFileName(QStringLiteral("*.") + suffix) : QString();
    if (!path.isEmpty())
        exportChart(m_view, format, path);
}

// True implies that m_foot is not null, so callers may use it without another check. With no foot
// item the title is edited instead.
bool TFrm_Chart::footChosen() const { return CB_Titelart->currentIndex() == 1 && m_foot; }

void TFrm_Chart::layoutAreas() { layoutChartAreas(*m_view.chart(), m_foot); }

void TFrm_Chart::SB_TitelSchriftartClick()
{
    QChart* chart = m_view.chart();
    const bool foot = footChosen();
    // An empty result stands for a missing hook as well as a cancelled dialog, and leaves the font
    // as it is. The other font and colour handlers follow the same pattern.
    const std::optional<QFont> font =
        m_hooks.chooseFont ? m_hooks.chooseFont(foot ? m_foot->font() : chart->titleFont()) : std::nullopt;
    if (!font)
        return;
    if (foot)
        m_foot->setFont(*font);
    else
        chart->setTitleFont(*font);
    // A new font changes the size of the text, so the areas have to be placed again.
    layoutAreas();
}

void TFrm_Chart::SB_TitelBackClick()
{
    QChart* chart = m_view.chart();
    const ChartArea area = footChosen() ? ChartArea::Foot : ChartArea::Title;
    // An area without a background of its own offers white as the starting colour.
    const std::optional<QColor> colour =
        m_hooks.chooseColour ? m_hooks.chooseColour(areaBackground(*chart, area).value_or(QColor(Qt::white))) : std::nullopt;
    if (!colour)
        return;
    setAreaBackground(*chart, area, *colour);
    layoutAreas();
}

void TFrm_Chart::SB_LEG_FarbeClick()
{
    QLegend* legend = m_view.chart()->legend();
    const std::optional<QColor> colour = m_hooks.chooseColour ? m_hooks.chooseColour(legend->brush().color()) : std::nullopt;
    if (!colour)
        return;
    // A legend draws no background by default, so the brush alone would not be visible.
    legend->setBackgroundVisible(true);
    legend->setBrush(*colour);
}

void TFrm_Chart::SB_LEG_FONTClick()
{
    QLegend* legend = m_view.chart()->legend();
    if (const std::optional<QFont> font = m_hooks.chooseFont ? m_hooks.chooseFont(legend->font()) : std::nullopt)
        legend->setFont(*font);
}

void TFrm_Chart::SB_HintergrundClick()
{
    QChart* chart = m_view.chart();
    const std::optional<QColor> colour =
        m_hooks.chooseColour ? m_hooks.chooseColour(chart->backgroundBrush().color()) : std::nullopt;
    if (colour)
        chart->setBackgroundBrush(*colour);
}

// Cancelling leaves both the colour and the reset box untouched. After a choice the box is
// unticked with its signals blocked, so its toggled handler does not run.
void TFrm_Chart::chooseWallColour(int wall, QCheckBox* reset)
{
    QChart* chart = m_view.chart();
    const ChartWall w = ChartWall(wall);
    const std::optional<QColor> colour = m_hooks.chooseColour ? m_hooks.chooseColour(wallColour(*chart, w)) : std::nullopt;
    if (!colour)
        return;
    setWallColour(*chart, w, *colour);
    const QSignalBlocker block(reset);
    reset->setChecked(false);   // the colour is no longer the default
}

void TFrm_Chart::SB_LinksClick() { chooseWallColour(int(ChartWall::Left), CB_LinksTrans); }
void TFrm_Chart::SB_UntenClick() { chooseWallColour(int(ChartWall::Bottom), CB_untenTrans); }
void TFrm_Chart::SB_BackClick() { chooseWallColour(int(ChartWall::Back), CB_backTrans); }

void TFrm_Chart::SB_ClipboardClick() { QApplication::clipboard()->setImage(m_view.grab().toImage()); }

// Opens the settings dialog at the given position and returns the two types through the
// references. If drive is set it operates the dialog in place of exec(), so nothing blocks for
// user input.
void ShowChartDef(QChartView& view, QGraphicsSimpleTextItem* foot, int top, int left, int& valueType, int& chartType,
                  const GrafikHooks& hooks, const std::function<void(TFrm_Chart&)>& drive)
{
    TFrm_Chart dialog(view, foot, chartType, valueType, hooks);
    dialog.move(left, top);
    if (drive)
        drive(dialog);
    else
        dialog.exec();
    // Read however the dialog was closed, since its result code is not looked at. If it opens with
    // chart type 1 and the user clicks the button with id 3, chartType is 3 for the caller even
    // when the window is closed by its frame.
    chartType = dialog.chartType();
    valueType = dialog.valueType();
}

} // namespace kh::statistikpaket
