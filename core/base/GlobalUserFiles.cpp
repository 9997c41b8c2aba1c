/*
 * Keeps small files in directories that the caller passes in, and holds no state between calls.
 * Window positions are loaded into an IniFile, changed in memory and saved as a whole. Presence
 * markers work by file name alone: setting, deleting and listing them must agree on the ending
 * made from the kind. Log files get a name from the minute of the run and are created only under a
 * name that is still free. The remaining routines report on single files.
 */
#include "core/base/GlobalUserFiles.h"

#include "core/base/DwFiles.h"
#include "core/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kh {

namespace {

QString formSizePath(const QString& userDirectory)
{
    return resolvePathNoCase(userDirectory, QString::fromLatin1(FormSizeFileName));
}

QString markerMask(const QString& kind)
{
    // Must match the names SetDummy builds: user "meier" and kind "KD" give "meier.KD$", found
    // here by "*.KD$".
    return QStringLiteral("*.") + kind + u'$';
}

} // namespace

bool writeFormSize(const QString& userDirectory, const QString& formName, const FormGeometry& g)
{
    if (userDirectory.isEmpty() || formName.isEmpty())
        return false;
    // Loading the existing file first keeps the sections of all other forms; the four writes
    // change only memory until save().
    IniFile ini(formSizePath(userDirectory));
    ini.writeInteger(formName, QStringLiteral("HO"), g.hoehe);
    ini.writeInteger(formName, QStringLiteral("BR"), g.breite);
    ini.writeInteger(formName, QStringLiteral("TO"), g.oben);
    ini.writeInteger(formName, QStringLiteral("LE"), g.links);
    return ini.save();
}

FormGeometry readFormSize(const QString& userDirectory, const QString& formName)
{
    FormGeometry g;
    if (userDirectory.isEmpty())
        return g;
    // A missing file loads as an empty object, so the defaults of 0 below apply.
    const IniFile ini(formSizePath(userDirectory));
    g.hoehe = ini.readInteger(formName, QStringLiteral("HO"), 0);
    g.breite = ini.readInteger(formName, QStringLiteral("BR"), 0);
    g.oben = ini.readInteger(formName, QStringLiteral("TO"), 0);
    g.links = ini.readInteger(formName, QStringLiteral("LE"), 0);
    return g;
}

QString gridLayoutFile(const QString& userDirectory, const QString& prefix, const QString& gridName)
{
    return resolvePathNoCase(userDirectory, prefix + u'_' + gridName + QStringLiteral(".gri"));
}

void SetDummy(const QString& userDirectory, const QString& kind, const QString& name)
{
    if (userDirectory.isEmpty() || kind.isEmpty() || name.isEmpty())
        return;
    dwCreateDummyFile(withTrailingSlash(userDirectory) + name + u'.' + kind + u'$', 10);
}

bool DelDummy(const QString& userDirectory, const QString& kind)
{
    if (userDirectory.isEmpty() || kind.isEmpty())
        return false;
    return dwDeleteFiles(userDirectory, markerMask(kind));
}

QString IsUserInDummy(const QString& usersDirectory, const QString& kind)
{
    if (usersDirectory.isEmpty() || kind.isEmpty())
        return {};
    // Entries are separated by line breaks, and the text ends with one too, so an empty result
    // means no marker was found.
    QString out;
    for (const QString& entry : dwListFilesRecursive(usersDirectory, markerMask(kind), false))
        out += entry + u'\n';
    return out;
}

QString GetLogFileName(const QString& logDirectory, const QString& prefix, const QDateTime& now)
{
    // Resolution is one minute: 1 March 2024, 09:05 gives prefix + "-20240301-0905.txt".
    // SaveAutoLogFile handles repeated names.
    const QString name = prefix + u'-' + now.toString(QStringLiteral("yyyyMMdd-hhmm")) + QStringLiteral(".txt");
    // The bare name is a relative path, so a caller that opens it works in the current directory.
    if (logDirectory.isEmpty() || !QFileInfo(logDirectory).isDir())
        return name;
    return withTrailingSlash(logDirectory) + name;
}

QString SaveAutoLogFile(const QString& logDirectory, const QString& prefix, const QStringList& lines,
                        const QDateTime& now)
{
    // A log is never replaced: a second run in the same minute (or another
    // program's) gets "_2", "_3", ... before the extension. The file is
    // created only when it does not exist, so two writers never share one.
    const QString first = GetLogFileName(logDirectory, prefix, now);
    // 4 is the length of ".txt", which GetLogFileName puts at the end of every name; changing the
    // extension there means changing it here.
    const QString stem = first.left(first.size() - 4);
    // Tries the plain name, then "_2" to "_999"; when all are taken the result is empty.
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? first : stem + u'_' + QString::number(n) + QStringLiteral(".txt");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a name already taken is worth another try. Other failures, such as missing
            // rights, would repeat for the next number, so the search ends.
            if (QFileInfo(path).isFile())
                continue;
            return {};
        }
        QByteArray text;
        for (const QString& line : lines)
            text += line.toUtf8() + '\n';
        // flush() hands Qt's buffer to the system, so a full disk shows up here and not after
        // success was reported. The incomplete file is removed, so a returned name stands for a
        // log that was written whole.
        if (f.write(text) != text.size() || !f.flush()) {
            f.close();
            QFile::remove(path);
            return {};
        }
        return path;
    }
    return {};
}

QString SetFileAge(const QString& programDirectory, const QString& file)
{
    const QString path = findFileNoCase(programDirectory, file);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QStringLiteral("***");
    return QFileInfo(path).lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bool IsFileInUse(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QByteArray native = QFile::encodeName(file);
    // Missing write permission also makes the open fail and counts as in use. O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile, which would otherwise hold the lock further.
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Our programs lock files they write exclusively; a lock we cannot get
    // means someone is at work on it.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // The lock was taken only as a test and is given back at once, so the answer describes this
    // moment and reserves nothing. flock is advisory: a program that writes without locking goes
    // unnoticed.
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

QString GetUNCPfad(const QString& path)
{
    return path;
}

} // namespace kh
