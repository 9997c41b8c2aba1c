#pragma once
// The files of the editor: a file whose bytes are RTF is read as rich text,
// any other as plain text (UTF-8 when it starts with the UTF-8 byte-order
// mark, Windows-1252 otherwise). A name ending in ".txt" is saved as plain
// text, every other as RTF. Files are written under a temporary name and
// renamed when complete, so a failed save leaves the old file whole.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace kh::richtext {

// Plain text of a file's bytes, and the bytes of a plain text: Windows-1252
// with CR LF, or UTF-8 with byte-order mark when the text holds characters
// Windows-1252 has not (so nothing typed is lost as '?').
QString decodePlainText(const QByteArray& bytes);
QByteArray encodePlainText(const QString& text);

// The document's text with paragraphs and line breaks as '\n' (non-breaking
// blanks stay what they are).
QString plainTextOf(const QTextDocument& document);

// Whether a file of that name is saved as plain text.
bool savesAsPlainText(const QString& fileName);

// Reads the file into the document. Returns an error text (empty on success);
// the document is left alone when the file cannot be read.
QString loadDocument(const QString& fileName, QTextDocument& document);
// Writes the document; returns an error text (empty on success).
QString saveDocument(const QString& fileName, const QTextDocument& document);

} // namespace kh::richtext
