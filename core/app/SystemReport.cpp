/*
 * Turns figures about the database server's clients into the text lines of the system report.
 * Header, usage counts and user table are built separately and share no state, so the caller joins
 * the blocks in the order it wants to show them.
 */
#include "core/app/SystemReport.h"

namespace kh {

namespace {

QString rule() { return QString(20, u'-'); }

// The last argument also cuts longer text to 20 characters, so an overlong name cannot shift the
// columns after it.
QString fixed20(const QString& text) { return text.leftJustified(20, u' ', true); }

} // namespace

QStringList systemReportHeader(const QString& domain)
{
    return {rule(), QStringLiteral("Systembericht"), rule(), QStringLiteral("Domain : ") + domain, rule()};
}

QStringList systemReportUsage(const ServerUsage& usage)
{
    return {QStringLiteral("angemeldete User: %1").arg(usage.users),
            QStringLiteral("Connections     : %1").arg(usage.connections)};
}

QStringList systemReportUsers(const QList<ConnectedUserLine>& users)
{
    QStringList lines{rule(), QStringLiteral("User"), rule()};
    for (const ConnectedUserLine& u : users)
        lines << fixed20(u.userName) + u.address + u' ' + fixed20(u.osUserName) + u.applicationId;
    lines << rule() << QStringLiteral("Hinweis : ") << QString()
          << QStringLiteral("Wenn nur Sie am Datenbankserver angemeldet sind,")
          << QStringLiteral("kann die Operation ausgeführt werden!")
          << QStringLiteral("Veranlassen Sie ansonsten, dass die angemeldeten User")
          << QStringLiteral("KISTENHOF beenden");
    return lines;
}

} // namespace kh
