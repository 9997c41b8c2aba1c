/*
 * Carries a list of ordered files from the server into the program directory. download first asks
 * the size of each file, then loads them one by one as ".part", has pruefeDatei compare length and
 * SHA-256, and hands what passes to entpacken, which picks installPlain or installZip. Both
 * prepare new content under a temporary name and rename it over the old file. Two kinds of
 * exception steer the run: Abgelehnt skips the one archive, other errors end the run and land in
 * LaufErgebnis::fehler.
 */
#include "maintenance/khdownload/rules/Installation.h"

#include "core/app/ErrorTags.h"
#include "core/base/DwApplication.h"
#include "core/base/DwFiles.h"
#include "maintenance/khdownload/rules/DownloadRules.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <zip.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace kh::khdownload {

namespace {

// For errors that end the whole run, such as a full disk; an archive that is itself bad throws
// Abgelehnt instead.
[[noreturn]] void fail(const QString& why)
{
    throw kh::TaggedError(why);
}

// An archive refused by its entries: nothing of it is installed.
struct Abgelehnt : kh::TaggedError
{
    using kh::TaggedError::TaggedError;
};

// zip_discard closes without writing anything back, which suits an archive that is just read.
struct ZipCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// std::rename replaces an existing target in one step, whereas QFile::rename refuses one. It works
// within one file system, so archives need downloadDir and programDir on the same one.
void renameInto(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("%1 konnte nicht ersetzt werden").arg(to));
}

// Permission bits only: set-user-id, set-group-id and sticky bits are dropped.
QFileDevice::Permissions permissionsOf(mode_t mode)
{
    QFileDevice::Permissions p;
    // Qt has separate flags for owner and current user, so both are set. Example: 0100755 gives
    // rwxr-xr-x, and 04755 gives the same.
    if (mode & S_IRUSR) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) p |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP) p |= QFileDevice::ExeGroup;
    if (mode & S_IROTH) p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) p |= QFileDevice::WriteOther;
    if (mode & S_IXOTH) p |= QFileDevice::ExeOther;
    return p;
}

// Equals 0644; used when no old file supplies permissions or an archive entry carries none.
const QFileDevice::Permissions PlainDefault = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::WriteOwner
                                              | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Copies into a temporary file beside the target and renames it, so the target holds either the
// old or the complete new content. The download itself stays in its folder.
QString installPlain(const QString& downloaded, const QString& programDir)
{
    const QString name = QFileInfo(downloaded).fileName();
    // The file it replaces in whatever case it has; its permissions are kept.
    const QString existing = kh::resolveProgramFile(QDir(programDir).filePath(name));
    // resolveProgramFile may return a file of another name, for example khbackup for KHBACKUP.exe.
    // Such a match must not be overwritten, so the names have to agree except for case.
    const bool replaces = !existing.isEmpty() && QFileInfo(existing).fileName().compare(name, Qt::CaseInsensitive) == 0;
    const QString target = replaces ? existing : QDir(programDir).filePath(name);
    QFileDevice::Permissions perms = PlainDefault;
    if (replaces) {
        struct stat st{};
        if (::stat(QFile::encodeName(existing).constData(), &st) == 0)
            perms = permissionsOf(st.st_mode);
    }
    // Created in programDir itself, so the rename stays within one file system.
    QTemporaryFile tmp(QDir(programDir).filePath(QStringLiteral(".khdownload-XXXXXX")));
    QFile in(downloaded);
    if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("%1: %2").arg(downloaded, in.errorString()));
    if (!tmp.open()) fail(QStringLiteral("%1: %2").arg(programDir, tmp.errorString()));
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buf.data(), buf.size());
        if (got < 0) fail(QStringLiteral("%1: %2").arg(downloaded, in.errorString()));
        if (got == 0) break;
        if (tmp.write(buf.constData(), got) != got) fail(QStringLiteral("%1: %2").arg(tmp.fileName(), tmp.errorString()));
    }
    // Brings buffered bytes to the file and shows a write error while the old target is still
    // untouched.
    if (!tmp.flush()) fail(QStringLiteral("%1: %2").arg(tmp.fileName(), tmp.errorString()));
    // A QTemporaryFile starts out accessible to its owner alone; without this, other users could
    // not read the installed file.
    tmp.setPermissions(perms);
    renameInto(tmp.fileName(), target);
    // Switched off after the rename, so a failure in the steps above still removes the temporary
    // file.
    tmp.setAutoRemove(false);
    return downloaded + QStringLiteral(" wurde ins Kistenhof2000 Verzeichnis kopiert.");
}

// Works in three passes: judge all entries, extract all into staging, then rename into programDir.
// A bad name, link or checksum therefore shows up before the first installed file changes.
QString installZip(const QString& downloaded, const QString& programDir, const QString& downloadDir)
{
    int err = 0;
    ZipPtr za(zip_open(QFile::encodeName(downloaded).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        // A file that does not open as an archive counts as refused, so the run goes on with the
        // next one.
        throw Abgelehnt(why);
    }
    struct Item
    {
        zip_uint64_t index;
        QString entry;
        bool dir;
        mode_t mode;
        QDateTime mtime;
    };
    std::vector<Item> items;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A missing name becomes empty, which zipEintragName refuses.
        const QString name = QString::fromUtf8(raw ? raw : "");
        const QString entry = zipEintragName(name);
        if (entry.isEmpty()) throw Abgelehnt(QStringLiteral("unzulässiger Eintrag %1").arg(name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attr);
        // Archives made on Unix keep the file mode in the upper 16 bits: 0x81ED0000 gives 0x81ED,
        // which is 0100755. For other systems the mode stays 0 and PlainDefault applies later.
        const mode_t m = opsys == ZIP_OPSYS_UNIX ? mode_t(attr >> 16) : mode_t(0);
        const bool dir = entry.endsWith(QLatin1Char('/'));
        // Refuses links and devices, for example mode 0120777. A mode without type bits passes,
        // and a folder type passes when the name ends in "/".
        if (opsys == ZIP_OPSYS_UNIX && (m & S_IFMT) != 0 && !S_ISREG(m) && !(dir && S_ISDIR(m)))
            throw Abgelehnt(QStringLiteral("Verknüpfung oder Sonderdatei %1").arg(name));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za.get(), zip_uint64_t(i), 0, &st);
        items.push_back({zip_uint64_t(i), entry, dir, m, QDateTime::fromSecsSinceEpoch(qint64(st.mtime))});
    }

    // The destructor deletes the folder with its contents, also when an exception leaves the
    // function.
    QTemporaryDir staging(QDir(downloadDir).filePath(QStringLiteral(".staging-XXXXXX")));
    if (!staging.isValid()) fail(QStringLiteral("%1: %2").arg(downloadDir, staging.errorString()));
    const QDir stage(staging.path());
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (const Item& it : items) {
        if (it.dir) {
            stage.mkpath(it.entry);
            continue;
        }
        // Archives need not list their folders, so the parent is made for each file.
        stage.mkpath(QFileInfo(it.entry).path());
        QFile out(stage.filePath(it.entry));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
        zip_file_t* zf = zip_fopen_index(za.get(), it.index, 0);
        if (!zf) fail(QStringLiteral("%1: %2").arg(it.entry, QString::fromUtf8(zip_strerror(za.get()))));
        zip_int64_t got;
        bool writeOk = true;
        // Read to the end even after a failed write, because libzip compares the entry's CRC on
        // reaching the end and then returns -1 on a mismatch.
        while ((got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()))) > 0)
            writeOk = writeOk && out.write(buf.constData(), got) == got;
        // The text belongs to zf and must be copied before zip_fclose frees it.
        const QString readError = got < 0 ? QString::fromUtf8(zip_file_strerror(zf)) : QString();
        zip_fclose(zf);
        if (got < 0) throw Abgelehnt(QStringLiteral("%1: %2").arg(it.entry, readError));
        // A write error is a local problem, not the archive's, so it ends the run.
        if (!writeOk || !out.flush()) fail(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
        out.setPermissions((it.mode & 0777) ? permissionsOf(it.mode) : PlainDefault);
        // Set after the flush, since a later write would change the time again. The rename keeps
        // it, so the installed file shows the date from the archive.
        out.setFileTime(it.mtime, QFileDevice::FileModificationTime);
        out.close();
    }
    za.reset();

    // Reached when every entry has been extracted and its checksum has matched.
    for (const Item& it : items) {
        const QString target = QDir(programDir).filePath(it.entry);
        if (it.dir) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        renameInto(stage.filePath(it.entry), target);
    }
    return downloaded + QStringLiteral(" wurde entpackt.");
}

} // namespace

// Feeds the file to the hash through the device, so large downloads are not held in memory.
QString sha256Datei(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return QString::fromLatin1(h.result().toHex());
}

// The cheap tests come first and spare the hashing. A length of -1, when the server announced
// none, fails here, so such a file is not installed.
bool pruefeDatei(const QString& path, qint64 length, const QString& sha256)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || length < 0 || fi.size() != length || !istPruefsumme(sha256))
        return false;
    return sha256Datei(path).compare(sha256, Qt::CaseInsensitive) == 0;
}

// installZip relies on a trailing "/" surviving this call, as that is how it tells a folder from a
// file.
QString zipEintragName(const QString& name)
{
    return relativeEntryPath(name);
}

QString entpacken(const QString& downloaded, const QString& programDir, const QString& downloadDir)
{
    // Goes by the last suffix in any case: "a.zip" is unpacked, "a.zip.exe" is copied as it
    // stands. The ".part" name must be gone by now.
    if (QFileInfo(downloaded).suffix().toUpper() == QLatin1String("ZIP"))
        return installZip(downloaded, programDir, downloadDir);
    return installPlain(downloaded, programDir);
}

bool hauptprogrammLaeuft(const QString& programDir)
{
    const QString program = kh::resolveProgramFile(QDir(programDir).filePath(QStringLiteral("Kistenhof2000.exe")));
    if (program.isEmpty())
        return false;
    // Resolves links in the installation path, so the comparison below also holds when the
    // directory is reached through a symbolic link.
    const QString wanted = QFileInfo(program).canonicalFilePath();
    const QFileInfoList procs = QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& p : procs) {
        bool numeric = false;
        p.fileName().toLongLong(&numeric);
        // Numeric names in /proc are process IDs; the other folders there describe the system.
        if (!numeric)
            continue;
        QString exe = QFile::symLinkTarget(p.filePath() + QStringLiteral("/exe"));
        // Empty for kernel threads and for processes whose link this user may not read.
        if (exe.isEmpty())
            continue;
        if (exe.endsWith(QLatin1String(" (deleted)")))
            continue;
        if (QFileInfo(exe).canonicalFilePath() == wanted)
            return true;
    }
    return false;
}

bool DateiLoeschen(const QString& path)
{
    return QFile::remove(path) || !QFileInfo::exists(path);
}

QString speedText(qint64 bytes, qint64 milliseconds)
{
    // Avoids a division by zero when both readings fall into the same millisecond.
    if (milliseconds <= 0)
        milliseconds = 1;
    // Bytes per millisecond equal thousands of bytes per second: 100 bytes in 3 ms give "33,33
    // KB/s". asprintf writes a point in any locale, so the replacement is enough.
    return QString::asprintf("%.2f KB/s", double(bytes) / double(milliseconds)).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString fortschrittCaption(qint64 done, qint64 total)
{
    const double pct = total > 0 ? double(done) / double(total) * 100.0 : 0.0;
    // Rounded first, then printed in general format, which drops trailing zeros: 1 of 3 gives
    // "33,33", 3 of 3 gives "100". An unknown total gives "0".
    const double r = std::round(pct * 100.0) / 100.0;
    return QStringLiteral("Download läuft: ") + QString::number(r, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

LaufErgebnis download(const HttpsClient& client, const QString& httpBase, const std::vector<Auftrag>& auftraege,
                      const QString& programDir, const QString& downloadDir, const LaufAnzeige& a)
{
    LaufErgebnis r;
    auto say = [&](const QString& line) { if (a.protokoll) a.protokoll(line); };
    auto status = [&](const QString& s) { if (a.status) a.status(s); };
    auto cancelled = [&] { return a.abgebrochen && a.abgebrochen(); };
    // Encodes the name as one path part: "Hilfe datei.chm" becomes "Hilfe%20datei.chm". httpBase
    // must already end in "/".
    auto url = [&](const QString& name) { return httpBase + QString::fromLatin1(QUrl::toPercentEncoding(name)); };
    try {
        QDir().mkpath(downloadDir);
        say(QStringLiteral("Download wird zusammgestellt."));
        qint64 total = 0;
        // Runs through the whole list before the first download, so one bad name or failed HEAD
        // ends the run with nothing installed.
        for (const Auftrag& j : auftraege) {
            if (!istEinfacherName(j.name)) fail(QStringLiteral("%1: unzulässiger Dateiname").arg(j.name));
            const qint64 len = client.head(url(j.name));
            // An unknown length (-1) is left out of the total; the protocol shows it as "Fehler".
            if (len > 0) total += len;
            say(QStringLiteral(" - %1 (%2)").arg(j.name, GetSizeName(len)));
        }
        if (a.gesamt) a.gesamt(total);
        say(QString());
        say(QStringLiteral("Starte Download"));
        say(QStringLiteral("---------------"));
        say(QString());
        const int count = int(auftraege.size());
        for (int i = 0; i < count; ++i) {
            const Auftrag& j = auftraege[std::size_t(i)];
            if (a.datei) a.datei(QStringLiteral("%1/%2 - %3").arg(i + 1).arg(count).arg(j.name));
            if (cancelled()) {
                r.abgebrochen = true;
                break;
            }
            const QString part = QDir(downloadDir).filePath(j.name + QStringLiteral(".part"));
            r.letzterPfad = part;

            // download_file
            if (a.animation) a.animation(true);
            status(QString());
            if (a.dateiProzent) a.dateiProzent(0);
            status(QStringLiteral("Prüfe Header"));
            // Asked again right before the transfer; this value drives the percentage and is the
            // length pruefeDatei demands.
            const qint64 size = client.head(url(j.name));
            status(QStringLiteral("Normalles herunterladen"));
            status(QStringLiteral("Erstelle Datei"));
            QElapsedTimer clock;
            clock.start();
            qint64 lastMs = 0;
            qint64 lastBytes = 0;
            bool done = false;
            try {
                done = client.getToFile(url(j.name), part, [&](qint64 now, qint64) {
                if (cancelled()) return true;
                const qint64 ms = clock.elapsed();
                // Limits the display to one update per millisecond. Speed covers the bytes since
                // the last update, while caption and percentage cover the whole file.
                if (ms - lastMs >= 1) {
                    if (a.speed) a.speed(speedText(now - lastBytes, ms - lastMs));
                    if (a.caption) a.caption(fortschrittCaption(now, size));
                    if (a.dateiProzent && size > 0) a.dateiProzent(int(std::lround(double(now) * 100.0 / double(size))));
                    lastMs = ms;
                    lastBytes = now;
                }
                return false;
                });
            } catch (...) {
                // A broken transfer leaves no partial file behind.
                DateiLoeschen(part);
                throw;
            }
            // cancelled() is asked again because the user may cancel after the last progress call.
            // The ".part" file stays, and letzterPfad names it for the caller.
            if (!done || cancelled()) {
                if (a.animation) a.animation(false);
                r.abgebrochen = true;
                break;
            }
            status(QStringLiteral("Fertig"));
            if (a.speed) a.speed(QStringLiteral("Fertig"));
            if (a.caption) a.caption(QStringLiteral("Download Fertig."));
            if (a.animation) a.animation(false);

            // Checked before anything is installed.
            if (!pruefeDatei(part, size, j.sha256)) {
                DateiLoeschen(part);
                say(QStringLiteral("%1: Prüfung fehlgeschlagen").arg(j.name));
                // A failed check costs this file alone; the run goes on with the next.
                continue;
            }
            const QString downloaded = QDir(downloadDir).filePath(j.name);
            QFile::remove(downloaded);
            // The final name is given after the check, and entpacken needs its suffix to recognise
            // an archive.
            renameInto(part, downloaded);
            try {
                say(entpacken(downloaded, programDir, downloadDir));
            } catch (const Abgelehnt& e) {
                // Removes the refused archive. Other errors from entpacken pass this handler and
                // end the run.
                DateiLoeschen(downloaded);
                say(QStringLiteral("%1: Prüfung fehlgeschlagen").arg(j.name));
                say(QStringLiteral("   ") + e.message());
                continue;
            }
            r.installiert << j.name;
        }
        // Also reached after a break, so a cancelled run has both fertig and abgebrochen set.
        r.fertig = true;
    } catch (const std::exception& e) {
        // The exception may have come in mid-transfer with the animation still running. Names
        // already in installiert stay there.
        if (a.animation) a.animation(false);
        r.fehler = QStringLiteral("DL-(200) ") + kh::errorMessage(e);
    }
    return r;
}

} // namespace kh::khdownload
