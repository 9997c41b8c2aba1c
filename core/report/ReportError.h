#pragma once
// Errors of the report engine: a template that cannot be read, an output
// that cannot be written. The message is meant for the user.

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

} // namespace kh::report
