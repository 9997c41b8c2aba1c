#include "documentflow/PdfArchive.h"

#include "core/app/ErrorTags.h"
#include "core/report/ReportDevices.h"
#include "core/report/TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace kh {

namespace {

// Long enough for a slow network share, short enough that a hung lock shows.
constexpr int LockTimeoutMs = 30000;

QString numberedName(const QDir& dir, const QString& name, int n)
{
    return dir.filePath(QStringLiteral("%1_%2.pdf").arg(name).arg(n));
}

// A print is written to ".<name>.part" beside the archive first. Only one
// print of a name runs at a time (under the name's lock), so that file, when
// found, was left by a print that was killed; it is known by its name alone,
// and the archive folder, which holds thousands of files, is never listed.
QString temporaryPath(const QDir& dir, const QString& name)
{
    return dir.filePath(QStringLiteral(".%1.part").arg(name));
}

} // namespace

QString archivePdf(const QString& archiveDir, const QString& name, const ArchivPdfSchreiber& write)
{
    if (!report::isPlainFileName(name + QStringLiteral(".pdf")))
        throw TaggedError(QStringLiteral("ungültiger Archivname \"%1\"").arg(name));
    const QDir dir(archiveDir);
    if (!dir.exists())
        throw TaggedError(QStringLiteral("Archivverzeichnis %1 nicht vorhanden").arg(QDir::toNativeSeparators(archiveDir)));
    const QString target = dir.filePath(name + QStringLiteral(".pdf"));

    // Another workstation may archive the same document at this moment. The
    // whole print of a name happens under its lock, so a temporary file of
    // the name found here was left by a print that was killed.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(5 * 60 * 1000);
    if (!lock.tryLock(LockTimeoutMs))
        throw TaggedError(QStringLiteral("Archivdatei %1 ist gesperrt").arg(QDir::toNativeSeparators(target)));
    const QString tempPath = temporaryPath(dir, name);
    QFile::remove(tempPath);
    // Written in full before anything in the archive changes; removed on every failure.
    struct RemoveOnFailure
    {
        const QString& path;
        bool done = false;
        ~RemoveOnFailure()
        {
            if (!done) QFile::remove(path);
        }
    } temp{tempPath};
    write(tempPath);
    if (QFileInfo(tempPath).size() <= 0)
        throw TaggedError(QStringLiteral("PDF-Datei %1 ist leer").arg(name));

    QString kept;
    if (QFileInfo::exists(target)) {
        int n = 1;
        while (QFileInfo::exists(numberedName(dir, name, n)))
            ++n;
        kept = numberedName(dir, name, n);
        if (!QFile::rename(target, kept))
            throw TaggedError(QStringLiteral("%1 kann nicht nach %2 umbenannt werden")
                                  .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(kept)));
    }
    if (!QFile::rename(tempPath, target)) {
        if (!kept.isEmpty())
            QFile::rename(kept, target);
        throw TaggedError(QStringLiteral("%1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(target)));
    }
    temp.done = true; // the file now is the archived one
    return target;
}

QString archiveReportPdf(const QString& archiveDir, const QString& name, const report::ReportDocument& doc,
                         std::optional<QDateTime> creationDate)
{
    report::PdfOptions options;
    options.author = ArchivAutor;
    options.title = name;
    options.creationDate = creationDate;
    return archivePdf(archiveDir, name, [&](const QString& file) { report::writeReportPdf(doc, file, options); });
}

} // namespace kh
