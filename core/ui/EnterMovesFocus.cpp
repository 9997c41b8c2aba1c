/*
 * Turns Enter into Tab for one window through an event filter on the whole application.
 * EnterFilter checks each key press, keepsEnter names the controls that need the key themselves,
 * and for the others a Tab press is sent instead. The filter is a child of the window and is
 * destroyed with it.
 */
#include "core/ui/EnterMovesFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace kh {

namespace {

bool keepsEnter(const QWidget* control)
{
    if (qobject_cast<const QPushButton*>(control) || qobject_cast<const QPlainTextEdit*>(control))
        return true;
    // A read-only QTextEdit has no use for Enter and lets the focus move on.
    if (const auto* text = qobject_cast<const QTextEdit*>(control))
        return !text->isReadOnly();
    // Enter must pick the item while the list is open. A closed combo box returns false here,
    // before the parent walk, so it moves on even inside a grid.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->view() && combo->view()->isVisible();
    // An open popup list of a combo box, or a list or grid of its own.
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

class EnterFilter : public QObject
{
public:
    explicit EnterFilter(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries KeypadModifier; without stripping it the key would be
        // rejected below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        // An application filter sees events for every object, so only the focused control of this
        // window may react.
        if (!control || control != QApplication::focusWidget() || control->window() != m_window || keepsEnter(control))
            return false;
        // A Tab to the control: it moves the focus as Tab would, along the window's tab order.
        QKeyEvent tab(QEvent::KeyPress, mods == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        // Sent synchronously, so the event can live on the stack. It passes this filter again and
        // is let through because its key is not Enter.
        QApplication::sendEvent(control, &tab);
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void installEnterMovesFocus(QWidget* window)
{
    if (window && qApp)
        qApp->installEventFilter(new EnterFilter(window));
}

} // namespace kh
