#pragma once
// F4 in an edit opens its pick list.

#include <functional>

class QWidget;

namespace kh {

// Runs pick when F4 is pressed in edit (the key goes no further).
void onF4(QWidget* edit, std::function<void()> pick);

} // namespace kh
