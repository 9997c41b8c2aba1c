#pragma once
// The application-wide error handler and the tenant's error log LOG/ERROR.LOG.
// Each handled error is shown first and then appended as one line
//   <date time>:<message>/<error class>/<computer>/<OS user>/<program user>
// in one open-append-close cycle; several programs append to the same file,
// and a line that cannot be written is dropped without further ado.

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>

namespace kh {

inline constexpr char ErrorLogFileName[] = "ERROR.LOG";

// The log line without its line break.
QString errorLogLine(const QDateTime& when, const QString& message, const QString& className,
                     const QString& computer, const QString& osUser, const QString& programUser);

// The log file in a tenant's LOG directory; before a tenant is open the
// directory is empty and the file lies in the current directory.
QString errorLogPath(const QString& logDirectory);

// Appends one line (Windows-1252, CRLF), creating the file when missing.
// False when the file could not be written.
bool appendErrorLog(const QString& path, const QString& line);

// Runs work while this process holds the log's lock, which every program
// takes before it appends to the log or writes it anew, so that a journal
// written back never swallows a line appended at the same moment. A lock
// left behind by a program that died is taken over; when the lock cannot be
// had in time the work runs all the same (the line matters more).
void withErrorLogLocked(const QString& path, const std::function<void()>& work);

// What the handler needs to know of the running program at the moment of the error.
struct ErrorLogContext
{
    QString logDirectory; // tenant LOG directory, empty before a tenant is open
    QString programUser;  // logged-in user, empty before a login
};

class ErrorHandler
{
public:
    using ContextSource = std::function<ErrorLogContext()>;

    explicit ErrorHandler(ContextSource context = {});
    void setContextSource(ContextSource context) { m_context = std::move(context); }

    // Shows the message, then logs it. Never throws.
    void handle(const std::exception& error) noexcept;
    void handle(const QString& message, const QString& className) noexcept;

private:
    ContextSource m_context;
};

} // namespace kh
