/*
 * Turns mouse enter, mouse leave and status tip events of the whole application into one current
 * hint text. The event filter picks the text and hands it to setHint, which drops repeats, calls
 * the installed handler and then emits the signal.
 */
#include "core/ui/ApplicationHint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStatusTipEvent>
#include <QWidget>

namespace kh {

ApplicationHint::ApplicationHint(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

ApplicationHint* ApplicationHint::instance()
{
    // The application object owns the instance; the guarded pointer turns null when it is deleted,
    // so a later application object gets a new one.
    static QPointer<ApplicationHint> hint;
    if (!hint)
        hint = new ApplicationHint(QCoreApplication::instance());
    return hint;
}

void ApplicationHint::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    // Stored before the handler runs, so a handler reading Hint() gets the new text. The guarded
    // owner keeps a handler from being called once its owner is destroyed.
    m_hint = hint;
    if (m_handlerOwner && m_handler)
        m_handler();
    emit hintChanged(m_hint);
}

void ApplicationHint::setHandler(QObject* owner, std::function<void()> handler)
{
    m_handlerOwner = owner;
    m_handler = std::move(handler);
}

void ApplicationHint::clearHandler()
{
    m_handlerOwner = nullptr;
    m_handler = nullptr;
}

QString ApplicationHint::hintOf(const QWidget* widget)
{
    // The window itself is still asked, then the walk ends, so a dialog never shows its parent
    // window's hint.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        if (!w->statusTip().isEmpty())
            return w->statusTip();
    }
    return QString();
}

bool ApplicationHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (auto* w = qobject_cast<QWidget*>(watched))
            setHint(hintOf(w));
        break;
    case QEvent::Leave:
        // Leaving a control returns to the parent it lies on.
        if (auto* w = qobject_cast<QWidget*>(watched))
            setHint(w->isWindow() ? QString() : hintOf(w->parentWidget()));
        break;
    case QEvent::StatusTip:
        // Menu entries announce their hint this way (the event climbs the
        // parents, but the text stays the same).
        if (qobject_cast<QWidget*>(watched))
            setHint(static_cast<QStatusTipEvent*>(event)->tip());
        break;
    default:
        break;
    }
    return false;
}

} // namespace kh
