#pragma once
// Registers a window class for its menu entry: the entry creates the window
// (an error carries the create tag), shows it modally under the entry's
// caption and frees it afterwards.

#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace kh {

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
