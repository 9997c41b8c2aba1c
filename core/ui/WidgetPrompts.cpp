/*
 * Turns a prompt request into a modal message box and the pressed button back into the caller's
 * bit. One table of bit and button pairs serves both directions, so a button added there is
 * offered and answered alike.
 */
#include "core/ui/WidgetPrompts.h"

#include <QApplication>
#include <QMessageBox>

namespace kh {

namespace {
QMessageBox::Icon iconOf(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Warning: return QMessageBox::Warning;
    case PromptKind::Error: return QMessageBox::Critical;
    case PromptKind::Confirmation: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}
} // namespace

int WidgetPrompts::show(PromptKind kind, const QString& title, const QString& text, int buttons)
{
    static const std::pair<int, QMessageBox::StandardButton> map[] = {
        {PromptOk, QMessageBox::Ok},
        {PromptYes, QMessageBox::Yes},
        {PromptNo, QMessageBox::No},
        {PromptCancel, QMessageBox::Cancel},
    };
    QMessageBox box(iconOf(kind), title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto& [bit, button] : map)
        if (buttons & bit)
            box.addButton(button);
    // A mask with none of the known bits still gets a button to close the box with; pressing it
    // answers PromptOk although the caller did not ask for it.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return 0;
    const QMessageBox::StandardButton pressed = box.standardButton(const_cast<QAbstractButton*>(clicked));
    for (const auto& [bit, button] : map)
        if (pressed == button)
            return bit;
    return 0;
}

} // namespace kh
