/*
 * Builds the texts that database errors carry and names engines and field types. The exception
 * text is fixed in the DbError constructor, and errorText turns it back into a QString.
 */
#include "core/db/DbError.h"

#include "core/db/DbTypes.h"

namespace kh::db {

namespace {
std::string whatText(int code, const QString& message)
{
    if (code == ErrorCode::None)
        return message.toStdString();
    // The code is filled in first, so a %1 inside the message stays untouched. Code 5035 with "x"
    // gives "Fehler 5035: x".
    return QStringLiteral("Fehler %1: %2").arg(code).arg(message).toStdString();
}
} // namespace

DbError::DbError(int code, const QString& message, const QString& engineText, const QString& sqlState)
    : std::runtime_error(whatText(code, message))
    , m_code(code)
    , m_message(message)
    , m_engineText(engineText.isEmpty() ? message : engineText)
    , m_sqlState(sqlState)
{
}

QString errorText(const std::exception& e)
{
    // Reads UTF-8, which is what toStdString wrote in whatText.
    return QString::fromUtf8(e.what());
}

QString engineName(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

QString fieldTypeName(FieldType type)
{
    // Without a default label, compilers can warn when a new type has no name here.
    switch (type) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return {};
}

} // namespace kh::db
