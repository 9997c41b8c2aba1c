#pragma once
// The program the desktop has registered for a document. The desktop is
// asked through xdg-mime: first the document's type, then the application
// that opens that type by default; the application's .desktop entry then
// names the command. A desktop without xdg-mime has no registered programs.

#include <QString>
#include <QStringList>

namespace kh {

enum class ProgramLookup {
    Found,
    FileMissing,  // the directory exists, the document does not
    PathMissing,  // the document's directory does not exist
    NoProgram,    // nothing registered for the document's type
};

struct RegisteredProgram
{
    ProgramLookup status = ProgramLookup::NoProgram;
    // The document as found on disk (its spelling may differ in case from
    // the name asked for); empty unless the document exists.
    QString document;
    // The command of the registered application and its arguments with the
    // document put in where the entry asks for a file or URL; when the entry
    // asks for none, the document comes last.
    QString program;
    QStringList arguments;
};

RegisteredProgram registeredProgram(const QString& file);

// The command line of a .desktop entry's Exec value split into words, with
// the document put in for the field codes %f %F %u %U, "%%" as "%" and the
// other field codes dropped. Empty when the value holds no command.
QStringList desktopExecCommand(const QString& exec, const QString& document);

} // namespace kh
