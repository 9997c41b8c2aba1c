#pragma once
// The mail password of the mail-server row is stored encrypted (libsodium
// secretbox) with a key kept in a file of the installation, never in the
// database. A value without the marker is a readable password of an older
// installation and is taken as it is.

#include <QString>

namespace kh {

// Encrypts password with the key of keyFile (created with a random key when
// missing). An empty password stays empty.
QString protectMailPassword(const QString& password, const QString& keyFile);
// Decrypts a stored value; a value without the marker comes back unchanged.
// Throws when the value is marked but cannot be decrypted with this key.
QString revealMailPassword(const QString& stored, const QString& keyFile);
bool isProtectedMailPassword(const QString& stored);

} // namespace kh
