/*
 * Turns an exception into the text of an error box: a database error goes by its code, any other
 * by its what().
 */
#include "core/ui/ShowADSError.h"

#include "core/app/Prompts.h"
#include "core/db/DbError.h"

#include <typeinfo>

namespace kh {

QString adsErrorText(int code, const QString& databaseText)
{
    switch (code) {
    case db::ErrorCode::ServerAccess: return QStringLiteral("ADS Server Zugriffsproblem");
    case db::ErrorCode::TableCorrupt: return QStringLiteral("Tabelle korrupt");
    case db::ErrorCode::IndexCorrupt: return QStringLiteral("Index defekt");
    case db::ErrorCode::FileNotFound: return QStringLiteral("Datei nicht gefunden");
    case db::ErrorCode::DuplicateKey: return QStringLiteral("doppelter Index");
    default: return databaseText;
    }
}

QString adsErrorText(const std::exception& error)
{
    // Only the database layer's own error class carries a code.
    if (typeid(error) != typeid(db::DbError))
        return QString::fromUtf8(error.what());
    // The exact type test above makes this cast valid; a class derived from DbError fails that
    // test and shows its what() instead.
    const auto& dbError = static_cast<const db::DbError&>(error);
    // The engine's text comes first; the message stands in when that is empty.
    const QString own = dbError.engineText().isEmpty() ? dbError.message() : dbError.engineText();
    return adsErrorText(dbError.code(), own);
}

void ShowADSError(const std::exception& error)
{
    showError(adsErrorText(error));
}

} // namespace kh
