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
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace kh
