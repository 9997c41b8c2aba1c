/*
 * Reads and changes indents and bullets of the paragraphs under a cursor. Queries look at the
 * first selected paragraph, while changes walk from the first to the last one inside a single edit
 * block, so that one undo takes back the whole change.
 */
#include "core/richtext/ParagraphFormatting.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace kh::richtext {

namespace {

// Visits the paragraphs in document order, whichever way the selection was dragged. The last one
// is compared after its visit and so is included, even when the selection ends right at its start.
template<class Visit>
void forEachSelectedBlock(const QTextCursor& selection, Visit visit)
{
    const QTextDocument* document = selection.document();
    if (!document)
        return;
    const QTextBlock last = document->findBlock(selection.selectionEnd());
    for (QTextBlock block = document->findBlock(selection.selectionStart()); block.isValid();
         block = block.next()) {
        visit(block);
        if (block == last)
            break;
    }
}

QTextBlock firstSelectedBlock(const QTextCursor& selection)
{
    // A cursor without a document yields an invalid block, whose format is the default one and
    // whose list is null.
    return selection.document() ? selection.document()->findBlock(selection.selectionStart()) : QTextBlock();
}

} // namespace

ParagraphIndents selectionIndents(const QTextCursor& selection)
{
    return indentsOf(firstSelectedBlock(selection).blockFormat());
}

void changeSelectionIndents(QTextCursor& selection, const std::function<void(ParagraphIndents&)>& change)
{
    selection.beginEditBlock();
    forEachSelectedBlock(selection, [&](const QTextBlock& block) {
        // Starts from the paragraph's own format, so alignment and other properties survive. The
        // change is called once per paragraph with that paragraph's indents, so a relative step
        // keeps the differences between them.
        QTextBlockFormat format = block.blockFormat();
        ParagraphIndents indents = indentsOf(format);
        change(indents);
        setIndents(format, indents);
        QTextCursor(block).setBlockFormat(format);
    });
    selection.endEditBlock();
}

bool selectionHasBullets(const QTextCursor& selection)
{
    return firstSelectedBlock(selection).textList() != nullptr;
}

void setSelectionBullets(QTextCursor& selection, bool on)
{
    selection.beginEditBlock();
    if (on) {
        if (QTextList* list = firstSelectedBlock(selection).textList()) {
            // Paragraphs without a list join the first one's list; those already in some list stay
            // where they are.
            forEachSelectedBlock(selection, [list](const QTextBlock& block) {
                if (!block.textList())
                    list->add(block);
            });
        } else {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(1);
            selection.createList(format);
        }
    } else {
        forEachSelectedBlock(selection, [](const QTextBlock& block) {
            QTextList* list = block.textList();
            // Paragraphs outside a list are left alone, including their indent level.
            if (!list)
                return;
            list->remove(block);
            // Leaving the list hands its indent level to the paragraph; our
            // indents are the paragraph's margins, so the level goes.
            QTextCursor paragraph(block);
            QTextBlockFormat format = paragraph.blockFormat();
            format.setIndent(0);
            paragraph.setBlockFormat(format);
        });
    }
    selection.endEditBlock();
}

} // namespace kh::richtext
