#pragma once
#include "core/testsupport/ModalDialog.h"
// Works a modal window from inside its exec(), as a clerk would: once the
// next modal window of the wanted class is shown, steps run on it.
// typeText types like keyClicks, also the characters beyond ASCII.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kh::test {

// Answers the timer that waits; it is gone once the steps ran or it gave up.
template<class Window>
QPointer<QTimer> whenShown(std::function<void(Window&)> steps)
{
    QTimer* timer = modalHookTimer(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, ticks] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            // A window that never comes must not work on a later test's windows.
            // The wait is long: on a loaded machine a file dialog can take
            // seconds to come up, and one that comes after the give-up would
            // wait for input for ever.
            if (++*ticks > 3000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        steps(*window);
    });
    return timer;
}

// Types text into a control key by key, umlauts included.
inline void typeText(QWidget* control, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(control, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace kh::test
