#pragma once
// The menu's "Editor": the rich-text editor window, opened modally. It needs
// no data module.

namespace kh {

void registerEditorWindow();

} // namespace kh
