#pragma once
// Small pieces of the document entry windows' header panels.

#include <QString>

class QWidget;

namespace kh {

// control with its caption in front, in one box (the caption is the control's buddy).
QWidget* mitBeschriftung(QWidget* parent, const QString& text, QWidget* control);

} // namespace kh
