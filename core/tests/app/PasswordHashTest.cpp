/*
 * Checks how a typed password is compared with a stored one, which is either a salted Argon2id
 * hash or an old clear value. checkPassword() tells the two forms apart by the stored text and
 * reports a clear match separately, and passwordHashOutdated() says which stored values are due
 * for a new hash.
 */
#include "core/app/PasswordHash.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(PasswordHash, SaltedHashChecksAndRejects)
{
    const QString a = hashPassword(QStringLiteral("Gürke 12"));
    const QString b = hashPassword(QStringLiteral("Gürke 12"));
    // Equal passwords give different hashes, so two hashes must not be compared as strings; only
    // checkPassword() can decide.
    EXPECT_NE(a, b); // salted
    EXPECT_TRUE(a.startsWith("$argon2id$"));
    EXPECT_FALSE(a.contains("Gürke"));
    EXPECT_LE(a.size(), passwordHashMaxLength());
    EXPECT_EQ(checkPassword(a, QStringLiteral("Gürke 12")), PasswordCheck::Match);
    EXPECT_EQ(checkPassword(a, QStringLiteral("gürke 12")), PasswordCheck::Mismatch);
    EXPECT_EQ(checkPassword(a, QString()), PasswordCheck::Mismatch);
    EXPECT_FALSE(passwordHashOutdated(a));
}

TEST(PasswordHash, OldClearValuesMatchExactlyAndAskForAnUpgrade)
{
    struct Case { const char* stored; const char* typed; PasswordCheck expected; };
    // Neither case nor a trailing blank is forgiven. The hash prefix decides before any comparison
    // of clear text, so even identical text is rejected there.
    const Case cases[] = {
        {"pelit", "pelit", PasswordCheck::MatchedClear},
        {"pelit", "Pelit", PasswordCheck::Mismatch},
        {"pelit", "pelit ", PasswordCheck::Mismatch},
        {"", "", PasswordCheck::MatchedClear},
        {"$argon2id$kaputt", "$argon2id$kaputt", PasswordCheck::Mismatch}, // a damaged hash is no clear value
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPassword(QString::fromUtf8(c.stored), QString::fromUtf8(c.typed)), c.expected)
            << c.stored << " / " << c.typed;
    EXPECT_TRUE(passwordHashOutdated(QStringLiteral("pelit")));
}
