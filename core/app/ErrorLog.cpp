/*
 * Reports an error to the user and then appends it as one line to the log file.
 * ErrorHandler::handle fetches directory and user from its context source, builds path and line
 * with the helpers, and hands both to appendErrorLog. The append runs inside withErrorLogLocked,
 * the same lock that other writers of the log have to take.
 */
#include "core/app/ErrorLog.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/base/Codepage.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace kh {

QString errorLogLine(const QDateTime& when, const QString& message, const QString& className,
                     const QString& computer, const QString& osUser, const QString& programUser)
{
    // The installation's German short date and long time.
    return when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + u':' + message + u'/' + className
        + u'/' + computer + u'/' + osUser + u'/' + programUser;
}

QString errorLogPath(const QString& logDirectory)
{
    if (logDirectory.isEmpty())
        return QString::fromLatin1(ErrorLogFileName);
    return QDir(logDirectory).filePath(QString::fromLatin1(ErrorLogFileName));
}

bool appendErrorLog(const QString& path, const QString& line)
{
    bool ok = false;
    withErrorLogLocked(path, [&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // The line break is part of the same write, so the size check covers the whole entry.
        const QByteArray bytes = toAnsi(line) + "\r\n";
        ok = file.write(bytes) == bytes.size();
        file.close();
    });
    return ok;
}

void withErrorLogLocked(const QString& path, const std::function<void()>& work)
{
    QLockFile lock(path + QStringLiteral(".lck"));
    // A lock file older than ten seconds counts as left behind, so work passed in here has to be
    // short.
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(5000);
    work();
    if (locked)
        lock.unlock();
}

ErrorHandler::ErrorHandler(ContextSource context)
    : m_context(std::move(context))
{
}

void ErrorHandler::handle(const std::exception& error) noexcept
{
    // These functions are noexcept, so an exception escaping while the text is fetched would end
    // the program; a "?" is reported instead.
    QString message;
    QString className;
    try {
        message = errorMessage(error);
        className = errorClassName(error);
    } catch (...) {
        message = QStringLiteral("?");
    }
    handle(message, className);
}

void ErrorHandler::handle(const QString& message, const QString& className) noexcept
{
    // Showing and logging have separate try blocks, so a message that cannot be shown is still
    // logged.
    try {
        showInformation(message);
    } catch (...) {
    }
    try {
        // The source is asked at each error, so a tenant opened or a login made since then counts.
        // Without a source, both fields stay empty.
        const ErrorLogContext ctx = m_context ? m_context() : ErrorLogContext{};
        appendErrorLog(errorLogPath(ctx.logDirectory),
                       errorLogLine(QDateTime::currentDateTime(), message, className, computerName(),
                                    osUserName(), ctx.programUser));
    } catch (...) {
        // The log is a convenience; the message has been shown.
    }
}

} // namespace kh
