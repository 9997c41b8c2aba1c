#pragma once
// The report preview "Reportansicht": the pages of a report on screen with
// page navigation, zoom, printing and cancelling of the page generation.
// ZeigeReportAufBildschirm is the screen output of every print dialog.

#include "core/report/Report.h"
#include "core/report/ReportDocument.h"
#include "core/ui/TFrm_Standard.h"

#include <QSizeF>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace kh {

enum class PreviewZoom { WholePage, PageWidth, Percent };

// The zoom in percent the preview shows: a whole page or the page width
// fitted into the viewport (pixels, at the screen's dpi), or the given percent.
int previewZoomPercent(PreviewZoom mode, int percent, QSizeF viewportPx, QSizeF pageMm, double dpi);
// The percent typed into the zoom field ("150 %", "75"); 100 when it holds no number.
int typedZoomPercent(const QString& text);

// The page viewer: paints one page of a generated report.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);
    void setDocument(const report::ReportDocument* doc);
    void setPage(int index);
    void setZoom(int percent);
    int page() const { return m_page; }
    int zoom() const { return m_zoom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const report::ReportDocument* m_doc = nullptr;
    int m_page = 0;
    int m_zoom = 100;
};

class TFrm_Viewer : public TFrm_Standard
{
    Q_OBJECT
public:
    explicit TFrm_Viewer(report::Report& report, QWidget* parent = nullptr);

    QScrollArea* scroll = nullptr;
    ReportPageView* ppViewer1 = nullptr;
    QWidget* pnlPreviewBar = nullptr;
    QToolButton* spbPreviewPrint = nullptr;
    QToolButton* spbPreviewWhole = nullptr;
    QToolButton* spbPreviewFirst = nullptr;
    QToolButton* spbPreviewPrior = nullptr;
    QToolButton* spbPreviewNext = nullptr;
    QToolButton* spbPreviewLast = nullptr;
    QToolButton* spbPreviewWidth = nullptr;
    QToolButton* spbPreview100Percent = nullptr;
    QLineEdit* mskPreviewPercentage = nullptr;
    QLineEdit* mskPreviewPage = nullptr;
    QToolButton* spbPreviewCancel = nullptr;
    QToolButton* spbClose = nullptr;
    QLabel* pnlStatusBar = nullptr;

    // Generates the pages into the viewer (done once on activation).
    void generate();
    bool isBusy() const { return m_busy; }
    const report::ReportDocument& document() const { return m_doc; }
    int pageCount() const { return int(m_doc.pages.size()); }

    void FormActivate() override;

    void spbPreviewPrintClick();
    void setZoomMode(PreviewZoom mode);
    void mskPreviewPercentageEnter();
    void mskPreviewPageEnter();
    void gotoPage(int index);
    void spbPreviewCancelClick();

private:
    void setBusy(bool busy);
    void showStatus(const QString& text);
    void refreshFields();
    void applyZoom();

    report::Report& m_report;
    report::ReportDocument m_doc;
    PreviewZoom m_mode = PreviewZoom::Percent;
    int m_percent = 100;
    bool m_busy = false;
    bool m_cancel = false;
    bool m_generated = false;
};

// Shows the report in the preview, modally.
void ZeigeReportAufBildschirm(report::Report& report);
// Makes the preview the screen device of every report (program start).
void installReportPreview();

} // namespace kh
