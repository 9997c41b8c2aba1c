/*
 * Shows the progress of a long run and carries the user's cancel request back to it. ShowAbbruch
 * opens the window and starts the run, which registers two callbacks with the database layer; they
 * reach the window through the global Frm_Abbruch, as the loops using AbbruchLauf do. Each
 * progress report also handles waiting input, so a click on the button can set the flag Abbruch
 * while the caller is still busy. The flag is then polled by the abort callback or by the loop.
 * Ending the run removes the callbacks, and the flag stays readable until the next run starts.
 */
#include "core/ui/TFrm_Abbruch.h"

#include "core/app/Prompts.h"
#include "core/db/Progress.h"
#include "core/ui/GlobalWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kh {

// Set by the first window constructed and reset by that window's destructor; it does not own the
// window.
TFrm_Abbruch* Frm_Abbruch = nullptr;

TFrm_Abbruch::TFrm_Abbruch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Abbruch"));
    setWindowTitle(QStringLiteral("Bearbeitung läuft..."));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // Shown without blocking the caller, yet the only window that takes input.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);

    Lb_Abbruch = new QLabel(this);
    Lb_Abbruch->setObjectName(QStringLiteral("Lb_Abbruch"));
    Lb_Abbruch->setAlignment(Qt::AlignCenter);
    Lb_Abbruch1 = new QLabel(this);
    Lb_Abbruch1->setObjectName(QStringLiteral("Lb_Abbruch1"));
    Lb_Abbruch1->setAlignment(Qt::AlignCenter);
    PB_Abbruch = new QProgressBar(this);
    PB_Abbruch->setObjectName(QStringLiteral("PB_Abbruch"));
    PB_Abbruch->setRange(0, 100);
    PB_Abbruch->setTextVisible(false);
    Animate = new QLabel(this);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    Lb_Progress = new QLabel(this);
    Lb_Progress->setObjectName(QStringLiteral("Lb_Progress"));
    SB_Abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    SB_Abbruch->setObjectName(QStringLiteral("SB_Abbruch"));
    SB_Abbruch->setCursor(Qt::PointingHandCursor);
    // Otherwise Enter in the dialog could press the button and cancel the run.
    SB_Abbruch->setAutoDefault(false);
    connect(SB_Abbruch, &QPushButton::clicked, this, [this] { SB_AbbruchClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Lb_Abbruch);
    layout->addWidget(Lb_Abbruch1);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(Animate);
    barRow->addWidget(PB_Abbruch, 1);
    layout->addLayout(barRow);
    layout->addWidget(Lb_Progress);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(SB_Abbruch);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    resize(382, 185);
    FixScreenSolution(this);
    CentreOnScreen(this);
    if (!Frm_Abbruch)
        Frm_Abbruch = this;
}

TFrm_Abbruch::~TFrm_Abbruch()
{
    // A further instance must not remove the callbacks, since they serve the registered window.
    if (Frm_Abbruch == this) {
        kh::db::Progress::clearCallbacks();
        Frm_Abbruch = nullptr;
    }
}

void TFrm_Abbruch::FormActivate()
{
    Abbruch = false;
    Animate->setEnabled(true);
    Lb_Abbruch1->clear();
    // The run starts at 0, so a first report of 0 counts as no change and the percentage label
    // stays blank until another value arrives.
    m_position = 0;
    PB_Abbruch->setRange(0, 100);
    PB_Abbruch->setValue(0);
    Lb_Abbruch->repaint();
    Lb_Progress->repaint();
    // The lambdas hold no window pointer; the free functions look up Frm_Abbruch at each call and
    // answer 0 when it is null.
    kh::db::Progress::setCallbacks([](int percent) { kh::MyCallbackFunction(percent); },
                                   [] { return kh::MySQLAbortFunc() != 0; });
}

int TFrm_Abbruch::MyCallbackFunction(int percent)
{
    // Values are clamped to -1..100: -7 becomes -1 (busy) and 130 becomes 100.
    if (percent < -1)
        percent = -1;
    if (percent > 100)
        percent = 100;
    if (percent != m_position) {
        m_position = percent;
        if (percent < 0) {
            // A range of 0 to 0 is Qt's busy display. The next real percentage has to restore 0 to
            // 100 before it sets the value.
            PB_Abbruch->setRange(0, 0);
        } else {
            PB_Abbruch->setRange(0, 100);
            PB_Abbruch->setValue(percent);
            Lb_Abbruch1->setText(QString::number(percent) + QLatin1Char('%'));
            Lb_Abbruch1->repaint();
        }
        // The bar repaints itself on a visible change, the rest follows below.
    }
    // The cancel button must be pressable while the statement runs; every
    // other window is blocked by this one's modality.
    if (isVisible())
        QCoreApplication::processEvents();
    return 0;
}

void TFrm_Abbruch::SB_AbbruchClick()
{
    // Set before the message opens, so a poll made while the message is up already sees the
    // request.
    Abbruch = true;
    showInformation(QStringLiteral("Abbruch"));
}

// Leaves Abbruch untouched, so the caller can still ask after the window is hidden whether the run
// was cancelled.
void TFrm_Abbruch::stopRun()
{
    kh::db::Progress::clearCallbacks();
    Animate->setEnabled(false);
}

void TFrm_Abbruch::Verbergen()
{
    stopRun();
    hide();
}

void TFrm_Abbruch::closeEvent(QCloseEvent* event)
{
    stopRun();
    hide();
    event->accept();
}

// Escape arrives here. QDialog's own reject would just hide the window; going through close() runs
// closeEvent, which also removes the callbacks.
void TFrm_Abbruch::reject()
{
    close();
}

void ShowAbbruch(const QString& caption, const QString& message, const QString& freeText)
{
    TFrm_Abbruch* window = Frm_Abbruch;
    if (!window)
        return;
    // Read before show(). An inner run must not call FormActivate, as that would wipe the outer
    // run's cancel request and percentage.
    const bool nested = window->isVisible();
    window->setWindowTitle(caption);
    window->Lb_Abbruch->setText(message);
    window->Lb_Progress->setText(freeText);
    if (!nested) {
        window->show();
        window->raise();
        window->activateWindow();
        window->FormActivate();
    }
    window->repaint();
}

void HideAbbruch()
{
    if (Frm_Abbruch)
        Frm_Abbruch->Verbergen();
    else
        kh::db::Progress::clearCallbacks();
}

int MyCallbackFunction(int percent, qint64)
{
    return Frm_Abbruch ? Frm_Abbruch->MyCallbackFunction(percent) : 0;
}

int MySQLAbortFunc()
{
    return Frm_Abbruch ? Frm_Abbruch->MySQLAbortFunc() : 0;
}

// m_outer is worked out before the body shows the window; afterwards every run would look like an
// inner one. Without a window it stays false.
AbbruchLauf::AbbruchLauf(const QString& caption, const QString& message, const QString& freeText)
    : m_outer(Frm_Abbruch && !Frm_Abbruch->isVisible())
{
    ShowAbbruch(caption, message, freeText);
}

AbbruchLauf::~AbbruchLauf()
{
    // An inner run leaves the window open for the outer one, with the texts it set last.
    if (m_outer)
        HideAbbruch();
}

bool AbbruchLauf::Schritt(int percent)
{
    if (!Frm_Abbruch)
        return false;
    // This call handles waiting input, so a click made since the last step is already in the
    // answer below.
    Frm_Abbruch->MyCallbackFunction(percent);
    return Frm_Abbruch->Abbruch;
}

bool AbbruchLauf::Abgebrochen() const
{
    return Frm_Abbruch && Frm_Abbruch->Abbruch;
}

void AbbruchLauf::Text(const QString& freeText)
{
    if (Frm_Abbruch) {
        Frm_Abbruch->Lb_Progress->setText(freeText);
        // Painted at once, because a busy loop does not return to the event loop that would do it.
        Frm_Abbruch->Lb_Progress->repaint();
    }
}

} // namespace kh
