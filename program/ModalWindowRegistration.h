#pragma once
// Registers a window class for its menu entry: the entry creates the window
// (an error carries the create tag), shows it modally under the entry's
// caption and frees it afterwards.

#include "program/HookList.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace kh {

// A window the wiring built, its hooks reported under its menu class
// (hooksOf of its own class, see WindowHooks.h).
template<class Window>
std::unique_ptr<Window> reported(const QString& windowClass, std::unique_ptr<Window> window)
{
    reportHooks(windowClass, hooksOf(*window));
    return window;
}

template<class Create>
void openModal(const QString& windowClass, const QString& createTag, Create create)
{
    TFRM_MENUE::registerWindow(windowClass, [createTag, create](QWidget* owner, const MenuEntryDef& entry) {
        std::unique_ptr<QDialog> window;
        if (!runTagged(createTag, [&] { window = create(owner); }) || !window)
            return;
        window->setWindowTitle(entry.windowCaption);
        window->exec();
    });
}

} // namespace kh
