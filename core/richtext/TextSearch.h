#pragma once
// Searching and replacing in the editor's text, always matching case.

#include <QString>

class QTextCursor;
class QTextDocument;

namespace kh::richtext {

// The next occurrence after the selection's end (from the text's start when
// nothing is selected) up to the end of the text; a null cursor when there
// is none or the text is empty.
QTextCursor findNext(const QTextDocument& document, const QTextCursor& selection, const QString& text);

// Replaces the first occurrence in the whole text; returns the cursor after
// the replacement (null when the text does not occur).
QTextCursor replaceFirst(QTextDocument& document, const QString& text, const QString& replacement);

// Replaces every occurrence from the start to the end, each once (a
// replacement holding the text is not searched again), as one undo step.
// Returns how many were replaced.
int replaceAll(QTextDocument& document, const QString& text, const QString& replacement);

// "Nicht gefunden "<text>" im Text"
QString notFoundText(const QString& text);

} // namespace kh::richtext
