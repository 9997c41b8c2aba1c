#include "office/kheditor/rules/EditorStart.h"

#include <QDir>
#include <QFileInfo>

namespace kh::kheditor {

EditorStart editorStart(const QStringList& arguments, const QString& programDirectory)
{
    EditorStart s;
    s.startDirectory = programDirectory;
    if (arguments.isEmpty())
        return s;
    const QFileInfo given(arguments.first());
    if (given.isDir()) {
        s.startDirectory = given.absoluteFilePath();
    } else if (given.isFile()) {
        s.file = given.absoluteFilePath();
        s.startDirectory = given.absolutePath();
    } else if (given.absoluteDir().exists()) {
        // A file not there (any more): its folder is still the place to look.
        s.startDirectory = given.absolutePath();
    }
    return s;
}

} // namespace kh::kheditor
