#pragma once
// The start-up the four programs of their own share (the data check, the
// table service, the year-end closing and the order entry, each the main
// program's window on its own): the command line (argument 1 the tenant
// number, argument 2 the user where the program reads one), the tenant, and
// at the window's first activation the database and the user check. A user
// the check refuses (wrong password, no right for the window's menu entry)
// ends the program with "Programm wird beendet !" before anything is read.

#include "core/app/SatelliteStartup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDM_DB;

namespace kh::shells {

struct ShellProgram
{
    QString name;                        // "KHPRUEFUNG"
    int menuEntry = 0;                   // the window's entry in the main menu's rights list
    bool readsUser = true;               // argument 2 (KHINDEX reads none and always asks)
    bool pickerWithoutArguments = false; // no argument: the tenant picker instead of the refusal
    QString applicationTitle;            // the application's title, set at the start; empty: none set
};

struct ShellHooks
{
    SatelliteStartup::Login login;              // name and password; false: given up
    std::function<QString()> mandantWaehlen;    // the tenant picker: the number, "0" for none
};

// The programs and their menu entries.
ShellProgram pruefungProgram();    // KHPRUEFUNG, "Datenpruefung"
ShellProgram indexProgram();       // KHINDEX, "Reorganisation", which is also its application title
ShellProgram abschlussProgram();   // KHABSCHLUSS, "Archivierung"
ShellProgram agenturProgram();     // KHAGENTUR, "Auftrag"

class ShellStartup
{
public:
    ShellStartup(TDM_DB& dm, ShellProgram program, QStringList arguments, ShellHooks hooks);
    ~ShellStartup();

    // The window's creation: the program's application title first (the
    // application's display name, which the window system shows with its
    // windows), then the tenant from argument 1 (or the picker). False,
    // after the message, when the program must end; the user is then the
    // command line's ("TEMP" without one) in the central data module.
    bool Erstellen();
    // The first activation: the database, then the user check. False when
    // the program must end; the database is then closed again.
    bool Aktivieren();
    // The end: the datasets, then the database.
    void Beenden();

    const QString& user() const { return m_user; }
    const QString& mandantName() const { return m_name; }
    const QString& mandantVerzeichnis() const { return m_dir; }
    const ShellProgram& program() const { return m_program; }

private:
    TDM_DB& m_dm;
    ShellProgram m_program;
    QStringList m_args;
    ShellHooks m_hooks;
    std::unique_ptr<SatelliteStartup> m_start;
    QString m_user, m_name, m_dir;
    bool m_open = false;
};

} // namespace kh::shells
