/*
 * Shows product, version and contact data in a fixed-size dialog that stays on top, and opens the
 * mail or web client from it. The texts come from one MakerContact; the support address and the
 * two web addresses are also kept as members for the click handlers. A QLabel has no click signal,
 * so the constructor installs the dialog as event filter on the clickable labels, and eventFilter
 * turns their mouse events into handler calls. Scaling and centring wait until the window is
 * shown.
 */
#include "core/ui/TFrm_Info.h"

#include "core/ui/GlobalWidgets.h"
#include "core/ui/MakerContact.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kh {

namespace {

constexpr int ClientBreite = 345;
constexpr int ClientHoehe = 292;

QLabel* textLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // As wide as the panel: long addresses wrap instead of being cut.
    l->setWordWrap(true);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return l;
}

} // namespace

// Delegates to the constructor below, which does the whole setup and can also be given contact
// data other than makerContact().
TFrm_Info::TFrm_Info(QWidget* parent)
    : TFrm_Info(makerContact(), parent)
{
}

TFrm_Info::TFrm_Info(const MakerContact& kontakt, QWidget* parent)
    : QDialog(parent)
    , m_support(kontakt.supportEmail)
    , m_web(kontakt.web)
    , m_produktWeb(kontakt.produktWeb)
{
    setObjectName(QStringLiteral("Frm_Info"));
    setWindowTitle(QStringLiteral("Info"));
    // Done before the window is first shown, because changing the flags of a visible window hides
    // it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    uiServices().screenScaling = true;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* streifen = new QFrame(this);
    streifen->setObjectName(QStringLiteral("Pn_Links"));
    streifen->setFixedWidth(80);
    // The selector is the strip's object name, so the gradient does not spread to the labels
    // inside it; renaming the strip means changing both.
    streifen->setStyleSheet(QStringLiteral(
        "#Pn_Links { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f4e8c, stop:1 #9fc3ef); }"));
    auto* streifenLayout = new QVBoxLayout(streifen);
    auto* bild = new QLabel(streifen);
    bild->setObjectName(QStringLiteral("Im_Programm"));
    bild->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    Im_Email = new QLabel(streifen);
    Im_Email->setObjectName(QStringLiteral("Im_Email"));
    Im_Email->setPixmap(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(32, 32));
    Im_Email->setToolTip(QStringLiteral("Klicken Sie für E-Mail absenden"));
    Im_Email->setCursor(Qt::PointingHandCursor);
    Im_Email->installEventFilter(this);
    streifenLayout->addWidget(bild, 0, Qt::AlignHCenter);
    streifenLayout->addStretch(1);
    streifenLayout->addWidget(Im_Email, 0, Qt::AlignHCenter);
    layout->addWidget(streifen);

    auto* rechts = new QVBoxLayout;
    rechts->setContentsMargins(10, 10, 10, 10);
    LB_Produkt = textLabel(this, "LB_Produkt", QStringLiteral("KISTENHOF2000"));
    QFont gross = LB_Produkt->font();
    // Relative to the default font: 10 points become 16.
    gross.setPointSizeF(gross.pointSizeF() * 1.6);
    gross.setBold(true);
    LB_Produkt->setFont(gross);
    LB_Version = textLabel(this, "LB_Version", kontakt.version);
    LB_Firma = textLabel(this, "LB_Firma", kontakt.firma);
    // Gives postcode, hyphen, town, space, street; an empty part leaves its separator standing.
    LB_Adresse = textLabel(this, "LB_Adresse", kontakt.plz + u'-' + kontakt.ort + u' ' + kontakt.strasse);
    LB_Telefon = textLabel(this, "LB_Telefon", QStringLiteral("Telefon: ") + kontakt.telefon);
    LB_SupportEmail = textLabel(this, "LB_SupportEmail", QStringLiteral("EMail: ") + kontakt.supportEmail);
    LB_Email = textLabel(this, "LB_Email", kontakt.email);
    LL_web1 = textLabel(this, "LL_web1", kontakt.web);
    LL_web2 = textLabel(this, "LL_web2", kontakt.produktWeb);
    for (QLabel* link : {LL_web1, LL_web2}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    for (QLabel* l : {LB_Produkt, LB_Version, LB_Firma, LB_Adresse, LB_Telefon, LB_SupportEmail, LB_Email, LL_web1,
                      LL_web2})
        rechts->addWidget(l);
    rechts->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    rechts->addWidget(BitBtn1, 0, Qt::AlignRight);
    layout->addLayout(rechts, 1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(ClientBreite, ClientHoehe);
}

void TFrm_Info::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the dialog must not be scaled again or moved away from where the user put it.
    if (!event->spontaneous()) {
        // Scaled before centring, since rect() must already have the final size. At 345 x 292 its
        // centre is (172, 145), so a main window centred at (800, 500) puts the dialog at (628,
        // 355).
        FixScreenSolution(this);
        // Centred on the main window.
        if (const QWidget* main = applicationMainWindow())
            move(main->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TFrm_Info::event(QEvent* event)
{
    // Runs on each activation, not just the first; the help service is optional and is skipped
    // while unset.
    if (event->type() == QEvent::WindowActivate) {
        LB_Produkt->setText(QStringLiteral("KISTENHOF2000"));
        if (uiServices().loadHelpContext)
            uiServices().loadHelpContext(this);
    }
    return QDialog::event(event);
}

bool TFrm_Info::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the label does not get it as well.
    if (watched == Im_Email && event->type() == QEvent::MouseButtonRelease) {
        Im_EmailClick();
        return true;
    }
    // A double-click on another watched label, such as the mail picture, falls through to the base
    // class.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == LL_web1) {
            LL_web1DblClick();
            return true;
        }
        if (watched == LL_web2) {
            LL_web2DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Info::Im_EmailClick()
{
    // Uses the stored address, since the text of LB_SupportEmail starts with "EMail: ".
    EmailClient(this, m_support);
}

// The addresses opened are the settings, not what the labels show.
void TFrm_Info::LL_web1DblClick()
{
    WWWClient(this, m_web);
}

void TFrm_Info::LL_web2DblClick()
{
    WWWClient(this, m_produktWeb);
}

} // namespace kh
