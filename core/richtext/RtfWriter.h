#pragma once
// Writes a text document as RTF in the Windows-1252 code page: a font and a
// colour table, per paragraph its alignment, indents and bullet, per run of
// text font, size, colour, bold, italic, underline and strike-out.
// Characters beyond the code page are written as \uN with '?' for readers
// that do not know it.

#include <QByteArray>

class QTextDocument;

namespace kh::richtext {

QByteArray writeRtf(const QTextDocument& document);

// The text as RTF writes it: code page characters as \'hh, others as \uN?,
// and the characters RTF reserves escaped.
QByteArray rtfEscaped(const QString& text);

} // namespace kh::richtext
