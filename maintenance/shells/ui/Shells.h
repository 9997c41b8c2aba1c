#pragma once
// The main windows of the four programs of their own, each the main
// program's window with its standalone switch set: the start-up of
// ShellStartup at creation and at the first activation, the program's
// caption, and the database closed with the window. Each answers null when
// the program ends at creation (no argument, unknown tenant, no tenant
// picked); the window then was never shown.

#include "maintenance/shells/ui/ShellStartup.h"

#include "core/ui/ProgramStartup.h"

#include <QDialog>

#include <memory>

class TDMREORG;
class TDM_DB;

namespace kh {
class TDMABSCHLUSS;
class TDMCHECK;
}

namespace kh::shells {

// The data modules each program starts: the base ones and its own, in the
// start-up order's table.
ModuleFactories pruefungModules();
ModuleFactories indexModules();
ModuleFactories abschlussModules();
ModuleFactories agenturModules();

// KHPRUEFUNG: "Datenprüfung [<tenant>][<user>]"; its first activation reads
// the parameters through the master-data parameter table.
std::unique_ptr<QDialog> createPruefungWindow(TDM_DB& dm, TDMCHECK& check, const QStringList& arguments,
                                              const ShellHooks& hooks);
// KHINDEX: "Datenreorganisation - [<tenant directory>]", the plain log and its error panel.
std::unique_ptr<QDialog> createIndexWindow(TDM_DB& dm, TDMREORG& reorg, const QStringList& arguments,
                                           const ShellHooks& hooks);
// KHABSCHLUSS: "Jahresabschluss -[<tenant>]" and the closing's own texts.
std::unique_ptr<QDialog> createAbschlussWindow(TDM_DB& dm, TDMABSCHLUSS& abschluss, const QStringList& arguments,
                                               const ShellHooks& hooks);
// KHAGENTUR: "Agentur/Auftragsverwaltung-[<tenant>] [User: <user>]" on the
// program's order module. Its window needs the open database to be built, so
// the database and the user check come at creation here; null also when the
// user is refused. An error of a closing its close button starts carries
// "AUF-(10) " in front.
std::unique_ptr<QDialog> createAgenturWindow(TDM_DB& dm, const QStringList& arguments, const ShellHooks& hooks);

} // namespace kh::shells
