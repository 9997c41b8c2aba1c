#include "core/ui/ShowADSError.h"

#include "core/db/DbError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kh;

TEST(ShowADSError, KnownCodesHaveGermanTexts)
{
    const std::pair<int, const char*> cases[] = {
        {7013, "ADS Server Zugriffsproblem"},
        {7016, "Tabelle korrupt"},
        {7017, "Index defekt"},
        {7041, "Datei nicht gefunden"},
        {7057, "doppelter Index"},
        {5035, "eigener Text"},
        {0, "eigener Text"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(adsErrorText(code, QStringLiteral("eigener Text")), QString::fromUtf8(text))
            << code;
}

TEST(ShowADSError, OtherErrorsShowTheirOwnMessage)
{
    EXPECT_EQ(adsErrorText(std::runtime_error("Fehler 7057 irgendwo")),
              QStringLiteral("Fehler 7057 irgendwo"));
}

TEST(ShowADSError, DatabaseErrorsAreMappedByTheirCode)
{
    EXPECT_EQ(adsErrorText(db::DbError(db::ErrorCode::DuplicateKey, QStringLiteral("UNIQUE constraint failed"))),
              QStringLiteral("doppelter Index"));
    // Any other code shows the engine's own text, or the message without one.
    EXPECT_EQ(adsErrorText(db::DbError(db::ErrorCode::RecordLocked, QStringLiteral("gesperrt"),
                                       QStringLiteral("database is locked"))),
              QStringLiteral("database is locked"));
    EXPECT_EQ(adsErrorText(db::DbError(db::ErrorCode::InvalidSql, QStringLiteral("ungültiger Name"))),
              QStringLiteral("ungültiger Name"));
}
