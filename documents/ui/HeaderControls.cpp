/*
 * Puts a caption and its control side by side in a new box under parent, which takes over the
 * control.
 */
#include "documents/ui/HeaderControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace kh {

QWidget* mitBeschriftung(QWidget* parent, const QString& text, QWidget* control)
{
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, box);
    label->setBuddy(control);
    l->addWidget(label);
    // Stretch 1 gives spare width to the control.
    l->addWidget(control, 1);
    control->setParent(box);
    return box;
}

} // namespace kh
