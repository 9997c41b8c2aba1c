#pragma once
// Passwords of program users are kept only as salted, slow hashes (Argon2id,
// libsodium's encoded form "$argon2id$v=19$m=...,t=...,p=...$salt$hash").
// Old user tables may still hold clear values; they are accepted once and
// replaced by a hash at that login.

#include <QString>

namespace kh {

// Longest encoded hash (the password column must hold this many characters).
int passwordHashMaxLength();

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);

enum class PasswordCheck {
    Mismatch,
    Match,        // against a hash
    MatchedClear, // against an old clear value: store a hash now
};

PasswordCheck checkPassword(const QString& stored, const QString& typed);

// True for a hash made with weaker settings than today's (worth replacing at login).
bool passwordHashOutdated(const QString& stored);

} // namespace kh
