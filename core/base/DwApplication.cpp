/*
 * Starts programs and opens documents through Qt's process classes. Both starting functions first
 * turn the name into a path with resolveProgramFile(), then let isProgram() choose: an executable
 * file is run with its arguments, another file goes to xdg-open. dwAppExec() does not wait for the
 * program, while dwExecAndWait() stays in a loop that calls dwProcessMessages() until it ends.
 */
#include "core/base/DwApplication.h"

#include "core/base/DwFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

namespace kh {

namespace {

// Desktop opener for documents (the shell's "open" verb on Linux).
const QString kOpener = QStringLiteral("xdg-open");

QString stripExe(const QString& name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString findInDirectory(const QString& dir, const QString& name)
{
    QString hit = findFileNoCase(dir, name);
    if (hit.isEmpty() && stripExe(name) != name)
        hit = findFileNoCase(dir, stripExe(name));
    return hit;
}

QString notFoundText(const QString& file)
{
    return QStringLiteral("%1: %2").arg(file, qt_error_string(ENOENT));
}

bool isProgram(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

} // namespace

QString resolveProgramFile(const QString& file)
{
    // Backslashes become slashes so that a path in Windows notation splits into directories.
    const QString f = QString(file).trimmed().replace(u'\\', u'/');
    if (f.isEmpty())
        return {};
    if (f.contains(u'/')) {
        const QFileInfo fi(f);
        QString hit = findInDirectory(fi.path(), fi.fileName());
        return hit.isEmpty() ? QString() : QFileInfo(hit).absoluteFilePath();
    }
    // A bare name: the current directory first, then the search path.
    QString hit = findInDirectory(QStringLiteral("."), f);
    if (!hit.isEmpty())
        return QFileInfo(hit).absoluteFilePath();
    // findExecutable() minds the case, so KHBACKUP.EXE is tried as KHBACKUP.EXE, KHBACKUP and
    // khbackup.
    for (const QString& candidate : {f, stripExe(f), stripExe(f).toLower()}) {
        hit = QStandardPaths::findExecutable(candidate);
        if (!hit.isEmpty())
            return hit;
    }
    return {};
}

bool dwAppExec(const QString& file, const QStringList& arguments)
{
    const QString path = resolveProgramFile(file);
    if (path.isEmpty())
        return false;
    if (isProgram(path))
        return QProcess::startDetached(path, arguments);
    // The arguments are not passed on here: the opener gets the document's path alone.
    return QProcess::startDetached(kOpener, {path});
}

QString dwExecAndWait(const QString& file, const QStringList& arguments)
{
    const QString path = resolveProgramFile(file);
    if (path.isEmpty())
        return notFoundText(file);
    if (!isProgram(path)) {
        // A document goes to its program, which may already be running:
        // there is nothing to wait for.
        return QProcess::startDetached(kOpener, {path}) ? QString() : notFoundText(kOpener);
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1))
        return process.errorString();
    // The state is asked again on each turn because the end can also be noticed while
    // dwProcessMessages() handles events; waitForFinished() would then return false for a process
    // already gone.
    while (process.state() != QProcess::NotRunning) {
        if (!process.waitForFinished(50))
            dwProcessMessages();
    }
    // The exit code is not looked at: an empty text says that the program was started, not that it
    // succeeded.
    return {};
}

void dwProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString dwGetAppDir()
{
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

} // namespace kh
