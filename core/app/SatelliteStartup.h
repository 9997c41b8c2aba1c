#pragma once
// The start-up every satellite program takes before its main window works:
// the command line (tenant number, user name), the tenant, the tenant
// database at first activation, and who the user is.
//
// The user named on the command line is taken only while that user is
// logged in on this computer (USERTABLE status 1, this computer's name) and
// holds the program's menu right; anyone else is asked to log in, so a
// command line typed by hand cannot borrow another user's rights.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDM_DB;

namespace kh {

class SingleInstance;

class SatelliteStartup
{
public:
    // arguments: the command line without the program's own name.
    SatelliteStartup(TDM_DB& dm, QStringList arguments);
    ~SatelliteStartup();

    // The single-instance guard, for the programs that switch it on (before
    // Erstellen): false when the program already runs for this desktop user;
    // that instance was handed the arguments (zweiterStart runs there) and
    // this one is to end.
    bool EinzigeInstanz(const QString& program, const std::function<void(const QStringList&)>& zweiterStart);

    // Creation: false (after the message) when the program must end:
    // "Programm kann nur aus KISTENHOF gestartet werden !" without arguments,
    // "Konnte Mandantennummer nicht finden" for an unknown tenant.
    bool Erstellen();
    // First activation: opens the tenant database ("Programm wird beendet !"
    // when that fails) and settles the user. menuEntry: the program's entry
    // in the main menu's rights list. login asks for name and password and
    // returns false when the user gives up.
    using Login = std::function<bool(QString& name, QString& password)>;
    bool Aktivieren(int menuEntry, const Login& login);

    // Argument 2 cut to 10 characters, "TEMP" when missing.
    const QString& user() const { return m_user; }
    const QString& mandantName() const { return m_name; }
    const QString& mandantVerzeichnis() const { return m_dir; }

private:
    bool commandLineUser(int menuEntry);

    TDM_DB& m_dm;
    QStringList m_args;
    QString m_user, m_name, m_dir;
    std::unique_ptr<SingleInstance> m_instance;
};

} // namespace kh
