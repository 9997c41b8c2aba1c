/*
 * Shows a small modal message box with a header, a text, an optional picture and a choice of
 * buttons, and gives back which button was pressed. ShowMyMessage builds the dialog, runs it and
 * reads the stored answer. The constructor creates all pictures and buttons up front and then
 * shows the ones asked for, with the button positions coming from myMsgButtonLayout. Each button
 * click goes through answerWith, which stores the answer and ends the modal loop.
 */
#include "core/ui/Tfrm_MyMsg.h"

#include "core/ui/UiServices.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <memory>

namespace kh {

namespace {

constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 25;
constexpr int OkLeft = 27;
constexpr int JaLeft = 120;
constexpr int NeinLeft = 212;
constexpr int CancelLeft = 305;

} // namespace

// Ja and Nein have fixed places; OK and Abbrechen move one button width inwards when their
// neighbour is absent, so no gap stays open. With only OK and Abbrechen, OK lands at 27 + 90 = 117
// and Abbrechen at 305 - 90 = 215, side by side.
MyMsgButtonLayout myMsgButtonLayout(std::uint8_t buttons)
{
    MyMsgButtonLayout layout;
    layout.ok = buttons & MyMsgOk;
    layout.ja = buttons & MyMsgJa;
    layout.nein = buttons & MyMsgNein;
    layout.cancel = buttons & MyMsgCancel;
    layout.okLeft = layout.ja ? OkLeft : OkLeft + ButtonWidth;
    layout.cancelLeft = layout.nein ? CancelLeft : CancelLeft - ButtonWidth;
    return layout;
}

// The window flags leave a title bar without a close button.
Tfrm_MyMsg::Tfrm_MyMsg(const QString& header, const QString& text, std::uint8_t iconKind,
                       std::uint8_t buttons, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frm_MyMsg"));
    setWindowTitle(QStringLiteral("Message"));
    setFixedSize(409, 265);

    // Left column with the four pictures in one place; at most one is shown.
    const struct { QLabel** label; const char* name; QStyle::StandardPixmap pixmap; } pictures[] = {
        {&imCancel, "imCancel", QStyle::SP_MessageBoxCritical},
        {&imOK, "imOK", QStyle::SP_DialogApplyButton},
        {&ImHelp, "ImHelp", QStyle::SP_MessageBoxQuestion},
        {&ImHinweis, "ImHinweis", QStyle::SP_MessageBoxInformation},
    };
    // Each entry points to a member pointer, so the loop fills the members themselves. All labels
    // start hidden because they share one position.
    for (const auto& p : pictures) {
        *p.label = new QLabel(this);
        (*p.label)->setObjectName(QLatin1String(p.name));
        (*p.label)->setGeometry(10, 12, 48, 48);
        (*p.label)->setPixmap(style()->standardIcon(p.pixmap).pixmap(48, 48));
        (*p.label)->hide();
    }

    ST_Header = new QLabel(header, this);
    ST_Header->setObjectName(QStringLiteral("ST_Header"));
    ST_Header->setGeometry(69, 10, 409 - 69 - 10, 24);
    ST_Header->setAlignment(Qt::AlignCenter);
    QFont bold = ST_Header->font();
    bold.setBold(true);
    ST_Header->setFont(bold);

    // The text lies on a panel of its own and never takes the focus.
    auto* textPanel = new QFrame(this);
    textPanel->setGeometry(69, 40, 409 - 69 - 10, 175);
    MM_text = new QPlainTextEdit(textPanel);
    MM_text->setObjectName(QStringLiteral("MM_text"));
    MM_text->setGeometry(0, 0, textPanel->width(), textPanel->height());
    MM_text->setReadOnly(true);
    MM_text->setFrameStyle(QFrame::NoFrame);
    MM_text->setFocusPolicy(Qt::NoFocus);
    MM_text->setTextInteractionFlags(Qt::NoTextInteraction);
    // The text field takes the button colour as its background, so it looks like part of the
    // dialog and not like an input field.
    QPalette face = MM_text->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    MM_text->setPalette(face);
    MM_text->setPlainText(text);

    // 265 - 25 - 12 = 228, which is 13 pixels below the text panel ending at 215.
    const int top = 265 - ButtonHeight - 12;
    const MyMsgButtonLayout layout = myMsgButtonLayout(buttons);
    auto makeButton = [&](const QString& caption, const char* name, int left, bool shown,
                          std::int16_t answer) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, top, ButtonWidth, ButtonHeight);
        button->setVisible(shown);
        // The answer is captured by value because the click arrives long after makeButton has
        // returned.
        connect(button, &QPushButton::clicked, this, [this, answer] { answerWith(answer); });
        return button;
    };
    SB_OK = makeButton(QStringLiteral("OK"), "SB_OK", layout.okLeft, layout.ok, MyMsgAnswerOk);
    SB_Ja = makeButton(QStringLiteral("&Ja"), "SB_Ja", JaLeft, layout.ja, MyMsgAnswerJa);
    SB_Nein = makeButton(QStringLiteral("&Nein"), "SB_Nein", NeinLeft, layout.nein, MyMsgAnswerNein);
    SB_Cancel = makeButton(QStringLiteral("Abbrechen"), "SB_Cancel", layout.cancelLeft,
                           layout.cancel, MyMsgAnswerCancel);
    SB_Ja->setDefault(true);

    // Any other value leaves the box without a picture.
    switch (iconKind) {
    case 0: imOK->show(); break;
    case 1: imCancel->show(); break;
    case 2: ImHelp->show(); break;
    case 3: ImHinweis->show(); break;
    default: break;
    }
}

void Tfrm_MyMsg::answerWith(std::int16_t answer)
{
    // Must be set before accept(), which ends exec(). Every button accepts, so the dialog's result
    // code cannot tell them apart; only the answer can.
    m_answer = answer;
    accept();
}

void Tfrm_MyMsg::showEvent(QShowEvent* event)
{
    // Centres the box over the main window before it appears; without one, the default placement
    // stays.
    if (QWidget* main = applicationMainWindow(); main && main != this) {
        QRect frame = frameGeometry();
        frame.moveCenter(main->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

std::int16_t ShowMyMessage(const QString& header, const QString& text, std::uint8_t iconKind,
                           std::uint8_t buttons)
{
    // The box is freed on every way out.
    auto box = std::make_unique<Tfrm_MyMsg>(header, text, iconKind, buttons);
    box->exec();
    return box->answer();
}

} // namespace kh
