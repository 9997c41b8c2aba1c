/*
 * Keeps the one set of pluggable services that the windows share and supplies the fallbacks for
 * help context and error reporting. An error goes from reportTaggedError, which puts the tags in
 * front, to reportError, which prefers the installed handler and otherwise logs the message and
 * shows a plain box. Both swallow exceptions raised while reporting.
 */
#include "core/ui/UiServices.h"

#include "core/db/DbError.h"
#include "core/ui/OuterErrorTag.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QWidget>

#include <typeinfo>

namespace kh {

UiServices& uiServices()
{
    static UiServices services;
    return services;
}

QWidget* applicationMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

int currentHelpContext()
{
    const auto& provider = uiServices().helpContext;
    return provider ? provider() : 1000;
}

void reportError(const QString& message, const QString& errorClass) noexcept
{
    try {
        const auto& handler = uiServices().reportError;
        if (handler) {
            handler(message, errorClass);
            return;
        }
        qWarning("%s", qPrintable(message));
        // A message box needs a QApplication. Under a plain QCoreApplication, or with no
        // application object at all, the log line has to do.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                                  message);
    } catch (...) {
    }
}

void reportTaggedError(const QString& tag, const std::exception& error) noexcept
{
    if (dynamic_cast<const kh::db::Abort*>(&error))
        return; // a silent stop is no error
    try {
        reportError(OuterErrorTag::prefix() + tag + QString::fromUtf8(error.what()), QString::fromLatin1(typeid(error).name()));
    } catch (...) {
    }
}

} // namespace kh
