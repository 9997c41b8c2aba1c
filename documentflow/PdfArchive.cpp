#include "documentflow/PdfArchive.h"

#include "core/app/ErrorTags.h"
#include "core/report/ReportDevices.h"
#include "core/report/TemplateStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>

namespace kh {

namespace {

// Long enough for a slow network share, short enough that a hung lock shows.
constexpr int LockTimeoutMs = 30000;

QString numberedName(const QDir& dir, const QString& name, int n)
{
    return dir.filePath(QStringLiteral("%1_%2.pdf").arg(name).arg(n));
}

// Temporary files of a print are ".<name>-XXXXXX.part" beside the archive.
const QString TemporarySuffix = QStringLiteral(".part");
constexpr int TemporaryRandomLength = 6;

QString temporaryPrefix(const QString& name)
{
    return QStringLiteral(".%1-").arg(name);
}

// The temporary files of name that killed prints left behind; those of other
// names (".VL_4711-1-XXXXXX.part" is not one of "VL_4711") stay.
void removeLeftTemporaries(const QDir& dir, const QString& name)
{
    const QString prefix = temporaryPrefix(name);
    const qsizetype length = prefix.size() + TemporaryRandomLength + TemporarySuffix.size();
    // Names only, unsorted: an archive of thousands of files is read once per
    // print, so a sorted listing with every entry's details would make each
    // print slower than the one before.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString file = it.fileName();
        if (file.size() == length && file.startsWith(prefix) && file.endsWith(TemporarySuffix))
            QFile::remove(it.filePath());
    }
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
    removeLeftTemporaries(dir, name);

    // Written in full before anything in the archive changes; removed on every failure.
    QTemporaryFile temp(dir.filePath(temporaryPrefix(name) + QStringLiteral("XXXXXX") + TemporarySuffix));
    if (!temp.open())
        throw TaggedError(QStringLiteral("Datei in %1 kann nicht angelegt werden: %2")
                              .arg(QDir::toNativeSeparators(archiveDir), temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();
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
    temp.setAutoRemove(false); // the file now is the archived one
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
