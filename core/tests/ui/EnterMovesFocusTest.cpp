// Enter and Shift+Enter between the controls of a window that asks for it.
#include "core/ui/EnterMovesFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// Walks through the fields with real key events and checks the focus after each key.
TEST(EnterMovesFocus, EnterGoesOnShiftEnterBackButtonsAndMemosKeepIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit;
    auto* check = new QCheckBox(QStringLiteral("Sendezeit"));
    auto* memo = new QPlainTextEdit;
    auto* button = new QPushButton(QStringLiteral("OK"));
    // Adding the widgets in this order also gives the focus chain: name, check, memo, button.
    for (QWidget* w : std::initializer_list<QWidget*>{name, check, memo, button})
        layout->addWidget(w);
    kh::installEnterMovesFocus(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // QApplication::focusWidget() refers to the active window, so the checks would be meaningless
    // before the activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), check);
    // The Enter key of the number pad is a key code of its own and has to move the focus like
    // Return.
    QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Return);   // a new line, the focus stays
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), name);

    button->setFocus();
    // Enter on a button is left to the button, so the focus must not move on.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // Another window without the switch keeps plain Enter.
    QWidget other;
    auto* otherLayout = new QVBoxLayout(&other);
    auto* first = new QLineEdit;
    otherLayout->addWidget(first);
    // Gives Enter a place to go; with a single field, the focus would stay put in any case.
    otherLayout->addWidget(new QLineEdit);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first);
}
