#pragma once
// The chart view "Grafik" of the statistics: the loaded view of a tab as one
// or three series, the settings dialog "Grafkeigenschaften", printing, and
// the source rows on the page "Daten". Drawn with Qt Charts, flat.

#include "office/khstatistik/rules/StatistikGrafik.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsSimpleTextItem;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QChart;
class QChartView;
class QAbstractSeries;

namespace kh::db { class DataSet; }

namespace kh::statistikpaket {

// What talks to the outside; tests replace it.
struct GrafikHooks
{
    std::function<void(kh::db::DataSet& data, const QString& mask, const QString& title)> drucken;
    std::function<void(QChartView& view, bool landscape)> printPreview;
    std::function<QString(const QString& filter)> saveFileName;   // empty: cancelled
    // The standard colour and font dialogs, starting from the present one;
    // nullopt when cancelled.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
    std::function<std::optional<QFont>(const QFont& initial)> chooseFont;
};

class TFrm_Grafik : public QDialog
{
    Q_OBJECT
public:
    TFrm_Grafik(int kind, kh::db::DataSet* data, GrafikHooks hooks, QWidget* parent = nullptr);

    void FormActivate();
    void InitChart();
    void BuildSeries();
    void SB_ChartDefClick();
    void SB_DruckenClick();
    void SB_QuellenClick();

    int chartType = 1;
    int valueType = NoValueType;
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }
    QGraphicsSimpleTextItem* foot() const { return m_foot; }
    QTabWidget* pages = nullptr;
    // The settings dialog as shown (tests drive it); runs modally otherwise.
    std::function<void(class TFrm_Chart&)> chartDialogHook;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFoot();
    int m_kind;
    kh::db::DataSet* m_data;
    GrafikHooks m_hooks;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QGraphicsSimpleTextItem* m_foot = nullptr;
    bool m_activated = false;
};

void ShowGrafik(int kind, kh::db::DataSet* data, const GrafikHooks& hooks, QWidget* parent = nullptr);

// The legend entries' texts in a legend style and text style (kept on the
// chart, so rebuilt series get them too).
void setLegendTexts(QChart& chart, int style, int textStyle);
void applyLegendTexts(QChart& chart);

// Writes the chart as BMP (0), PNG (1) or PDF (2) through a save file: the
// file appears whole or not at all. False when it could not be written.
bool exportChart(QChartView& view, int format, const QString& path);

class TFrm_Chart : public QDialog
{
    Q_OBJECT
public:
    TFrm_Chart(QChartView& view, QGraphicsSimpleTextItem* foot, int chartType, int valueType, GrafikHooks hooks,
               QWidget* parent = nullptr);
    void LoadChartSettings();
    int chartType() const;
    int valueType() const;   // unchanged when it was 99

    QTabWidget* tabs = nullptr;
    QButtonGroup *RG_ChartArt = nullptr, *RG_Stil = nullptr, *RG_Werte = nullptr, *RG_Export = nullptr,
                 *RG_LegendenPosition = nullptr, *RG_Druckausrichtung = nullptr, *RG_TitelAusrichtung = nullptr;
    QWidget *stilBox = nullptr, *werteBox = nullptr;
    QListWidget* CLB_Series = nullptr;
    QComboBox *CB_Marks = nullptr, *CB_Titelart = nullptr, *CB_Achse = nullptr, *CB_Unten = nullptr,
              *CB_LegendenStil = nullptr, *CB_LegendenText = nullptr;
    QDoubleSpinBox* SE_MAxPOs = nullptr;
    QLineEdit* Ed_Titel = nullptr;
    QCheckBox *Cb_TitelOK = nullptr, *Cb_Legende = nullptr, *CB_Einzeldatensatz = nullptr;
    // "3D/Wände": walls visible, the walls' colours and their resets, the zoom.
    QCheckBox *CB_WANDOK = nullptr, *CB_LinksTrans = nullptr, *CB_untenTrans = nullptr, *CB_backTrans = nullptr;
    QPushButton *SB_Links = nullptr, *SB_Unten = nullptr, *SB_Back = nullptr;
    QSpinBox* SE_Zoom = nullptr;
    QPushButton *SB_OnOff = nullptr, *SB_Alle = nullptr, *SB_Export = nullptr, *SB_Clipboard = nullptr,
                *SB_Print = nullptr, *SB_Beenden = nullptr, *SB_TitelSchriftart = nullptr, *SB_TitelBack = nullptr,
                *SB_LEG_Farbe = nullptr, *SB_LEG_FONT = nullptr, *SB_Hintergrund = nullptr;

    void SB_ExportClick();
    void SB_ClipboardClick();
    void SB_TitelSchriftartClick();
    void SB_TitelBackClick();
    void SB_LEG_FarbeClick();
    void SB_LEG_FONTClick();
    void SB_HintergrundClick();
    void SB_LinksClick();
    void SB_UntenClick();
    void SB_BackClick();

private:
    void chooseWallColour(int wall, QCheckBox* reset);
    bool footChosen() const;
    void layoutAreas();
    QChartView& m_view;
    QGraphicsSimpleTextItem* m_foot;
    int m_valueType;
    GrafikHooks m_hooks;
};

// Shows the dialog; chart type and value type in and out.
void ShowChartDef(QChartView& view, QGraphicsSimpleTextItem* foot, int top, int left, int& valueType, int& chartType,
                  const GrafikHooks& hooks, const std::function<void(TFrm_Chart&)>& drive = {});

} // namespace kh::statistikpaket
