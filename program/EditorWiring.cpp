/*
 * Registers the callback behind the menu's editor entry, which reports the window's hook list
 * first and then opens the editor.
 */
#include "program/EditorWiring.h"
#include "program/WindowHooks.h"

#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TMainForm.h"

namespace kh {

void registerEditorWindow()
{
    TFRM_MENUE::registerWindow(QStringLiteral("TMainForm"), [](QWidget*, const MenuEntryDef&) {
        reportHooks(QStringLiteral("TMainForm"), noHooks(QStringLiteral("TMainForm")));
        ShowEditor();
    });
}

} // namespace kh
