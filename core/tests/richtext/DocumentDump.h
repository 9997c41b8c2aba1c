/*
 * Turns a QTextDocument into comparable text by walking its blocks and, inside each block, its
 * fragments, resolving fonts against the document's default font. Two documents therefore need the
 * same default font before their dumps can be expected to agree. Nothing in the document is
 * changed.
 */
#pragma once
// A document written out as text, one line per paragraph and per run of
// text with every format the editor keeps, so that two documents compare
// as strings and a difference shows where it is.

#include "core/richtext/TextUnits.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace kh::test {

inline QString dumpDocument(const QTextDocument& document)
{
    using namespace kh::richtext;
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const ParagraphIndents indents = indentsOf(format);
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        lines << QStringLiteral("P align=%1 first=%2 left=%3 right=%4 bullet=%5")
                     .arg(align == Qt::AlignHCenter ? "center"
                          : align == Qt::AlignRight ? "right"
                          : align == Qt::AlignJustify ? "justify"
                                                      : "left")
                     .arg(indents.first)
                     .arg(indents.left)
                     .arg(indents.right)
                     .arg(block.textList() ? 1 : 0);
        // A paragraph without text has no fragments, so it yields its P line alone and still
        // counts in the comparison.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            // A run "Ende" in Arial, 9 pt, bold and italic, coloured 0/0/200, reads "[Ende] Arial
            // 9pt bold italic #0000c8". An unset colour gives auto, which keeps it distinct from
            // explicit black, #000000.
            lines << QStringLiteral("  [%1] %2 %3pt%4%5%6%7 %8")
                         .arg(it.fragment().text(), familyOf(c, document.defaultFont()))
                         .arg(pointSizeOf(c, document.defaultFont()))
                         .arg(c.fontWeight() >= QFont::DemiBold ? " bold" : "", c.fontItalic() ? " italic" : "",
                              c.fontUnderline() ? " underline" : "", c.fontStrikeOut() ? " strike" : "")
                         .arg(c.foreground().style() == Qt::NoBrush ? QStringLiteral("auto")
                                                                    : c.foreground().color().name());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kh::test
