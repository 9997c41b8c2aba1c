#include "core/ui/HelpKey.h"

#include "core/ui/UiServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kh {

namespace {

class HelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window with a help action takes F1 as its shortcut; the key press
        // arrives here only where no action took it. It is handled once, at
        // the control that has the focus.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != QApplication::focusWidget() && widget != widget->window())
            return false;
        runTagged(QStringLiteral("FMA-(08)"), [widget] { showHelpForWindow(widget->window()); });
        return true;
    }
};

} // namespace

void installHelpKey()
{
    static HelpKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

void showHelpForWindow(QWidget* window)
{
    if (window && uiServices().loadHelpContext)
        uiServices().loadHelpContext(window);
    if (uiServices().showContextHelp)
        uiServices().showContextHelp(currentHelpContext());
}

} // namespace kh
