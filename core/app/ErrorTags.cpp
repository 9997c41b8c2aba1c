#include "core/app/ErrorTags.h"

#include "core/db/DbError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kh {

TaggedError::TaggedError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString errorMessage(const std::exception& error)
{
    if (const auto* tagged = dynamic_cast<const TaggedError*>(&error))
        return tagged->message();
    return QString::fromUtf8(error.what());
}

QString errorClassName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

void rethrowTagged(const QString& tag, const std::exception& error)
{
    // A silent stop stays silent on its way up: a tag would turn it into an
    // error the user is shown ("Operation abgebrochen") after the message
    // that already explained the stop.
    if (dynamic_cast<const db::Abort*>(&error))
        throw db::Abort();
    throw TaggedError(tag + errorMessage(error));
}

} // namespace kh
