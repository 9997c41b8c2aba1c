/*
 * Builds a frameless splash window with four centred captions at fixed positions and paints a
 * vertical colour gradient behind them. The constructor fixes the window size before it creates
 * the labels, because each label takes its width from the window.
 */
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Laden.h"

#include "core/base/ProgramEnvironment.h"
#include "core/ui/MakerContact.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace kh {

TFrm_Laden::TFrm_Laden(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Frm_Laden"));
    setWindowTitle(QStringLiteral("Laden..."));
    setFixedSize(293, 186);

    // With the window width of 293 a caption is 273 wide, 10 pixels in from either side. The font
    // size is set in pixels because the label heights are fixed in pixels too; a size in points
    // would grow with the screen's logical DPI.
    auto label = [this](const QString& text, int top, int height, int pixelSize, bool bold) {
        auto* l = new QLabel(text, this);
        l->setGeometry(10, top, width() - 20, height);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    const MakerContact& maker = makerContact();
    LB_Produkt = label(QStringLiteral("KISTENHOF2000"), 12, 34, 26, true);
    LB_Untertitel = label(QStringLiteral("Warenwirtschaft für den \r\nObst-und Gemüsegrosshandel"),
                          50, 40, 12, false);
    LB_Firma = label(maker.firma + QStringLiteral("\n\r") + maker.rechtsform, 98, 40, 12, false);
    LB_Version = label(QStringLiteral("Version : ") + Versionsinfo(3), 150, 20, 11, false);

    CentreOnScreen(this);
}

void TFrm_Laden::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(190, 225, 225));
    painter.fillRect(rect(), gradient);
}

} // namespace kh
