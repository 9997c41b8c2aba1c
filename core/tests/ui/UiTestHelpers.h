#pragma once
// Small helpers for window tests on the offscreen platform.

#include "core/ui/UiServices.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace kh::test {

// Installs services that record errors instead of showing them; restores the
// previous services when it goes out of scope.
class RecordingServices
{
public:
    RecordingServices()
        : m_saved(uiServices())
    {
        uiServices() = UiServices{};
        uiServices().reportError = [this](const QString& message, const QString&) {
            errors << message;
        };
    }
    ~RecordingServices() { uiServices() = m_saved; }

    QStringList errors;

private:
    UiServices m_saved;
};

inline void showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
}

} // namespace kh::test
