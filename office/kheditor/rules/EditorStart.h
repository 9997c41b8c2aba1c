#pragma once
// What the editor program makes of its command line: a file is opened, a
// directory is where the open and save dialogs start, and without either
// the dialogs start in the program directory with a new document.

#include <QString>
#include <QStringList>

namespace kh::kheditor {

struct EditorStart
{
    QString file;            // opened at once; empty: "Neues Dokument"
    QString startDirectory;  // where the dialogs start
};

EditorStart editorStart(const QStringList& arguments, const QString& programDirectory);

} // namespace kh::kheditor
