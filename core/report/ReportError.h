#pragma once
// Errors of the report engine: a template that cannot be read, an output
// that cannot be written, a report longer than the page limit, an output the
// user stopped. The message is meant for the user.

#include <QString>

#include <stdexcept>

namespace kh::report {

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped an output in the progress window; nothing was written
// under the output's name.
class ReportCancelled : public ReportError
{
public:
    ReportCancelled() : ReportError(QStringLiteral("Ausgabe abgebrochen")) {}
};

} // namespace kh::report
