/*
 * Finds, copies, lists, measures and deletes files on a file system where names differ by case.
 * Two helpers carry most of it: matchingFiles turns a mask into a sorted name list for listing and
 * deleting, and findFileNoCase walks a path step by step for resolvePathNoCase and the size
 * lookup. dwCopyDirFile checks its arguments and works out the target before it hands over to
 * copyTree or copyFileOver, which rely on that. Directory contents are not cached, so each call
 * sees the disk as it is at that moment.
 */
#include "core/base/DwFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kh {

namespace {

QRegularExpression maskExpression(const QString& mask)
{
    const QString m = mask.trimmed();
    // "*.*" must be caught before the conversion: taken literally it would ask for a dot and miss
    // a name such as "README".
    if (m.isEmpty() || m == QLatin1String("*.*") || m == QLatin1String("*"))
        return QRegularExpression(QStringLiteral(".*"));
    return QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(m, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
}

bool matches(const QRegularExpression& re, const QString& name)
{
    // The expression is not anchored, so the hit has to cover the whole name. For "*.txt" the name
    // "a.txt.bak" gives a hit of 5 characters out of 9 and is refused.
    const auto m = re.match(name);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == name.size();
}

// Files of one directory that match, sorted by name without regard to case.
QStringList matchingFiles(const QString& directory, const QString& mask)
{
    const QRegularExpression re = maskExpression(mask);
    QDir dir(directory);
    const QStringList all =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QStringList out;
    for (const QString& name : all)
        if (matches(re, name))
            out << name;
    return out;
}

QString joinPath(const QString& dir, const QString& name)
{
    return dir.isEmpty() ? name : withTrailingSlash(dir) + name;
}

bool copyFileOver(const QString& from, const QString& to)
{
    // Without this test, copying a file onto itself would remove the only copy in the next step.
    // canonicalFilePath is empty for a file that does not exist, so two missing files compare
    // equal; the exists test keeps them from counting as done.
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() && QFile::exists(to))
        return true;
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFile::exists(to))
        QFile::remove(to);
    return QFile::copy(from, to);
}

bool copyTree(const QString& from, const QString& to)
{
    // mkpath also succeeds for an existing directory, so the tree is merged into what is already
    // there.
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                 | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + fi.fileName();
        // The copy call stands before "&& ok" so that one failure does not stop the remaining
        // entries. A link to a directory fits neither branch and is left out without counting as a
        // failure, which also keeps the recursion from following links in a circle.
        if (fi.isDir() && !fi.isSymLink())
            ok = copyTree(fi.filePath(), target) && ok;
        else if (fi.isFile())
            ok = copyFileOver(fi.filePath(), target) && ok;
    }
    return ok;
}

QString stripTrailingSlash(QString p)
{
    // The last character stays, so the root "/" does not become an empty path.
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
        p.chop(1);
    return p;
}

} // namespace

QString withTrailingSlash(const QString& dir)
{
    // Adding a slash to an empty path would turn "current directory" into the root.
    if (dir.isEmpty())
        return dir;
    QString d = dir;
    d.replace(u'\\', u'/');
    while (d.endsWith(u'/') && d.size() > 1)
        d.chop(1);
    return d == QLatin1String("/") ? d : d + u'/';
}

QString findFileNoCase(const QString& dir, const QString& name)
{
    QString current = dir.isEmpty() ? QStringLiteral(".") : dir;
    // Empty parts are dropped, so a leading or doubled slash in the name has no effect and the
    // search always begins in dir.
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString& part : parts) {
        const QString exact = joinPath(current, part);
        // The exact spelling wins at each step, and a step once settled is not tried again with
        // another spelling.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QDir d(current);
        QString found;
        // Sorting makes the choice repeatable when several entries differ only by case.
        const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name);
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty())
            return {};
        current = joinPath(current, found);
    }
    return current;
}

QString resolvePathNoCase(const QString& dir, const QString& name)
{
    const QString found = findFileNoCase(dir, name);
    if (!found.isEmpty())
        return found;
    // Keep the part that exists in its existing spelling, the rest as given.
    QString current = dir;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // The prefix in current is already in its existing spelling. With a directory "Help" on
        // disk, "HELP/new.txt" becomes "Help/new.txt" below dir. Below a missing directory nothing
        // is found, so the remaining parts are appended as given.
        const QString hit = current.isEmpty() ? QString() : findFileNoCase(current, part);
        current = hit.isEmpty() ? joinPath(current, part) : hit;
    }
    return current;
}

bool dwCopyDirFile(const QString& source, const QString& destination, bool* aborted)
{
    // Cleared first, so it ends up true only through the two early exits below; a failure during
    // the copying itself returns false and leaves it false.
    if (aborted)
        *aborted = false;
    // The trailing slash must go because QFileInfo::fileName is empty for "dir/", and that name is
    // needed to build the target.
    const QString src = stripTrailingSlash(QString(source).replace(u'\\', u'/'));
    const QString dst = stripTrailingSlash(QString(destination).replace(u'\\', u'/'));
    const QFileInfo srcInfo(src);
    if (src.isEmpty() || dst.isEmpty() || !srcInfo.exists()) {
        if (aborted)
            *aborted = true;
        return false;
    }
    const QFileInfo dstInfo(dst);
    const QString target = dstInfo.isDir() ? dst + u'/' + srcInfo.fileName() : dst;
    if (srcInfo.isDir()) {
        // Copying a tree into itself would never end.
        const QString from = srcInfo.canonicalFilePath() + u'/';
        // A destination that does not exist yet is judged by its parent folder. The slash at the
        // end of both paths keeps "/data/ab" from passing as a part of "/data/a", while a
        // directory still counts as lying inside itself.
        const QString into = QFileInfo(dstInfo.isDir() ? dst : dstInfo.absolutePath()).canonicalFilePath() + u'/';
        if (!into.isEmpty() && into.startsWith(from)) {
            if (aborted)
                *aborted = true;
            return false;
        }
        return copyTree(src, target);
    }
    // The result is not looked at: if the folder cannot be made, the copy below fails and reports
    // it.
    if (!dstInfo.isDir())
        QDir().mkpath(dstInfo.absolutePath());
    return copyFileOver(src, target);
}

void dwCreateDummyFile(const QString& file, int n)
{
    if (QFileInfo::exists(file))
        return;
    QFile f(file);
    // NewOnly makes the open fail if the file has appeared since the test above, so existing
    // content is not overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    // A negative n gives an empty file.
    QByteArray bytes(qMax(0, n), '\0');
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    f.write(bytes);
}

bool dwDeleteFiles(const QString& directory, const QString& mask)
{
    // The names are collected before the first removal, so deleting does not disturb the listing.
    const QStringList names = matchingFiles(directory, mask);
    for (const QString& name : names)
        QFile::remove(joinPath(directory, name));
    return !names.isEmpty();
}

std::int64_t dwGetFileSize(const QString& file)
{
    QFileInfo fi(file);
    if (!fi.exists()) {
        // For a bare file name path() is ".", so the search runs in the current directory.
        const QString found = findFileNoCase(fi.path(), fi.fileName());
        if (found.isEmpty())
            return 0;
        fi = QFileInfo(found);
    }
    return fi.isFile() ? fi.size() : 0;
}

void dwListFiles(const QString& directory, const QString& mask, QStringList& list, bool withPath)
{
    for (const QString& name : matchingFiles(directory, mask))
        list << (withPath ? joinPath(directory, name) : name);
}

namespace {

// Carries two paths down: directory is the one opened on disk, relative is what is printed without
// path. It is empty at the top and then grows to "SUB" and "SUB/DEEP". Linked directories are left
// out, so the recursion cannot run in a circle.
void listRecursive(const QString& directory, const QString& relative, const QString& mask, bool withPath,
                   QStringList& list)
{
    QDir dir(directory);
    const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                              QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subdirs) {
        // Skips the whole branch; files starting with a dot in a visited directory are still
        // listed.
        if (sub.startsWith(u'.'))
            continue;
        listRecursive(joinPath(directory, sub), relative.isEmpty() ? sub : relative + u'/' + sub, mask, withPath,
                      list);
    }
    for (const QString& name : matchingFiles(directory, mask))
        list << (withPath ? joinPath(directory, name) : (relative.isEmpty() ? name : relative + u'/' + name));
}

} // namespace

void dwListFilesRecursive(const QString& directory, const QString& mask, bool withPath, QStringList& list)
{
    listRecursive(directory, QString(), mask, withPath, list);
}

QStringList dwListFilesRecursive(const QString& directory, const QString& mask, bool withPath)
{
    QStringList list;
    dwListFilesRecursive(directory, mask, withPath, list);
    return list;
}

QString relativeEntryPath(const QString& nameIn)
{
    QString name = nameIn;
    // Done before the checks, so that "\x" and "..\x" are refused like their "/" forms.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        return {};
    QStringList parts = name.split(QLatin1Char('/'));
    // "a/b/" splits into "a", "b" and an empty last part. That part is taken off here, because the
    // loop below refuses empty parts such as the one in "a//b".
    const bool isDir = parts.last().isEmpty();
    if (isDir)
        parts.removeLast();
    if (parts.isEmpty())
        return {};
    for (const QString& p : parts)
        if (p.isEmpty() || p == QLatin1String("..") || p == QLatin1String("."))
            return {};
    return parts.join(QLatin1Char('/')) + (isDir ? QStringLiteral("/") : QString());
}

} // namespace kh
