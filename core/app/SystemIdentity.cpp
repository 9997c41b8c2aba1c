/*
 * Asks the operating system for the host, account and domain names.
 */
#include "core/app/SystemIdentity.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace kh {

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString osUserName()
{
    // The effective user's account entry comes first; USER is only the fallback.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString domainName()
{
    char buffer[256] = {};
    if (::getdomainname(buffer, sizeof buffer - 1) != 0)
        return {};
    const QString name = QString::fromLocal8Bit(buffer);
    // Linux reports "(none)" when no domain is set.
    return name == u"(none)" ? QString() : name;
}

} // namespace kh
