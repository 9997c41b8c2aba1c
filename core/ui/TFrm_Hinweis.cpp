/*
 * Builds and paints a frameless notice dialog at fixed pixel positions. The constructor places a
 * light panel with the text and the OK button; paintEvent draws what the panel leaves free, a
 * black frame and a coloured strip on the left. Both rely on the same constants, so a change to
 * the frame or strip width moves both. ShowHinweis sets the text before showing, and showEvent
 * scales and centres the window.
 */
#include "core/ui/TFrm_Hinweis.h"

#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <memory>

namespace kh {

namespace {

constexpr int FrameWidth = 3;
constexpr int StripWidth = 52;
constexpr int ClientWidth = 336;
constexpr int ClientHeight = 201;

} // namespace

TFrm_Hinweis::TFrm_Hinweis(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Frm_Hinweis"));
    setWindowTitle(QStringLiteral("Hinweis"));
    uiServices().screenScaling = true;
    resize(ClientWidth, ClientHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PA_Hinweis"));
    // With the constants this is x 55, y 3, 278 wide and 195 high, which leaves the strip and a 3
    // pixel frame uncovered.
    panel->setGeometry(FrameWidth + StripWidth, FrameWidth,
                       ClientWidth - StripWidth - 2 * FrameWidth, ClientHeight - 2 * FrameWidth);
    // Without its own fill the panel would let the black of paintEvent show through.
    panel->setAutoFillBackground(true);
    QPalette colour = panel->palette();
    colour.setColor(QPalette::Window, QColor(239, 238, 175));
    panel->setPalette(colour);

    constexpr int border = 10;
    OKButton = new QPushButton(QStringLiteral("OK"), panel);
    OKButton->setObjectName(QStringLiteral("BT_OK"));
    OKButton->setDefault(true);
    OKButton->setGeometry((panel->width() - 75) / 2, panel->height() - border - 25, 75, 25);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    LB_Hinweis = new QLabel(panel);
    LB_Hinweis->setObjectName(QStringLiteral("LB_Hinweis"));
    // Measured from the button, which must be placed first: it starts at 195 - 10 - 25 = 160, so
    // the label is 140 high and ends 10 pixels above it.
    LB_Hinweis->setGeometry(border, border, panel->width() - 2 * border,
                            OKButton->y() - 2 * border);
    LB_Hinweis->setAlignment(Qt::AlignCenter);
    LB_Hinweis->setWordWrap(true);
    QFont font = LB_Hinweis->font();
    font.setPixelSize(13);
    LB_Hinweis->setFont(font);
}

void TFrm_Hinweis::showEvent(QShowEvent* event)
{
    // Follows the screen density like the other windows of the system.
    FixScreenSolution(this);
    QWidget* anchor = applicationMainWindow();
    // Read after the scaling, which may change the size to be centred.
    QRect frame = frameGeometry();
    if (anchor && anchor != this)
        frame.moveCenter(anchor->frameGeometry().center());
    else if (const QScreen* s = screen())
        frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
    QDialog::showEvent(event);
}

void TFrm_Hinweis::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect strip(FrameWidth, FrameWidth, StripWidth, height() - 2 * FrameWidth);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    gradient.setColorAt(0, QColor(0, 128, 128));
    gradient.setColorAt(1, QColor(0, 40, 40));
    painter.fillRect(strip, gradient);

    // "Hinweis" written bottom-up, picture below it.
    const int pictureSize = 32;
    const QRect picture(strip.left() + (StripWidth - pictureSize) / 2,
                        strip.bottom() - pictureSize - 6, pictureSize, pictureSize);
    painter.drawPixmap(picture, style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                    .pixmap(pictureSize, pictureSize));
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.save();
    // Moves the origin to the middle of the strip, 8 pixels above the picture; after the turn by
    // -90 degrees x runs upwards. At a height of 201 the picture starts at 159, so the text begins
    // at 151 and has 148 pixels up to the top of the strip.
    painter.translate(strip.left() + StripWidth / 2, picture.top() - 8);
    painter.rotate(-90);
    painter.drawText(QRect(0, -StripWidth / 2, picture.top() - 8 - strip.top(), StripWidth),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hinweis"));
    painter.restore();
}

void ShowHinweis(const QString& text)
{
    // The dialog has no parent to delete it; unique_ptr frees it once exec() has returned.
    auto notice = std::make_unique<TFrm_Hinweis>();
    notice->LB_Hinweis->setText(text);
    notice->exec();
}

} // namespace kh
