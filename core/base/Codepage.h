#pragma once
// Conversions at the file boundary for the Windows code pages that the
// system's files use: ANSI files are Windows-1252, DOS files are CP850,
// Central European (Polish) word files Windows-1250.
// Characters a code page cannot hold become '?'.

#include <QByteArray>
#include <QString>

namespace kh {

enum class Codepage { Utf8, Windows1252, Cp850, Windows1250 };

QString decode(const QByteArray& bytes, Codepage cp);
QByteArray encode(const QString& text, Codepage cp);
// Whether every character of the text has a place in the code page (encode
// would write no '?' for it).
bool canEncode(const QString& text, Codepage cp);

// Files that may have been saved either way: UTF-8 when the bytes are valid
// UTF-8 (a byte-order mark is dropped), otherwise the fallback code page.
QString decodeUtf8Or(const QByteArray& bytes, Codepage fallback);

inline QString fromAnsi(const QByteArray& bytes) { return decode(bytes, Codepage::Windows1252); }
inline QByteArray toAnsi(const QString& text) { return encode(text, Codepage::Windows1252); }

} // namespace kh
