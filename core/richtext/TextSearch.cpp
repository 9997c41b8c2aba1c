/*
 * Finds and replaces by asking QTextDocument::find from a character position and editing through
 * the cursor it returns. The searching functions turn an empty text away first, and a null cursor
 * means no match.
 */
#include "core/richtext/TextSearch.h"

#include <QTextCursor>
#include <QTextDocument>

namespace kh::richtext {

QTextCursor findNext(const QTextDocument& document, const QTextCursor& selection, const QString& text)
{
    if (text.isEmpty())
        return QTextCursor();
    const int from = selection.hasSelection() ? selection.selectionEnd() : 0;
    return document.find(text, from, QTextDocument::FindCaseSensitively);
}

QTextCursor replaceFirst(QTextDocument& document, const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return QTextCursor();
    QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return found;
    found.insertText(replacement);
    return found;
}

int replaceAll(QTextDocument& document, const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return 0;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    int count = 0;
    int from = 0;
    for (;;) {
        QTextCursor found = document.find(text, from, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        found.insertText(replacement);
        // insertText replaces the selected match and leaves the cursor behind the new text, so
        // replacing a with aa resumes after the aa; searching from the match's start again would
        // not end.
        from = found.position();
        ++count;
    }
    edit.endEditBlock();
    return count;
}

QString notFoundText(const QString& text)
{
    return QStringLiteral("Nicht gefunden \"") + text + QStringLiteral("\" im Text");
}

} // namespace kh::richtext
