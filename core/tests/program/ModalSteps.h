#pragma once
// Works a modal window of one class once it is the active modal window, so
// that a test can open windows inside windows (the sales entry's print
// dialog, a question inside a window) with a step for each.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kh::test {

template<class Window>
void whenWindowShows(std::function<void(Window&)> steps)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        steps(*window);
    });
    timer->start();
}

} // namespace kh::test
