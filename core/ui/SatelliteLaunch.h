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

// Starts programDirectory + programFile with the standard arguments and waits
// for its end; a program that cannot be started is reported with the
// system's text.
void startSatellite(const QString& programDirectory, const QString& programFile,
                    int tenantNumber, const QString& userName);

} // namespace kh
