#include "core/ui/QtTranslations.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/Tfrm_MyMsg.h"
#include "core/ui/WidgetPrompts.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace kh;

namespace {

// Runs `action` on the modal window as soon as it is open.
void whenModalOpens(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

} // namespace

TEST(ShowMyMessage, ButtonBitsChooseButtonsAndMoveOkAndCancel)
{
    struct Case { int bits; bool ok, ja, nein, cancel; int okLeft, cancelLeft; };
    const Case cases[] = {
        {12, false, true, true, false, 27, 305},
        {1, true, false, false, false, 117, 215},  // OK alone moves into the place of "Ja"
        {2, false, false, false, true, 117, 215},  // Cancel alone moves into the place of "Nein"
        {15, true, true, true, true, 27, 305},
        {5, true, true, false, false, 27, 215},
        {10, false, false, true, true, 117, 305},
        {0, false, false, false, false, 117, 215},
    };
    for (const Case& c : cases) {
        Tfrm_MyMsg box(QStringLiteral("Kopf"), QStringLiteral("Text"), 0, std::uint8_t(c.bits));
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(!box.SB_OK->isHidden(), c.ok);
        EXPECT_EQ(!box.SB_Ja->isHidden(), c.ja);
        EXPECT_EQ(!box.SB_Nein->isHidden(), c.nein);
        EXPECT_EQ(!box.SB_Cancel->isHidden(), c.cancel);
        EXPECT_EQ(box.SB_OK->x(), c.okLeft);
        EXPECT_EQ(box.SB_Cancel->x(), c.cancelLeft);
        EXPECT_EQ(box.SB_Ja->x(), 120);
        EXPECT_EQ(box.SB_Nein->x(), 212);
    }
}

TEST(ShowMyMessage, EachButtonGivesItsAnswer)
{
    const std::pair<QPushButton* Tfrm_MyMsg::*, int> cases[] = {
        {&Tfrm_MyMsg::SB_OK, 1},
        {&Tfrm_MyMsg::SB_Ja, 2},
        {&Tfrm_MyMsg::SB_Nein, 3},
        {&Tfrm_MyMsg::SB_Cancel, 0},
    };
    for (const auto& [button, answer] : cases) {
        Tfrm_MyMsg box(QString(), QString(), 0, 15);
        box.show();
        (box.*button)->click();
        EXPECT_EQ(box.answer(), answer);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(ShowMyMessage, EnterAnswersJaWithYesNoButtons)
{
    whenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<Tfrm_MyMsg*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->SB_Ja->isDefault());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Message"));
        EXPECT_EQ(box->ST_Header->text(), QStringLiteral("Reklamationsbearbeitung"));
        EXPECT_EQ(box->MM_text->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMyMessage(QStringLiteral("Reklamationsbearbeitung"),
                            QStringLiteral("Zeile 1\nZeile 2"), 0, 12),
              2);
}

TEST(ShowMyMessage, ClosingOtherwiseAnswersZero)
{
    whenModalOpens([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(ShowMyMessage(QStringLiteral("Frage"), QStringLiteral("?"), 2, 12), 0);
}

TEST(ShowMyMessage, PictureKindChoosesOnePicture)
{
    for (int kind : {0, 1, 2, 3, 4, 255}) {
        Tfrm_MyMsg box(QString(), QString(), std::uint8_t(kind), 1);
        SCOPED_TRACE(kind);
        EXPECT_EQ(!box.imOK->isHidden(), kind == 0);
        EXPECT_EQ(!box.imCancel->isHidden(), kind == 1);
        EXPECT_EQ(!box.ImHelp->isHidden(), kind == 2);
        EXPECT_EQ(!box.ImHinweis->isHidden(), kind == 3);
    }
}

TEST(ShowHinweis, ShowsTheTextUntilOk)
{
    bool seen = false;
    whenModalOpens([&seen](QWidget* modal) {
        auto* notice = qobject_cast<TFrm_Hinweis*>(modal);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->LB_Hinweis->text(), QStringLiteral("Die Datensicherung dauert etwas."));
        EXPECT_TRUE(notice->LB_Hinweis->wordWrap());
        EXPECT_EQ(notice->size(), QSize(336, 201));
        seen = true;
        notice->OKButton->click();
    });
    ShowHinweis(QStringLiteral("Die Datensicherung dauert etwas."));
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtTranslations, StandardDialogButtonsSpeakGermanAfterStartUp)
{
    // The program's start-up installs the translation before any window exists.
    std::unique_ptr<QTranslator> german(installGermanQtTranslations(*qApp));
    ASSERT_TRUE(german) << "qtbase_de not found in Qt's translations folder";
    struct Remove
    {
        QTranslator* t;
        ~Remove() { QCoreApplication::removeTranslator(t); }
    } remove{german.get()};

    QStringList captions;
    whenModalOpens([&captions](QWidget* box) {
        QAbstractButton* no = nullptr;
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            captions << button->text().remove(QLatin1Char('&'));
            if (captions.last() == QLatin1String("Nein"))
                no = button;
        }
        if (no)
            no->click();
        else
            box->close();
    });
    WidgetPrompts prompts;
    const int answer = prompts.show(PromptKind::Confirmation, QString(), QStringLiteral("Programm beenden ?"),
                                    PromptYes | PromptNo | PromptCancel);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Ja"), QStringLiteral("Nein")}));
    EXPECT_EQ(answer, PromptNo);
}
