/*
 * Shows a report on screen one page at a time, with paging, zoom and printing. The first
 * activation generates the pages into m_doc; the page widget then keeps a pointer to that member
 * and paints from it. Generation pumps events after each page, so a click on the cancel button can
 * set a flag that the page callback reads. Zoom requests end in applyZoom, which turns mode,
 * percent and viewport into one percentage, and page requests in gotoPage, which clamps the index.
 * Both then rewrite the input fields with what is really shown.
 */
#include "core/ui/TFrm_Viewer.h"

#include "core/report/ReportPainter.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kh {

namespace {

// Counted twice in each direction, once per side, by the fitting, the widget size and the paper
// position; the three must use the same value or a fitted page would no longer match the viewport.
constexpr int PageGap = 10;  // pixels of grey around the page

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

int previewZoomPercent(PreviewZoom mode, int percent, QSizeF viewportPx, QSizeF pageMm, double dpi)
{
    // An empty page size or a dpi of zero would lead to a division by zero below, so these cases
    // fall back to the given percent, as Percent mode does.
    if (mode == PreviewZoom::Percent || pageMm.isEmpty() || dpi <= 0)
        return std::clamp(percent, 1, 999);
    const double pageWidthPx = pageMm.width() / 25.4 * dpi;
    const double pageHeightPx = pageMm.height() / 25.4 * dpi;
    // For a 210 x 297 mm page at 96 dpi the paper is about 794 x 1123 pixels. A viewport of 820 x
    // 620 leaves 800 x 600 after the gaps, so the factors are about 1.008 and 0.534: PageWidth
    // gives 100 %, WholePage takes the smaller one and gives 53 %.
    const double byWidth = (viewportPx.width() - 2 * PageGap) / pageWidthPx;
    const double byHeight = (viewportPx.height() - 2 * PageGap) / pageHeightPx;
    const double factor = mode == PreviewZoom::PageWidth ? byWidth : std::min(byWidth, byHeight);
    // Rounding down keeps the fitted page from growing past the viewport. The lower bound of 1
    // also catches a viewport smaller than the gaps, where the factor turns negative.
    return std::clamp(int(std::floor(factor * 100)), 1, 999);
}

int typedZoomPercent(const QString& text)
{
    // "150 %" loses its sign, is trimmed to "150" and gives 150. An empty field, "0" or other text
    // that is no positive number gives 100, and a value above 999 is cut to 999.
    QString digits = text;
    digits.remove(QLatin1Char('%'));
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    return ok && value > 0 ? std::min(value, 999) : 100;
}

// ---- ReportPageView ---------------------------------------------------------

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ppViewer1"));
    // Without this flag the palette's Window colour set below would not be painted behind the
    // page.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
}

// Keeps the pointer and copies nothing, so the document must outlive the widget or be replaced
// here first. The view goes back to the first page, because the old index may not exist in the new
// document.
void ReportPageView::setDocument(const report::ReportDocument* doc)
{
    m_doc = doc;
    m_page = 0;
    updateGeometry();
    adjustSize();
    update();
}

// The index is stored unchecked: gotoPage clamps it beforehand, and paintEvent draws nothing for
// an index outside the document.
void ReportPageView::setPage(int index)
{
    m_page = index;
    update();
}

void ReportPageView::setZoom(int percent)
{
    m_zoom = percent;
    updateGeometry();
    // The scroll area does not resize its widget by itself, so the widget has to take its new
    // sizeHint here; otherwise the scroll bars would keep the range of the old zoom.
    adjustSize();
    update();
}

QSize ReportPageView::sizeHint() const
{
    if (!m_doc)
        return QSize(200, 200);
    // Pixels per millimetre at the current zoom. At 96 dpi and 100 % this is about 3.78, so a 210
    // mm wide page needs 793 pixels plus 20 for the gaps. paintEvent uses the same formula, and
    // the two must stay equal for the paper to fit the widget.
    const double scale = logicalDpiX() / 25.4 * m_zoom / 100.0;
    return QSize(int(m_doc->page.width * scale) + 2 * PageGap, int(m_doc->page.height * scale) + 2 * PageGap);
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    if (!m_doc || m_page < 0 || m_page >= m_doc->pages.size())
        return;
    QPainter painter(this);
    const double scale = logicalDpiX() / 25.4 * m_zoom / 100.0;
    const QRectF paper(PageGap, PageGap, m_doc->page.width * scale, m_doc->page.height * scale);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper);
    // Moves the origin to the paper's corner, so that paintPage need not know about the gap; the
    // zoom goes along as a factor, 1.0 for 100 %.
    painter.translate(paper.topLeft());
    report::paintPage(painter, m_doc->pages[m_page], m_zoom / 100.0);
}

// ---- TFrm_Viewer --------------------------------------------------------------

TFrm_Viewer::TFrm_Viewer(report::Report& report, QWidget* parent) : TFrm_Standard(parent), m_report(report)
{
    setObjectName(QStringLiteral("TFrm_Viewer"));
    setWindowTitle(QStringLiteral("Reportansicht"));
    DesignWidth = 640;
    DesignHeight = 480;

    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlPreviewBar = new QWidget(Client);
    pnlPreviewBar->setObjectName(QStringLiteral("pnlPreviewBar"));
    auto* bar = new QHBoxLayout(pnlPreviewBar);
    bar->setContentsMargins(4, 2, 4, 2);
    spbPreviewPrint = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewPrint"), QStringLiteral("Drucken"), QStringLiteral("Print Report"));
    spbPreviewWhole = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewWhole"), QStringLiteral("Ganze Seite"), QStringLiteral("Whole Page"));
    spbPreviewWidth = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewWidth"), QStringLiteral("Seitenbreite"), QStringLiteral("Page Width"));
    spbPreview100Percent = toolButton(pnlPreviewBar, QStringLiteral("spbPreview100Percent"), QStringLiteral("100 %"), QStringLiteral("100 %"));
    // The three buttons form no exclusive group; setZoomMode and mskPreviewPercentageEnter set
    // their checked states by hand.
    for (QToolButton* b : {spbPreviewWhole, spbPreviewWidth, spbPreview100Percent})
        b->setCheckable(true);
    mskPreviewPercentage = new QLineEdit(pnlPreviewBar);
    mskPreviewPercentage->setObjectName(QStringLiteral("mskPreviewPercentage"));
    // Up to three digits, optionally followed by " %": letters cannot be typed.
    mskPreviewPercentage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}( ?%?)")), mskPreviewPercentage));
    mskPreviewPercentage->setMaximumWidth(60);
    spbPreviewFirst = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewFirst"), QStringLiteral("|<"), QStringLiteral("First Page"));
    spbPreviewPrior = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewPrior"), QStringLiteral("<"), QStringLiteral("Prior Page"));
    mskPreviewPage = new QLineEdit(pnlPreviewBar);
    mskPreviewPage->setObjectName(QStringLiteral("mskPreviewPage"));
    mskPreviewPage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), mskPreviewPage));
    mskPreviewPage->setMaximumWidth(60);
    spbPreviewNext = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewNext"), QStringLiteral(">"), QStringLiteral("Next Page"));
    spbPreviewLast = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewLast"), QStringLiteral(">|"), QStringLiteral("Last Page"));
    spbPreviewCancel = toolButton(pnlPreviewBar, QStringLiteral("spbPreviewCancel"), QStringLiteral("Abbruch"), QString());
    spbClose = toolButton(pnlPreviewBar, QStringLiteral("spbClose"), QStringLiteral("Schließen"), QString());
    for (QWidget* w : std::initializer_list<QWidget*>{spbPreviewPrint, spbPreviewWhole, spbPreviewWidth, spbPreview100Percent,
                                                       mskPreviewPercentage, spbPreviewFirst, spbPreviewPrior, mskPreviewPage,
                                                       spbPreviewNext, spbPreviewLast, spbPreviewCancel})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(spbClose);
    layout->addWidget(pnlPreviewBar);

    scroll = new QScrollArea(Client);
    ppViewer1 = new ReportPageView;
    // The scroll area takes ownership of the viewer, which is why it was created without a parent.
    scroll->setWidget(ppViewer1);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll, 1);
    pnlStatusBar = new QLabel(Client);
    pnlStatusBar->setObjectName(QStringLiteral("pnlStatusBar"));
    layout->addWidget(pnlStatusBar);
    spbPreviewCancel->setEnabled(false);

    connect(spbPreviewPrint, &QToolButton::clicked, this, [this] { spbPreviewPrintClick(); });
    connect(spbPreviewWhole, &QToolButton::clicked, this, [this] { setZoomMode(PreviewZoom::WholePage); });
    connect(spbPreviewWidth, &QToolButton::clicked, this, [this] { setZoomMode(PreviewZoom::PageWidth); });
    connect(spbPreview100Percent, &QToolButton::clicked, this, [this] {
        m_percent = 100;
        setZoomMode(PreviewZoom::Percent);
        // setZoomMode unchecks this button, since Percent mode also covers typed values, so it is
        // checked again after the call.
        spbPreview100Percent->setChecked(true);
    });
    connect(mskPreviewPercentage, &QLineEdit::returnPressed, this, [this] { mskPreviewPercentageEnter(); });
    connect(mskPreviewPage, &QLineEdit::returnPressed, this, [this] { mskPreviewPageEnter(); });
    connect(spbPreviewFirst, &QToolButton::clicked, this, [this] { gotoPage(0); });
    connect(spbPreviewPrior, &QToolButton::clicked, this, [this] { gotoPage(ppViewer1->page() - 1); });
    connect(spbPreviewNext, &QToolButton::clicked, this, [this] { gotoPage(ppViewer1->page() + 1); });
    connect(spbPreviewLast, &QToolButton::clicked, this, [this] { gotoPage(pageCount() - 1); });
    connect(spbPreviewCancel, &QToolButton::clicked, this, [this] { spbPreviewCancelClick(); });
    connect(spbClose, &QToolButton::clicked, this, [this] { reject(); });
}

void TFrm_Viewer::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_generated)
        return;
    // Set before the generation starts, because that pumps events and another activation may
    // arrive meanwhile. It stays set after a failure too, so the pages are not generated again at
    // the next activation.
    m_generated = true;
    m_percent = 100;
    m_mode = PreviewZoom::Percent;
    runTagged(QStringLiteral("VIEW-(1) "), [this] { generate(); });
}

void TFrm_Viewer::generate()
{
    m_report.DeviceType = report::DeviceScreen;
    m_cancel = false;
    setBusy(true);
    try {
        // The callback runs with the number of pages made so far. Without processEvents neither
        // the status text would be repainted nor a click on the cancel button be delivered;
        // returning false asks the generator to stop.
        m_doc = m_report.Generate([this](int pages) {
            showStatus(QStringLiteral("Seite %1 erzeugt").arg(pages));
            QCoreApplication::processEvents();
            return !m_cancel;
        });
    } catch (...) {
        // Ends the busy state before the exception travels on, or the input fields would stay
        // disabled and the wait cursor would remain.
        setBusy(false);
        throw;
    }
    setBusy(false);
    // Comes after the assignment to m_doc, as setDocument measures the page at once. A cancelled
    // run shows the pages made until then.
    ppViewer1->setDocument(&m_doc);
    applyZoom();
    refreshFields();
    showStatus(m_doc.cancelled ? QStringLiteral("Abgebrochen nach %1 Seiten").arg(pageCount())
                               : QStringLiteral("%1 Seiten").arg(pageCount()));
}

void TFrm_Viewer::setBusy(bool busy)
{
    m_busy = busy;
    mskPreviewPercentage->setEnabled(!busy);
    mskPreviewPage->setEnabled(!busy);
    spbPreviewCancel->setEnabled(busy);
    const QCursor cursor = busy ? QCursor(Qt::WaitCursor) : QCursor(Qt::ArrowCursor);
    for (QWidget* w : std::initializer_list<QWidget*>{pnlPreviewBar, ppViewer1, pnlStatusBar})
        w->setCursor(cursor);
    // A child without a cursor of its own takes that of the bar; the cancel button gets an arrow
    // because it is meant to be clicked during the wait.
    spbPreviewCancel->setCursor(Qt::ArrowCursor);
    // Put the cursor where it is, so the new shape shows at once.
    QCursor::setPos(QCursor::pos());
}

void TFrm_Viewer::showStatus(const QString& text)
{
    pnlStatusBar->setText(text);
}

void TFrm_Viewer::applyZoom()
{
    const QSizeF viewport = scroll->viewport()->size();
    const int percent = previewZoomPercent(m_mode, m_percent, viewport, QSizeF(m_doc.page.width, m_doc.page.height),
                                           ppViewer1->logicalDpiX());
    ppViewer1->setZoom(percent);
    refreshFields();
}

void TFrm_Viewer::refreshFields()
{
    mskPreviewPercentage->setText(QStringLiteral("%1 %").arg(ppViewer1->zoom()));
    // Page indices count from 0, the field from 1; without pages it stays empty.
    mskPreviewPage->setText(pageCount() ? QString::number(ppViewer1->page() + 1) : QString());
}

void TFrm_Viewer::setZoomMode(PreviewZoom mode)
{
    m_mode = mode;
    spbPreviewWhole->setChecked(mode == PreviewZoom::WholePage);
    spbPreviewWidth->setChecked(mode == PreviewZoom::PageWidth);
    spbPreview100Percent->setChecked(false);
    applyZoom();
    pnlPreviewBar->setFocus();
}

void TFrm_Viewer::mskPreviewPercentageEnter()
{
    m_percent = typedZoomPercent(mskPreviewPercentage->text());
    m_mode = PreviewZoom::Percent;
    for (QToolButton* b : {spbPreviewWhole, spbPreviewWidth, spbPreview100Percent})
        b->setChecked(false);
    applyZoom();
}

void TFrm_Viewer::mskPreviewPageEnter()
{
    // Empty text converts to 0 and so to index -1, which gotoPage turns into the first page. In a
    // report of three pages a typed 7 becomes index 6, is clamped to 2, and the field then reads
    // 3.
    gotoPage(mskPreviewPage->text().toInt() - 1);
}

void TFrm_Viewer::gotoPage(int index)
{
    // With no pages the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (pageCount() == 0)
        return;
    ppViewer1->setPage(std::clamp(index, 0, pageCount() - 1));
    refreshFields();
}

void TFrm_Viewer::spbPreviewCancelClick()
{
    // Only raises the flag; the generation ends when the page callback next returns it.
    if (m_busy)
        m_cancel = true;
}

void TFrm_Viewer::spbPreviewPrintClick()
{
    runTagged(QStringLiteral("VIEW-(2) "), [this] {
        QPrinter printer(QPrinter::HighResolution);
        // A report with a copy count of 0 or less still starts the dialog with one copy, and the
        // user can change the number there.
        printer.setCopyCount(std::max(1, m_report.Copies));
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Prints the pages already held for the preview; the report is not generated again.
        report::printReport(m_doc, printer);
    });
}

void ZeigeReportAufBildschirm(report::Report& report)
{
    // The viewer keeps a reference to the report, which must therefore live until exec returns.
    TFrm_Viewer viewer(report, applicationMainWindow());
    viewer.setWindowState(viewer.windowState() | Qt::WindowMaximized);
    viewer.exec();
}

void installReportPreview()
{
    // screenPreview returns a reference to the stored function, so this assignment replaces
    // whatever was set before.
    report::Report::screenPreview() = [](report::Report& r) { ZeigeReportAufBildschirm(r); };
}

} // namespace kh
