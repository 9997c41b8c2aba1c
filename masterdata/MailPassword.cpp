/*
 * Encrypts and decrypts the mail password with a key read from a file. Protecting creates the key
 * file if needed and builds marker + Base64(nonce + cipher); revealing checks the marker, splits
 * the bytes at the same places and decrypts them. Both directions depend on this layout and on the
 * same key file.
 */
#include "masterdata/MailPassword.h"

#include "core/app/ErrorTags.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace kh {

namespace {

const QString kMarker = QStringLiteral("KHMAIL1:");

void initSodium()
{
    // sodium_init returns 1 when the library is already initialised, so calling this before each
    // operation is fine; only a negative value is a failure.
    if (sodium_init() < 0)
        throw TaggedError(QStringLiteral("libsodium kann nicht initialisiert werden"));
}

QByteArray readKey(const QString& keyFile, bool create)
{
    QFile f(keyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        // A damaged key file is reported and not replaced, because passwords encrypted with the
        // old key could not be read with a new one.
        throw TaggedError(QStringLiteral("Schlüsseldatei %1 ist ungültig").arg(keyFile));
    }
    if (!create)
        throw TaggedError(QStringLiteral("Schlüsseldatei %1 fehlt").arg(keyFile));
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half-written
    // key under this name.
    QSaveFile out(keyFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(key.toBase64() + "\n") < 0 || !out.commit())
        throw TaggedError(QStringLiteral("Schlüsseldatei %1 kann nicht geschrieben werden").arg(keyFile));
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

} // namespace

bool isProtectedMailPassword(const QString& stored)
{
    return stored.startsWith(kMarker);
}

QString protectMailPassword(const QString& password, const QString& keyFile)
{
    if (password.isEmpty())
        return {};
    initSodium();
    const QByteArray key = readKey(keyFile, true);
    const QByteArray plain = password.toUtf8();
    // A nonce must not be used twice with the same key. As it is drawn anew for each call, the
    // same password gives a different stored text each time.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray cipher(plain.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(cipher.data()),
                          reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    // An 8-byte password gives 24 bytes of cipher with its 16-byte MAC; with the 24-byte nonce
    // that is 48 bytes, or 64 Base64 characters after the marker.
    return kMarker + QString::fromLatin1((nonce + cipher).toBase64());
}

QString revealMailPassword(const QString& stored, const QString& keyFile)
{
    if (!isProtectedMailPassword(stored))
        return stored;
    initSodium();
    const QByteArray key = readKey(keyFile, false);
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Shorter data cannot hold nonce and MAC, and the size of plain below would become negative.
    if (raw.size() < overhead)
        throw TaggedError(QStringLiteral("Passwort kann nicht gelesen werden"));
    QByteArray plain(raw.size() - overhead, '\0');
    // The MAC is checked as well, so a wrong key or an altered value ends in the error and not in
    // garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(raw.constData()) + crypto_secretbox_NONCEBYTES,
                                   size_t(raw.size() - crypto_secretbox_NONCEBYTES),
                                   reinterpret_cast<const unsigned char*>(raw.constData()),
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        throw TaggedError(QStringLiteral("Passwort kann nicht gelesen werden"));
    return QString::fromUtf8(plain);
}

} // namespace kh
