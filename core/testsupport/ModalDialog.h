#pragma once
// Window tests that meet a modal dialog: runs f on the next modal dialog of
// type T as soon as it shows (the dialog's own event loop is running then).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kh::test {

template<class T>
void whenModal(std::function<void(T&)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(*d);
        }
    });
    timer->start();
}

} // namespace kh::test
