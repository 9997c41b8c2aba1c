#pragma once
// Where the cursor stands, as the editor's status bar shows it: the line of
// the position counted from 1 (the lines as laid out, so a wrapped paragraph
// has several; a document not laid out yet counts its paragraphs) and the
// column within that line counted from 1.

#include <QString>

class QTextDocument;

namespace kh::richtext {

struct LineColumn
{
    int line = 1;
    int column = 1;
};

LineColumn lineColumnAt(const QTextDocument& document, int position);

// "Zeile: %3d   Spalte: %3d"
QString cursorPositionText(const LineColumn& at);

} // namespace kh::richtext
