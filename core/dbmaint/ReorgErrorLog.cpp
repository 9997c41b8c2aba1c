#include "core/dbmaint/ReorgErrorLog.h"

#include "core/base/Codepage.h"

#include <QDir>
#include <QFile>

namespace kh {

QString reorgErrorLogEntry(const QDateTime& when, const QString& errorText, const QString& statement)
{
    const QString nl = QStringLiteral("\r\n");
    return when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + nl + errorText + nl + statement + nl + nl
        + QStringLiteral("/*--*/") + nl + nl;
}

void appendReorgErrorLog(const QString& logDirectory, const QString& errorText, const QString& statement,
                         const QDateTime& when)
{
    // Without a tenant there is no log directory; the file must not land in
    // whatever directory the program happens to run in.
    if (logDirectory.isEmpty())
        return;
    QDir().mkpath(logDirectory);
    QFile f(QDir(logDirectory).filePath(QString::fromLatin1(kReorgErrorLogName)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(toAnsi(reorgErrorLogEntry(when, errorText, statement)));
}

} // namespace kh
