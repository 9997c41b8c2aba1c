#pragma once
// Enter as in the office programs of old: in a window that asks for it,
// Enter moves to the next control and Shift+Enter to the previous one. A
// push button keeps Enter as its click, a multi-line text and a list or grid
// keep it for themselves.

class QWidget;

namespace kh {

// For the window and every control in it, also those added later; ends with the window.
void installEnterMovesFocus(QWidget* window);

} // namespace kh
