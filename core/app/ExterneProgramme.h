#pragma once
// The list of further programs of the installation that the user starts from
// "externe Programme". It lives in KISTENHOF.INI of the program directory
// (section "Frm_ExtProg", the list's count and one key per entry), so every
// tenant and every user of the installation sees the same list.

#include <QString>
#include <QStringList>

namespace kh {

QStringList leseExterneProgramme(const QString& iniFile);
// False when the file could not be written.
bool schreibeExterneProgramme(const QString& iniFile, const QStringList& programme);

// The arguments an external program gets: the tenant's data directory
// ending in "/" and the tenant's name, each one argument of its own, so a
// blank or a quote in either stays inside its argument.
QStringList GetParameter(const QString& datenVerzeichnis, const QString& mandantName);

} // namespace kh
