#pragma once
// Starting a satellite program from the main menu: the program file of the
// program directory, given the tenant number and the user name as its two
// arguments, and waited for while the main window keeps painting.

#include <QString>
#include <QStringList>

namespace kh {

// The standard arguments of every satellite: the tenant number in decimal
// without leading zeros and the user name as typed at login. They are passed
// as an argument list, so blanks and quotes in the name arrive unchanged.
QStringList satelliteArguments(int tenantNumber, const QString& userName);

// The name the clerk knows a program by: the file name without folder and
// without ".EXE" ("KHBACKUP.EXE" -> "KHBACKUP").
QString satelliteName(const QString& programFile);

// True when programDirectory holds the program (see resolveProgramFile).
bool satelliteAvailable(const QString& programDirectory, const QString& programFile);

// Starts programDirectory + programFile with the standard arguments and waits
// for its end. A program this installation does not have yet is reported as
// not yet available (by its name, without path) and nothing is started;
// another failure to start is reported with the system's text. False when
// the program is not there.
bool startSatellite(const QString& programDirectory, const QString& programFile,
                    int tenantNumber, const QString& userName);

} // namespace kh
