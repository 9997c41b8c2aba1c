#pragma once
// Window tests that meet a modal dialog: runs f on the next modal dialog of
// type T as soon as it shows (the dialog's own event loop is running then).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kh::test {

// A started poll timer of a hook that waits for a window. It belongs to the
// running test: the test's end (the shared test main) stops and deletes every
// one that has not met its window, so a hook left over never acts on the
// windows of a later test.
QTimer* modalHookTimer(int intervalMs);
// Deletes the hook timers still waiting; the test main calls it after each test.
void cancelModalHooks();

template<class T>
void whenModal(std::function<void(T&)> f)
{
    QTimer* timer = modalHookTimer(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(*d);
        }
    });
}

} // namespace kh::test
