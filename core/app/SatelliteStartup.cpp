/*
 * Takes a satellite program from its command line to a settled user. Erstellen reads tenant and
 * user name and must succeed before Aktivieren, which opens the tenant database, tries the named
 * user without a password and otherwise repeats the login. Success leaves the database open and
 * the user in m_dm.Benutzer.
 */
#include "core/app/SatelliteStartup.h"

#include "core/app/Prompts.h"
#include "core/app/SingleInstance.h"
#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/Users.h"
#include "core/db/Connection.h"

namespace kh {

SatelliteStartup::SatelliteStartup(TDM_DB& dm, QStringList arguments) : m_dm(dm), m_args(std::move(arguments)) {}

SatelliteStartup::~SatelliteStartup() = default;

bool SatelliteStartup::EinzigeInstanz(const QString& program,
                                      const std::function<void(const QStringList&)>& zweiterStart)
{
    // Kept as a member so that the claim lasts as long as this object; as the connection's context
    // it also ends the callback with itself.
    m_instance = std::make_unique<SingleInstance>(program);
    if (!m_instance->claim(m_args))
        return false;
    if (zweiterStart)
        QObject::connect(m_instance.get(), &SingleInstance::argumentsReceived, m_instance.get(), zweiterStart);
    return true;
}

bool SatelliteStartup::Erstellen()
{
    if (m_args.isEmpty()) {
        showInformation(QStringLiteral("Programm kann nur aus KISTENHOF gestartet werden !"));
        return false;
    }
    // A missing second argument reads as an empty string and becomes "TEMP".
    m_user = m_args.value(1).left(10);
    if (m_user.isEmpty())
        m_user = QStringLiteral("TEMP");
    if (!m_dm.OpenMandantNr(m_args.value(0), m_dir, m_name)) {
        showInformation(QStringLiteral("Konnte Mandantennummer nicht finden"));
        return false;
    }
    return true;
}

bool SatelliteStartup::commandLineUser(int menuEntry)
{
    kh::db::Rows r = m_dm.DB().select(
        QStringLiteral("SELECT US_BEDNAME, US_NAME, US_RECHTE, US_EINSTELLUNGEN, US_STATUS, US_PCNAME FROM USERTABLE "
                       "WHERE US_BEDNAME = ?"),
        {m_user});
    if (!r.next())
        return false;
    // The stored computer name is compared without regard to case or outer blanks, and this
    // computer's name is cut to 30 characters first.
    if (r.value(QStringLiteral("US_STATUS")).toInt() != 1
        || r.value(QStringLiteral("US_PCNAME")).toString().trimmed().compare(computerName().left(30).trimmed(),
                                                                           Qt::CaseInsensitive) != 0)
        return false;
    LoggedInUser u;
    u.name = m_user;
    u.fullName = r.value(QStringLiteral("US_NAME")).toString().trimmed().left(20);
    u.rechte = menuRightsList(r.value(QStringLiteral("US_RECHTE")).toString(), QStringLiteral("-")).trimmed();
    u.einstellungen = singleRightsLine(r.value(QStringLiteral("US_EINSTELLUNGEN")).toString()).trimmed().left(100);
    // The list names the entries a user may not open: with "3,17" entry 17 is refused and entry 5
    // passes. Superusers skip the test.
    if (!u.isSuperuser()) {
        for (const QString& n : u.rechte.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (n.trimmed() == QString::number(menuEntry))
                return false;
    }
    // Set only after every check has passed, so a refused user leaves no trace in m_dm.
    m_dm.Benutzer = u;
    return true;
}

bool SatelliteStartup::Aktivieren(int menuEntry, const Login& login)
{
    bool open = false;
    try {
        // An exception and a plain false end the same way.
        open = m_dm.OpenDatenbank();
    } catch (const std::exception&) {
        open = false;
    }
    if (!open) {
        showInformation(QStringLiteral("Programm wird beendet !"));
        return false;
    }
    if (commandLineUser(menuEntry))
        return true;
    // Only a failed name or password asks again; giving up, a missing login function or a missing
    // menu right leaves the loop, and the database is closed.
    for (;;) {
        QString name = m_user == QLatin1String("TEMP") ? QString() : m_user, password;
        if (!login || !login(name, password))
            break;
        if (m_dm.CheckUser(name, password) == UserOk) {
            // The menu right holds for the one who logged in as well.
            if (m_dm.Benutzer.isSuperuser()
                || !m_dm.Benutzer.rechte.split(QLatin1Char(',')).contains(QString::number(menuEntry))) {
                // From here user() reports who really logged in, not the name from the command
                // line.
                m_user = m_dm.Benutzer.name;
                return true;
            }
            showInformation(QStringLiteral("Sie haben nicht genügend Rechte"));
            break;
        }
    }
    m_dm.CloseDatenbank();
    showInformation(QStringLiteral("Programm wird beendet !"));
    return false;
}

} // namespace kh
