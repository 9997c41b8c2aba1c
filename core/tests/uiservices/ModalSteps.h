#pragma once
// Works a modal window from inside its exec(), as a clerk would: once the
// next modal window of the wanted class is shown, steps run on it.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kh::test {

template<class Window>
void whenShown(std::function<void(Window&)> steps)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, ticks] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            // A window that never comes must not work on a later test's windows.
            if (++*ticks > 500) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        steps(*window);
    });
    timer->start();
}

} // namespace kh::test
