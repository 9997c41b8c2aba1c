#pragma once
// Reads RTF into a text document: the font and colour tables, character
// formats (font, size, colour, bold, italic, underline, strike-out),
// paragraph formats (alignment, indents, bullets), \'hh bytes in the
// Windows-1252 code page and \uN characters with their fallback skipped.
// Destinations it does not show (style sheets, pictures, \* destinations it
// does not know ...) are skipped whole. Groups deeper than a fixed limit
// share the state of the deepest one, so no file can make the reader's
// memory grow with its nesting. A file that breaks off or holds a malformed
// control is read up to that point.

#include <QByteArray>

class QTextDocument;

namespace kh::richtext {

struct RtfReadResult
{
    bool complete = true;     // false: the file broke off or held a fault
    qsizetype stoppedAt = -1; // byte offset where reading stopped early
};

// Whether the bytes are RTF at all (they begin with "{\rtf").
bool isRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF's.
RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& document);

} // namespace kh::richtext
