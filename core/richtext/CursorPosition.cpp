/*
 * Converts a document position to a line and column by adding up the lines of all paragraphs
 * before it and then searching the layout of its own paragraph.
 */
#include "core/richtext/CursorPosition.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace kh::richtext {

namespace {

int linesOf(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    return layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
}

} // namespace

LineColumn lineColumnAt(const QTextDocument& document, int position)
{
    const QTextBlock at = document.findBlock(position);
    if (!at.isValid())
        return {};
    int line = 0;
    for (QTextBlock block = document.begin(); block.isValid() && block != at; block = block.next())
        line += linesOf(block);
    int lineStart = at.position();
    const QTextLayout* layout = at.layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine inBlock = layout->lineForTextPosition(position - at.position());
        if (inBlock.isValid()) {
            line += inBlock.lineNumber();
            lineStart += inBlock.textStart();
        }
    }
    // With a paragraph starting at 100 whose second line starts at offset 40, position 145 gives
    // column 145 - 140 + 1 = 6.
    return {line + 1, position - lineStart + 1};
}

QString cursorPositionText(const LineColumn& at)
{
    return QString::asprintf("Zeile: %3d   Spalte: %3d", at.line, at.column);
}

} // namespace kh::richtext
