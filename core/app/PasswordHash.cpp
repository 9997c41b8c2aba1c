/*
 * Makes and checks password hashes with libsodium. Each function that calls into the library
 * initialises it first. Checking and the test for outdated hashes both branch on the prefix of the
 * stored text, which separates hashes from old clear values.
 */
#include "core/app/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

#include <mutex>
#include <stdexcept>

namespace kh {

namespace {

void initSodium()
{
    static std::once_flag once;
    // When the initialisation throws, call_once leaves the flag unset, so the next call tries
    // again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium kann nicht initialisiert werden");
    });
}

constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

} // namespace

int passwordHashMaxLength()
{
    // The library's size counts the closing zero byte, which the column does not store.
    return crypto_pwhash_STRBYTES - 1;
}

// A fresh random salt goes into every hash, so the same password gives a different text each time;
// compare with checkPassword, never by equality.
QString hashPassword(const QString& password)
{
    initSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), size_t(bytes.size()), OpsLimit, MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("Passwort kann nicht verschlüsselt werden (Speicher)");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

PasswordCheck checkPassword(const QString& stored, const QString& typed)
{
    initSodium();
    const QByteArray typedBytes = typed.toUtf8();
    if (isPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        // Salt and limits are taken from the stored hash itself, so hashes made with other limits
        // still verify.
        return crypto_pwhash_str_verify(hash.constData(), typedBytes.constData(), size_t(typedBytes.size())) == 0
            ? PasswordCheck::Match
            : PasswordCheck::Mismatch;
    }
    // An old clear value: compared exactly (case-sensitive), in constant time.
    const QByteArray storedBytes = stored.toUtf8();
    // sodium_memcmp takes one length for both sides, so unequal sizes must be ruled out first.
    if (storedBytes.size() != typedBytes.size())
        return PasswordCheck::Mismatch;
    return sodium_memcmp(storedBytes.constData(), typedBytes.constData(), size_t(storedBytes.size())) == 0
        ? PasswordCheck::MatchedClear
        : PasswordCheck::Mismatch;
}

bool passwordHashOutdated(const QString& stored)
{
    initSodium();
    if (!isPasswordHash(stored))
        return true;
    const QByteArray hash = stored.toLatin1();
    // Nonzero means other limits or a hash the library cannot read; both call for a new one.
    return crypto_pwhash_str_needs_rehash(hash.constData(), OpsLimit, MemLimit) != 0;
}

} // namespace kh
