/*
 * Lists, reads, renames and deletes report files in a directory. isPlainFileName is the gate:
 * templatePath returns an empty path for a name it refuses, and readTemplateAsset, renameTemplate
 * and deleteTemplate stop there before touching the disk. readRegularFile takes a finished path,
 * so checking the name is up to its caller.
 */
#include "core/report/TemplateStore.h"

#include "core/base/DwFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kh::report {

QStringList listTemplates(const QString& dir, const QString& mask, const QString& exceptMask)
{
    QStringList names;
    kh::dwListFiles(dir, mask, names, false);
    if (!exceptMask.isEmpty()) {
        QStringList others;
        kh::dwListFiles(dir, exceptMask, others, false);
        for (const QString& o : others)
            names.removeAll(o);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool isPlainFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash is refused as well, although it is an ordinary character in Unix file names.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString renamedTemplateName(const QString& answer)
{
    const QString name = answer.trimmed();
    if (!isPlainFileName(name))
        return {};
    const QString base = QFileInfo(name).completeBaseName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // Only the last extension goes: "a.b.txt" has its last dot at 3 and gives "a.b". A dot in
    // front starts no extension, so ".rtm" stays whole and ends as ".rtm.rtm".
    const QString stem = dot > 0 ? name.left(dot) : (base.isEmpty() ? name : base);
    // Cutting can produce a new special name: "..." passes the first check but leaves "..".
    if (!isPlainFileName(stem))
        return {};
    return stem + QStringLiteral(".rtm");
}

QString templatePath(const QString& dir, const QString& name)
{
    if (!isPlainFileName(name))
        return {};
    return QDir(dir).filePath(name);
}

std::optional<QByteArray> readRegularFile(const QString& path, bool noSymlink, QString* error)
{
    const auto failed = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (noSymlink)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // The check asks the open descriptor, not the path, so it concerns the very file that is read
    // afterwards.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(QStringLiteral("keine gewöhnliche Datei"));
    }
    QFile file;
    // From a successful open on, QFile closes the descriptor; until then each exit has to do it
    // itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
    QByteArray bytes = file.readAll();
    // readAll also returns what it got before an error, so the bytes alone do not show a failure.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    return bytes;
}

std::optional<QByteArray> readTemplateAsset(const QString& dir, const QString& name)
{
    const QString path = templatePath(dir, name);
    // An empty dir would make QDir stand for the current directory.
    if (path.isEmpty() || dir.isEmpty())
        return std::nullopt;
    return readRegularFile(path, true);
}

bool renameTemplate(const QString& dir, const QString& oldName, const QString& newName)
{
    const QString from = templatePath(dir, oldName);
    const QString to = templatePath(dir, newName);
    if (from.isEmpty() || to.isEmpty())
        return false;
    // QFile::rename does not overwrite: an existing file under the new name makes it return false.
    return QFile::rename(from, to);
}

bool deleteTemplate(const QString& dir, const QString& name)
{
    const QString path = templatePath(dir, name);
    return !path.isEmpty() && QFile::remove(path);
}

} // namespace kh::report
