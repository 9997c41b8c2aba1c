#pragma once
// The application's hint: the hint text of the control under the mouse (or
// of the menu entry being pointed at). It has one handler slot that the
// active window takes over, and a signal for anybody else who listens along
// (the main window's status bar).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace kh {

class ApplicationHint : public QObject
{
    Q_OBJECT
public:
    // The one instance; it watches the application's events from its first use.
    static ApplicationHint* instance();

    QString Hint() const { return m_hint; }
    // Sets the hint; the handler and the listeners hear of every change.
    void setHint(const QString& hint);

    // The hint handler: the window that owns the hint display now. Replacing
    // it drops the previous one; clearing drops whichever is installed.
    void setHandler(QObject* owner, std::function<void()> handler);
    void clearHandler();
    QObject* handlerOwner() const { return m_handlerOwner; }

    // The hint of a control: its own, or the first one found among its parents
    // within the same window.
    static QString hintOf(const QWidget* widget);

signals:
    void hintChanged(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ApplicationHint(QObject* parent);

    QString m_hint;
    QPointer<QObject> m_handlerOwner;
    std::function<void()> m_handler;
};

} // namespace kh
