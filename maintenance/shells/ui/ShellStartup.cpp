/*
 * Starts a program in two stages over one SatelliteStartup: Erstellen settles the command line and
 * the tenant, Aktivieren opens the database and checks the user, and Beenden closes again.
 * Erstellen has to succeed first, since it creates m_start. m_open carries the outcome of
 * Aktivieren to Beenden, which closes the database only if it was opened.
 */
#include "maintenance/shells/ui/ShellStartup.h"

#include "core/app/TDM_DB.h"

#include <QGuiApplication>

namespace kh::shells {

ShellProgram pruefungProgram() { return {QStringLiteral("KHPRUEFUNG"), 5, true, false, QString()}; }
ShellProgram indexProgram() { return {QStringLiteral("KHINDEX"), 3, false, false, QStringLiteral("Reorganisation")}; }
ShellProgram abschlussProgram() { return {QStringLiteral("KHABSCHLUSS"), 6, true, true, QString()}; }
ShellProgram agenturProgram() { return {QStringLiteral("KHAGENTUR"), 49, true, false, QString()}; }

ShellStartup::ShellStartup(TDM_DB& dm, ShellProgram program, QStringList arguments, ShellHooks hooks)
    : m_dm(dm)
    , m_program(std::move(program))
    , m_args(std::move(arguments))
    , m_hooks(std::move(hooks))
{
}

ShellStartup::~ShellStartup() = default;

bool ShellStartup::Erstellen()
{
    if (!m_program.applicationTitle.isEmpty())
        QGuiApplication::setApplicationDisplayName(m_program.applicationTitle);
    QStringList args = m_args;
    // The picked number stands in for argument 1; an empty answer, "0" or an unset picker hook
    // ends the start.
    if (args.isEmpty() && m_program.pickerWithoutArguments) {
        const QString nummer = m_hooks.mandantWaehlen ? m_hooks.mandantWaehlen() : QStringLiteral("0");
        if (nummer.isEmpty() || nummer == QLatin1String("0"))
            return false;
        args = QStringList{nummer};
    }
    // Keeps the tenant alone: from "12 MEIER" only "12" is passed on.
    if (!m_program.readsUser)
        args = args.mid(0, 1);
    m_start = std::make_unique<SatelliteStartup>(m_dm, args);
    if (!m_start->Erstellen())
        return false;
    m_user = m_start->user();
    m_name = m_start->mandantName();
    m_dir = m_start->mandantVerzeichnis();
    m_dm.Benutzer.name = m_user;
    return true;
}

bool ShellStartup::Aktivieren()
{
    if (!m_start)
        return false;
    m_open = m_start->Aktivieren(m_program.menuEntry, m_hooks.login);
    // Read again because the login may have settled on another user than Erstellen did.
    if (m_open)
        m_user = m_start->user();
    return m_open;
}

void ShellStartup::Beenden()
{
    m_dm.CloseAllADSDatasets();
    if (m_open)
        m_dm.CloseDatenbank();
    m_open = false;
}

} // namespace kh::shells
