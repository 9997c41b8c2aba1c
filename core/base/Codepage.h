#pragma once
// Conversions at the file boundary for the Windows code pages that the
// system's files use: ANSI files are Windows-1252, DOS files are CP850.
// Characters a code page cannot hold become '?'.

#include <QByteArray>
#include <QString>

namespace kh {

enum class Codepage { Utf8, Windows1252, Cp850 };

QString decode(const QByteArray& bytes, Codepage cp);
QByteArray encode(const QString& text, Codepage cp);

inline QString fromAnsi(const QByteArray& bytes) { return decode(bytes, Codepage::Windows1252); }
inline QByteArray toAnsi(const QString& text) { return encode(text, Codepage::Windows1252); }

} // namespace kh
