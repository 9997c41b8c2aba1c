#pragma once
// Starting other programs. Programs are always started directly with an
// argument list, never through a shell command line, so blanks, quotes and
// other special characters in arguments arrive unchanged.
//
// Program files are looked up without regard to case, and a name written
// with ".EXE" also finds the Linux program without the suffix
// ("KHBACKUP.EXE" finds "khbackup"). A file that is not executable is a
// document: it is handed to the desktop's opener and not waited for.

#include <QString>
#include <QStringList>

namespace kh {

// The program file that `file` names (see above); empty when there is none.
QString resolveProgramFile(const QString& file);

// Starts without waiting. True when the program (or the document's opener)
// was started.
bool dwAppExec(const QString& file, const QStringList& arguments);

// Starts and waits for the end, checking every 50 ms and meanwhile letting
// the caller's windows repaint (user input to them stays queued until the
// program ends). The started program inherits the current directory.
// Returns the system's error text when the program could not be started,
// an empty text otherwise; showing it is the caller's business.
QString dwExecAndWait(const QString& file, const QStringList& arguments);

// Handles pending events of the calling thread except user input, so windows
// repaint while the caller waits.
void dwProcessMessages();

// The directory of the running executable with a trailing "/" (its case kept:
// Linux paths must not be upper-cased).
QString dwGetAppDir();

} // namespace kh
