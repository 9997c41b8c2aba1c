#pragma once
// Errors travel as exceptions. A handler that catches one raises a new error
// whose message starts with a tag naming its place ("DDB-(42)", "DDB-(20) "),
// so the message that finally reaches the user says where it passed through:
// tags pile up outer first, e.g. "DDB-(22) DDB-(20) <database text>".
// The tag is written exactly as given: some tags end in a blank, others don't.

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace kh {

// The general error of the system. Once a message has been tagged the class
// of the original error is gone, as the error log shows.
class TaggedError : public std::exception
{
public:
    explicit TaggedError(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message of any error as the user sees it.
QString errorMessage(const std::exception& error);
// The readable class name of an error object (for the error log).
QString errorClassName(const std::exception& error);

[[noreturn]] void rethrowTagged(const QString& tag, const std::exception& error);

// Runs f; any error it raises comes out as a TaggedError with the tag in front.
template<class F>
auto withTag(const QString& tag, F&& f) -> decltype(f())
{
    try {
        return std::forward<F>(f)();
    } catch (const std::exception& e) {
        rethrowTagged(tag, e);
    }
}

} // namespace kh
