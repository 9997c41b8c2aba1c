/*
 * Puts an event filter on a widget that answers F4 by calling a given function.
 */
#include "core/ui/PickKey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace kh {

namespace {

class F4Filter : public QObject
{
public:
    F4Filter(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
            m_f();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_f;
};

} // namespace

void onF4(QWidget* edit, std::function<void()> pick)
{
    // The edit is the filter's parent and deletes it with itself, so whatever the function refers
    // to must stay valid as long as the edit lives.
    edit->installEventFilter(new F4Filter(edit, std::move(pick)));
}

} // namespace kh
