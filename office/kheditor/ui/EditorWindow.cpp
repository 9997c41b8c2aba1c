/*
 * Turns the command line into a prepared window: the start directory is set first, then a file is
 * opened if editorStart found one. The caller owns the window and shows it.
 */
#include "office/kheditor/ui/EditorWindow.h"

#include "office/kheditor/rules/EditorStart.h"

namespace kh::kheditor {

std::unique_ptr<kh::TMainForm> createEditorWindow(const QStringList& arguments, const QString& programDirectory)
{
    auto window = std::make_unique<kh::TMainForm>();
    const EditorStart start = editorStart(arguments, programDirectory);
    window->setStartDirectory(start.startDirectory);
    if (!start.file.isEmpty())
        window->PerformFileOpen(start.file);
    return window;
}

} // namespace kh::kheditor
