/*
 * Keeps a list of started hook timers so that those still waiting can be deleted together.
 */
#include "core/testsupport/ModalDialog.h"

#include <QList>
#include <QPointer>

namespace kh::test {

namespace {
QList<QPointer<QTimer>>& pending()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}
} // namespace

QTimer* modalHookTimer(int intervalMs)
{
    auto* timer = new QTimer;
    timer->setInterval(intervalMs);
    pending().removeAll(nullptr);
    pending() << timer;
    timer->start();
    return timer;
}

void cancelModalHooks()
{
    const QList<QPointer<QTimer>> timers = pending();
    pending().clear();
    // A timer already deleted has left a null QPointer, and deleting null does nothing.
    for (const QPointer<QTimer>& t : timers)
        delete t.data();
}

} // namespace kh::test
