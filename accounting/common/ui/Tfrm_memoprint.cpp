/*
 * Previews text lines as pages with adjustable margins and prints them. btn1Click lays the lines
 * out into m_doc, and both the preview and the printer draw from that one document, so paper and
 * screen share the same layout. A change of margin runs the layout again. ZeigeTextDruck is the
 * way in for callers that just want to show some lines.
 */
#include "accounting/common/ui/Tfrm_memoprint.h"

#include "documentflow/PrinterAccess.h"

#include "core/report/ReportDevices.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kh::fibu {

Tfrm_memoprint::Tfrm_memoprint(QStringList lines, QWidget* parent) : QDialog(parent), m_lines(std::move(lines))
{
    setObjectName(QStringLiteral("frm_memoprint"));
    setWindowTitle(QStringLiteral("Drucken"));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    top->addLayout(bar);
    // The pointer is taken by reference so that the helper can fill the member itself. Buttons
    // appear in the bar in the order of the calls.
    auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
    };
    button(SB_4, "SB_4", QStringLiteral("|<"));
    button(SB_2, "SB_2", QStringLiteral("<"));
    button(SB_1, "SB_1", QStringLiteral(">"));
    button(SB_3, "SB_3", QStringLiteral(">|"));
    button(btn1, "btn1", QStringLiteral("Aktualisieren"));
    button(btn2, "btn2", QStringLiteral("Drucken"));
    // A default TextMargins supplies the starting values of the four margins.
    const TextMargins design;
    auto spin = [&](QSpinBox*& s, const char* name, const QString& label, int value) {
        bar->addWidget(new QLabel(label, this));
        s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // Millimetres; nothing below the paper's edge and no more than a sixth of A4's width.
        s->setRange(0, 50);
        s->setValue(value);
        bar->addWidget(s);
        // Connected after setValue, so the starting value triggers no layout. btn1Click reads all
        // four spin boxes and the preview, which do not all exist yet at this point.
        connect(s, &QSpinBox::valueChanged, this, [this] { btn1Click(); });
    };
    spin(SE_1, "SE_1", QStringLiteral("links"), design.links);
    spin(SE_2, "SE_2", QStringLiteral("rechts"), design.rechts);
    spin(SE_3, "SE_3", QStringLiteral("oben"), design.oben);
    spin(SE_4, "SE_4", QStringLiteral("unten"), design.unten);
    Preview = new QPrintPreviewWidget(this);
    Preview->setZoomFactor(1.1);
    top->addWidget(Preview, 1);
    // The preview asks for its content through this signal, and the handler paints whatever m_doc
    // holds at that moment.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { kh::report::paintDocument(m_doc, *printer); });
    // Pages count from 1, so the first page is 1 and the last is pageCount().
    connect(SB_1, &QPushButton::clicked, this, [this] { Preview->setCurrentPage(Preview->currentPage() + 1); });
    connect(SB_2, &QPushButton::clicked, this, [this] { Preview->setCurrentPage(Preview->currentPage() - 1); });
    connect(SB_3, &QPushButton::clicked, this, [this] { Preview->setCurrentPage(Preview->pageCount()); });
    connect(SB_4, &QPushButton::clicked, this, [this] { Preview->setCurrentPage(1); });
    connect(btn1, &QPushButton::clicked, this, &Tfrm_memoprint::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &Tfrm_memoprint::btn2Click);
    resize(900, 700);
    // The first layout waits until all controls exist.
    btn1Click();
}

// The document must be replaced before updatePreview, which requests painting; in the other order
// the old pages would be drawn. The margins are passed as left, right, top, bottom.
void Tfrm_memoprint::btn1Click()
{
    m_doc = textPages(m_lines, {SE_1->value(), SE_2->value(), SE_3->value(), SE_4->value()});
    Preview->updatePreview();
}

// Prints the pages of the last layout with a default print job. Errors are reported through
// runTagged with an empty tag.
void Tfrm_memoprint::btn2Click()
{
    kh::runTagged(QString(), [&] { kh::printerAccess().print(m_doc, kh::DruckJob{}); });
}

// exec blocks until the dialog is closed, so the window can live on the stack. The dialog holds
// its own copy of the lines.
void ZeigeTextDruck(const QStringList& lines, QWidget* parent)
{
    Tfrm_memoprint w(lines, parent);
    w.exec();
}

} // namespace kh::fibu
