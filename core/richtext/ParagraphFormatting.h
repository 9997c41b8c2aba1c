#pragma once
// Paragraph formats on the editor's selection: every paragraph the selection
// touches (the cursor's one when nothing is selected) takes the change; what
// the selection shows is its first paragraph's format.

#include "core/richtext/TextUnits.h"

#include <functional>

class QTextCursor;

namespace kh::richtext {

ParagraphIndents selectionIndents(const QTextCursor& selection);
void changeSelectionIndents(QTextCursor& selection, const std::function<void(ParagraphIndents&)>& change);

bool selectionHasBullets(const QTextCursor& selection);
void setSelectionBullets(QTextCursor& selection, bool on);

} // namespace kh::richtext
