/*
 * Packs a tenant's folders and a database snapshot into a ZIP through libzip and brings them back.
 * Helpers report trouble by throwing; createBackup and restoreBackup catch it and return the text
 * in RunResult::error. A backup first only queues its files: they are opened and deflated inside
 * zip_close, so the snapshot, the Progress and the RunState must live until then. A restore
 * unpacks into a staging folder, tests the database and the sessions, and only then loads the
 * database and renames the files into place.
 */
#include "maintenance/khbackup/rules/BackupArchive.h"

#include "core/base/Codepage.h"
#include "core/base/DwFiles.h"
#include "core/db/ConnectionString.h"
#include "core/dbmaint/DatabaseSnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kh::backup {

using kh::db::ConnectionParams;
using kh::db::Engine;

namespace {

// These spellings are the fixed first part of entry names: createBackup writes them whatever case
// the tenant's folder has, and checkedEntryName maps names it reads back to them.
const QStringList Folders = {QStringLiteral("Daten"), QStringLiteral("SQL"), QStringLiteral("Reports")};
const QString SqliteEntry = QStringLiteral("Daten/KISTENHOF.ADD");
const QString DumpEntry = QStringLiteral("Daten/KISTENHOF.DUMP");

// Lets the read-back test in createBackup catch errors raised by fail() apart from other
// exceptions.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const QString& why) { throw Failure(why.toStdString()); }

QString withoutSlash(QString dir)
{
    // Stops at one character, so the root "/" stays as it is, while "/a/b//" becomes "/a/b".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// The tenant's sub-folder of that name in whatever case, empty when none.
QString findFolder(const QString& tenantDir, const QString& name)
{
    // Hidden folders count too. When two folders differ only in case, the first in name order
    // wins.
    const QStringList dirs = QDir(tenantDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& d : dirs)
        if (d.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return {};
}

// The live database and its companions are never archived as files.
bool isDatabaseFile(const QString& relInDaten)
{
    // The path is compared whole, relative to Daten, so only files directly in that folder match;
    // a "sub/KISTENHOF.ADD" is archived like any other file.
    static const QStringList names = {QStringLiteral("KISTENHOF.ADD"), QStringLiteral("KISTENHOF.ADD-wal"),
                                      QStringLiteral("KISTENHOF.ADD-shm"), QStringLiteral("KISTENHOF.ADD-journal"),
                                      QStringLiteral("KISTENHOF.ADD-locks")};
    for (const QString& n : names)
        if (relInDaten.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString zipError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

struct ZipCloser
{
    void operator()(zip_t* za) const
    {
        // Discard drops the handle without writing, so an exception or early return during a
        // backup leaves the archive path untouched. A handle that zip_close has already freed must
        // be released from the pointer first.
        if (za) zip_discard(za);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openArchive(const QString& path, int flags)
{
    int err = 0;
    // A failed open yields no handle to ask for the reason, only the code in err, which is turned
    // into text through a temporary zip_error_t.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), flags, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        // The text is copied into a QString before zip_error_fini, which frees the string it
        // points to.
        const QString text = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        fail(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), text));
    }
    return ZipPtr(za);
}

// A file source that names its entry when the archive starts reading it.
struct FileSource
{
    // One object per queued file, created in addFile and deleted by the callback's FREE command
    // once libzip owns the source. The progress pointer refers to the caller's object.
    QString path;
    QString entry;
    const Progress* progress = nullptr;
    QFile file;
    zip_error_t error;
    qint64 size = 0;
    time_t mtime = 0;
};

// Libzip drives the file through these commands. A return of -1 means failure; libzip then fetches
// the details with ZIP_SOURCE_ERROR, so each failing branch fills s->error first.
zip_int64_t fileSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* s = static_cast<FileSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Reported here rather than in addFile because opening happens during zip_close, when the
        // file is really being packed.
        if (s->progress && s->progress->file) s->progress->file(s->entry);
        s->file.setFileName(s->path);
        if (!s->file.open(QIODevice::ReadOnly)) {
            zip_error_set(&s->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        // A result of 0 tells libzip that the file has ended; a short read is passed on as it is.
        const qint64 n = s->file.read(static_cast<char*>(data), qint64(len));
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, EIO);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Only the fields flagged in valid are used by libzip. Size and time are the values noted
        // when the file was queued, so the file need not be open here.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(s->size);
        st->mtime = s->mtime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    // The last command for a source; after it the state pointer is dead.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. No seek or write command is offered, so libzip reads the file
        // strictly from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Shared by the two libzip callbacks while zip_close runs: progressCallback sets cancelled,
// cancelCallback passes it on, and createBackup reads it afterwards to tell a cancel from an
// error.
struct RunState
{
    const Progress* progress = nullptr;
    bool cancelled = false;
    int lastPercent = -1;
};

void progressCallback(zip_t*, double done, void* ud)
{
    auto* st = static_cast<RunState*>(ud);
    // Cut to whole percent, so 0.427 gives 42 and the caller's step is called once per new value
    // instead of for each report. The start value -1 lets 0 percent through as well.
    const int percent = int(done * 100.0);
    if (percent == st->lastPercent) return;
    st->lastPercent = percent;
    if (st->progress && st->progress->step && st->progress->step(percent))
        st->cancelled = true;
}

int cancelCallback(zip_t*, void* ud)
{
    // A non-zero result makes zip_close stop and return an error without replacing the archive.
    return static_cast<RunState*>(ud)->cancelled ? 1 : 0;
}

// Queues one file under its entry name; its content is not read yet. The path must therefore stay
// readable until zip_close, which matters for the snapshot in its temporary folder.
void addFile(zip_t* za, const QString& path, const QString& entry, const Progress& progress, const QFileInfo& fi)
{
    auto* s = new FileSource;
    s->path = path;
    s->entry = entry;
    s->progress = &progress;
    s->size = fi.size();
    s->mtime = fi.lastModified().toSecsSinceEpoch();
    zip_error_init(&s->error);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(fileSourceCallback, s, &err);
    zip_error_fini(&err);
    // Without a source libzip has not taken over s, so it is deleted by hand here. After a
    // successful create it must never be deleted directly.
    if (!src) {
        zip_error_fini(&s->error);
        delete s;
        fail(QStringLiteral("%1: %2").arg(entry, zipError(za)));
    }
    // OVERWRITE replaces an entry of the same name instead of failing.
    const zip_int64_t idx = zip_file_add(za, entry.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        // A rejected source still belongs to the caller. Freeing it sends the FREE command, which
        // deletes s along with it.
        zip_source_free(src);
        fail(QStringLiteral("%1: %2").arg(entry, zipError(za)));
    }
    struct stat sb;
    // When stat fails, an ordinary file with mode 0644 is assumed.
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? sb.st_mode : (S_IFREG | 0644);
    // From here the archive owns the source, so s may still be read and an error needs no cleanup
    // of its own. Unix modes sit in the upper 16 bits of the attributes: 0100644 is 0x81A4 and is
    // stored as 0x81A40000; restoreBackup shifts it back.
    if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 1) < 0
        || zip_file_set_mtime(za, zip_uint64_t(idx), s->mtime, 0) < 0
        || zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16) < 0)
        fail(QStringLiteral("%1: %2").arg(entry, zipError(za)));
}

ConnectionParams ownParams(const ConnectionParams& db)
{
    ConnectionParams p = db;
    // Works on a copy with the program's own application name. A given user name is kept, and
    // create is cleared whatever the caller passed.
    p.applicationName = QStringLiteral("KHBACKUP");
    if (p.userName.isEmpty()) p.userName = QStringLiteral("KHBACKUP");
    p.create = false;
    return p;
}

bool othersConnected(kh::db::Connection& conn)
{
    // The connection asking is listed among the users as well, so its own session has to be
    // skipped or the database would look busy every time.
    const qint64 own = conn.sessionId();
    for (const kh::db::ConnectedUser& u : conn.connectedUsers())
        if (u.sessionId != own)
            return true;
    return false;
}

// Runs a program to its end and returns an empty string on success, otherwise a message for the
// user.
QString runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("%1 konnte nicht gestartet werden").arg(program);
    // No time limit, since restoring a large database can take long; only the start is limited, to
    // 10 seconds.
    p.waitForFinished(-1);
    // A crash and a non-zero exit code both count as failure; the tool's error output supplies the
    // reason.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

// Copies the checked snapshot into the live SQLite database through the
// backup interface: the live file keeps its journal, so an old -wal beside
// it cannot replay over the restored content.
void restoreSqlite(const QString& snapshot, const QString& live)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto closeBoth = [&] {
        if (src) sqlite3_close(src);
        if (dst) sqlite3_close(dst);
    };
    // SQLite may hand out a handle even when opening fails, so both are closed on this path too.
    // If the snapshot fails to open, dst is still null and the message comes from src.
    if (sqlite3_open_v2(QFile::encodeName(snapshot).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_open_v2(QFile::encodeName(live).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
               != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(dst ? dst : src));
        closeBoth();
        fail(why);
    }
    // Waits up to 30 seconds for a lock on the live file before giving up.
    sqlite3_busy_timeout(dst, 30000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    // -1 copies all pages in a single step, so SQLITE_DONE is the only result that means the copy
    // is complete.
    int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    if (b) {
        // Finish must be called even after a failed step to free the backup object. Its own error
        // counts only when the step succeeded, so the first cause is kept.
        const int frc = sqlite3_backup_finish(b);
        if (rc == SQLITE_DONE) rc = frc == SQLITE_OK ? SQLITE_DONE : frc;
    }
    // Read before closing, because the message text belongs to the connection.
    const QString why = QString::fromUtf8(sqlite3_errmsg(dst));
    closeBoth();
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Datenbank: %1").arg(why));
}

void restorePostgres(const QString& dump, const ConnectionParams& db)
{
    kh::db::ConnectionString cs = kh::db::ConnectionString::parse(db.database);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password moves to the environment and out of the connection string, because that string
    // becomes a command line argument other processes may be able to see.
    if (cs.contains(QStringLiteral("password"))) {
        env.insert(QStringLiteral("PGPASSWORD"), cs.value(QStringLiteral("password")));
        cs.remove(QStringLiteral("password"));
    }
    // --clean with --if-exists drops the existing objects first, and the single transaction with
    // exit-on-error makes the load all or nothing: a failed statement leaves the old database
    // content standing.
    const QString error = runTool(QStringLiteral("pg_restore"),
                                  {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                   QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                                   QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + cs.toString(), dump},
                                  env);
    if (!error.isEmpty())
        fail(error);
}

QDateTime twoSeconds(const QDateTime& t)
{
    // Rounds down to an even second: 7 becomes 6 and 6 stays. Adding 2 before the second remainder
    // keeps this right before 1970, where -3 % 2 is -1: the result is -4, not -2.
    const qint64 s = t.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(s - (s % 2 + 2) % 2);
}

} // namespace

QString defaultArchiveName(const QDateTime& when)
{
    return QStringLiteral("Archive-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bck");
}

QByteArray archiveComment(const QString& tenantDir, const QString& title, const QString& content)
{
    // The cuts to 50 and 100 characters keep the text short, as a ZIP comment's length has only 16
    // bits. For "/srv/t1/" with title "Mai" and no content this gives "/srv/t1\_D:Titel:_Mai_T:".
    QString text = withoutSlash(tenantDir) + QStringLiteral("\\_D:");
    if (!title.isEmpty()) text += QStringLiteral("Titel:_") + title.left(50) + QStringLiteral("_T:");
    if (!content.isEmpty()) text += QStringLiteral("Inhalt:_") + content.left(100) + QStringLiteral("_I:");
    return text.toUtf8();
}

CommentParts readComment(const QByteArray& raw)
{
    const QString text = kh::decodeUtf8Or(raw, kh::Codepage::Windows1252);
    // Returns the text between two markers, or nothing when either is missing. The first closing
    // marker counts, so a title that itself contains "_T:" comes back shortened.
    auto between = [&](const QString& open, const QString& close) {
        const int a = text.indexOf(open);
        if (a < 0) return QString();
        const int start = a + open.size();
        const int b = text.indexOf(close, start);
        return b < 0 ? QString() : text.mid(start, b - start);
    };
    return {between(QStringLiteral("Titel:_"), QStringLiteral("_T:")),
            between(QStringLiteral("Inhalt:_"), QStringLiteral("_I:"))};
}

QString kompressionsrate(qint64 unpacked, qint64 packed)
{
    // Also avoids dividing by zero.
    if (unpacked <= 0) return QStringLiteral("0,00");
    const double rate = 100.0 - double(packed) * 100.0 / double(unpacked);
    // The digits are cut, not rounded: 300 bytes packed to 100 give 66.666… and show as "66,6". An
    // even result stays short, such as "50", and an archive larger than its content gives a
    // negative figure.
    return QString::number(rate, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')).left(4);
}

QStringList summaryLines(qint64 seconds, qint64 unpacked, qint64 packed)
{
    return {QString(42, QLatin1Char('-')), QStringLiteral("Benötigte Zeit: %1s").arg(seconds),
            QStringLiteral("Kompressionsrate: %1 %").arg(kompressionsrate(unpacked, packed))};
}

bool tenantInUse(const ConnectionParams& params)
{
    kh::db::Connection conn;
    // The session exists only for this question and is closed before the answer is returned.
    conn.open(ownParams(params));
    const bool inUse = othersConnected(conn);
    conn.close();
    return inUse;
}

RunResult createBackup(const QString& tenantDirIn, const ConnectionParams& db, const QString& archive,
                       const QString& title, const QString& content, const Progress& progress)
{
    RunResult r;
    const QString tenantDir = withoutSlash(tenantDirIn);
    try {
        // Placed in the archive's folder, which therefore needs room for the snapshot as well.
        // Declared before the archive handle, so it is destroyed after it and the snapshot
        // outlives every use by libzip.
        QTemporaryDir staging(QFileInfo(archive).absoluteDir().filePath(QStringLiteral(".khbackup-XXXXXX")));
        if (!staging.isValid()) fail(QStringLiteral("%1: %2").arg(archive, staging.errorString()));

        // The short connection: the in-use test and the database snapshot.
        QString snapshot;
        {
            kh::db::Connection conn;
            conn.open(ownParams(db));
            if (othersConnected(conn)) {
                r.inUse = true;
                return r;
            }
            // The dump is left uncompressed because the ZIP deflates it anyway. The session table
            // is dumped without its rows, so a restore brings back no stale sessions.
            const QStringList opts = db.engine == Engine::PostgreSQL
                                         ? QStringList{QStringLiteral("-Z0"), QStringLiteral("--exclude-table-data=dd_sessions")}
                                         : QStringList{};
            const SnapshotResult snap = makeSnapshot(conn, staging.path(), opts);
            // Closed before packing starts, so the backup holds no session while the files are
            // being compressed.
            conn.close();
            if (!snap.ok) fail(snap.error);
            snapshot = snap.file;
        }

        // Nothing is written at this point: an existing archive's content is merely ignored, and
        // the file on disk changes only in zip_close.
        ZipPtr za = openArchive(archive, ZIP_CREATE | ZIP_TRUNCATE);
        for (const QString& folder : Folders) {
            const QString found = findFolder(tenantDir, folder);
            // A tenant without one of the folders is still backed up with the rest.
            if (found.isEmpty()) continue;
            const QString base = tenantDir + QLatin1Char('/') + found;
            QDirIterator it(base, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            QStringList paths;
            while (it.hasNext()) paths << it.next();
            // Gives a fixed order in which a folder comes before its contents.
            paths.sort();
            for (const QString& path : paths) {
                const QFileInfo fi(path);
                // Links are left out; restoreBackup refuses an archive that contains one.
                if (fi.isSymLink()) continue;
                const QString rel = QDir(base).relativeFilePath(path);
                const QString entry = folder + QLatin1Char('/') + rel;
                if (fi.isDir()) {
                    // Folders get entries of their own, with a closing "/", so that empty ones and
                    // their modes are recorded.
                    const zip_int64_t idx = zip_dir_add(za.get(), (entry + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8);
                    if (idx < 0) fail(QStringLiteral("%1: %2").arg(entry, zipError(za.get())));
                    struct stat sb;
                    const mode_t m = ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? sb.st_mode : (S_IFDIR | 0755);
                    zip_file_set_external_attributes(za.get(), zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(m) << 16);
                    continue;
                }
                if (folder == QLatin1String("Daten") && isDatabaseFile(rel)) continue;
                addFile(za.get(), path, entry, progress, fi);
                r.entries << entry;
            }
        }
        // The entry name shows which engine the backup came from, and restoreBackup relies on it
        // to refuse the wrong kind.
        const QString dbEntry = db.engine == Engine::PostgreSQL ? DumpEntry : SqliteEntry;
        addFile(za.get(), snapshot, dbEntry, progress, QFileInfo(snapshot));
        r.entries << dbEntry;

        const QByteArray comment = archiveComment(tenantDir, title, content);
        if (zip_set_archive_comment(za.get(), comment.constData(), zip_uint16_t(comment.size())) < 0)
            fail(zipError(za.get()));

        RunState state;
        state.progress = &progress;
        // With a precision of 0.01 libzip reports about once per percent.
        zip_register_progress_callback_with_state(za.get(), 0.01, progressCallback, nullptr, &state);
        zip_register_cancel_callback_with_state(za.get(), cancelCallback, nullptr, &state);
        // All the reading and compressing happens in this call. On failure the handle stays valid,
        // so its error can be read and ZipPtr still discards it.
        if (zip_close(za.get()) < 0) {
            if (state.cancelled) {
                r.cancelled = true;
                return r;   // the temporary file is gone with the discard
            }
            fail(zipError(za.get()));
        }
        // A successful zip_close has freed the handle; without the release ZipPtr would discard it
        // a second time.
        za.release();

        // Success only when the written archive reads back whole.
        try {
            // The handle lives inside the inner try, so it is gone before the catch removes a bad
            // archive. The sizes for the compression rate are summed from this read-back.
            ZipPtr check = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS);
            const zip_int64_t n = zip_get_num_entries(check.get(), 0);
            for (zip_int64_t i = 0; i < n; ++i) {
                zip_stat_t st;
                if (zip_stat_index(check.get(), zip_uint64_t(i), 0, &st) == 0) {
                    r.unpacked += qint64(st.size);
                    r.packed += qint64(st.comp_size);
                }
            }
        } catch (const Failure&) {
            QFile::remove(archive);
            throw;
        }
        r.ok = true;
    } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
        // After an error no archive counts as made, so nothing is listed as archived.
        r.entries.clear();
    }
    return r;
}

QString checkedEntryName(const QString& name)
{
    const QString entry = relativeEntryPath(name);
    // A file lies in one of the folders; a folder entry ends with its "/".
    QStringList parts = entry.split(QLatin1Char('/'));
    // At least one "/" is required: "Daten/" splits into two parts and passes, "Daten" alone is
    // refused.
    if (entry.isEmpty() || parts.size() < 2)
        return {};
    for (const QString& f : Folders)
        if (parts.first().compare(f, Qt::CaseInsensitive) == 0) {
            // Only the folder's case is normalised: "daten/Bild.png" becomes "Daten/Bild.png".
            parts.first() = f;
            return parts.join(QLatin1Char('/'));
        }
    return {};
}

bool replaces(RestoreMode mode, const QDateTime& archived, const QDateTime& existing)
{
    switch (mode) {
    case RestoreMode::All: return true;
    // With both times rounded, a file archived at 10:00:03 and one on disk from 10:00:02 are
    // equal, so neither Newer nor Older replaces it.
    case RestoreMode::Newer: return twoSeconds(archived) > twoSeconds(existing);
    case RestoreMode::Older: return twoSeconds(archived) < twoSeconds(existing);
    case RestoreMode::Never: return false;
    // Ask is answered by restoreBackup, which overrides this result with the user's reply.
    case RestoreMode::Ask: return true;
    }
    return true;
}

RunResult restoreBackup(const QString& archive, const QString& tenantDirIn, const ConnectionParams& db,
                        RestoreMode mode, const AskReplace& ask, const Progress& progress)
{
    RunResult r;
    const QString tenantDir = withoutSlash(tenantDirIn);
    try {
        // The consistency check runs on opening, so a damaged directory is refused before any
        // entry is looked at.
        ZipPtr za = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS);
        const zip_int64_t n = zip_get_num_entries(za.get(), 0);

        // Every name checked before anything is written.
        struct Item
        {
            zip_uint64_t index;
            QString entry;
            bool dir;
            mode_t mode;
            QDateTime mtime;
        };
        std::vector<Item> items;
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            const QString name = QString::fromUtf8(raw ? raw : "");
            const QString entry = checkedEntryName(name);
            // A single bad name rejects the whole archive rather than just that entry.
            if (entry.isEmpty()) fail(QStringLiteral("unzulässiger Eintrag %1").arg(name));
            zip_uint8_t opsys = 0;
            zip_uint32_t attr = 0;
            zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attr);
            // Only entries marked as made on Unix hold a mode here. For others 0 is kept, which
            // later leaves the staged file's default permissions alone.
            const mode_t m = opsys == ZIP_OPSYS_UNIX ? mode_t(attr >> 16) : mode_t(0);
            if (opsys == ZIP_OPSYS_UNIX && S_ISLNK(m)) fail(QStringLiteral("Verknüpfung %1").arg(name));
            zip_stat_t st;
            zip_stat_index(za.get(), zip_uint64_t(i), 0, &st);
            items.push_back({zip_uint64_t(i), entry, entry.endsWith(QLatin1Char('/')), m,
                             QDateTime::fromSecsSinceEpoch(qint64(st.mtime))});
        }

        // Everything into a staging folder beside the tenant, checksums read.
        QTemporaryDir staging(QFileInfo(tenantDir).absolutePath() + QStringLiteral("/.khbackup-restore-XXXXXX"));
        if (!staging.isValid()) fail(staging.errorString());
        const QDir stage(staging.path());
        QByteArray buf(1 << 16, Qt::Uninitialized);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Item& it = items[k];
            // Staging takes the first half of the scale: four items report 0, 12, 25 and 37.
            // Cancelling here leaves the tenant unchanged.
            if (progress.step && progress.step(int(k * 50 / std::max<std::size_t>(items.size(), 1)))) {
                r.cancelled = true;
                return r;
            }
            if (it.dir) {
                stage.mkpath(it.entry);
                continue;
            }
            stage.mkpath(QFileInfo(it.entry).path());
            QFile out(stage.filePath(it.entry));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(out.fileName() + QStringLiteral(": ") + out.errorString());
            zip_file_t* zf = zip_fopen_index(za.get(), it.index, 0);
            if (!zf) fail(QStringLiteral("%1: %2").arg(it.entry, zipError(za.get())));
            zip_int64_t got;
            // Reading to the end also makes libzip compare the checksum; a mismatch appears as a
            // negative result.
            while ((got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()))) > 0)
                out.write(buf.constData(), got);
            // The text is fetched before zip_fclose, which frees the handle holding it.
            const QString readError = got < 0 ? QString::fromUtf8(zip_file_strerror(zf)) : QString();
            zip_fclose(zf);
            out.close();
            if (got < 0) fail(QStringLiteral("%1: %2").arg(it.entry, readError));
            if (it.mode & 0777)
                ::chmod(QFile::encodeName(out.fileName()).constData(), it.mode & 0777);
            // The time is set after the content has been written and closed, since writing would
            // stamp the current time over it. The later rename keeps both time and mode.
            QFile f(out.fileName());
            if (f.open(QIODevice::ReadWrite)) {
                f.setFileTime(it.mtime, QFileDevice::FileModificationTime);
                f.close();
            }
        }
        // Everything needed is staged, so the archive is closed before the tenant is touched.
        za.reset();

        // The database of the tenant's engine, checked before anything moves.
        const bool pg = db.engine == Engine::PostgreSQL;
        const QString ownDb = pg ? DumpEntry : SqliteEntry;
        const QString otherDb = pg ? SqliteEntry : DumpEntry;
        bool hasDb = false;
        for (const Item& it : items) {
            // A SQLite file cannot be loaded into PostgreSQL, nor a dump into SQLite, so the
            // restore stops before any change.
            if (it.entry.compare(otherDb, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("die Sicherung hält die Datenbank eines anderen Servers"));
            if (it.entry.compare(ownDb, Qt::CaseInsensitive) == 0) hasDb = true;
        }
        const QString stagedDb = hasDb ? stage.filePath(ownDb) : QString();
        if (hasDb) {
            try {
                // Called for its exception alone: a database whose tables cannot be read ends the
                // restore.
                kh::snapshotTables(stagedDb);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
            }
        }

        // Asked after the lengthy unpacking, so the answer is fresh when the changes begin.
        if (tenantInUse(db)) {
            r.inUse = true;
            return r;
        }

        // Database first (all or nothing), then the files one by one.
        const QDateTime now = QDateTime::currentDateTime();
        if (hasDb) {
            const QString live = pg ? QString() : db.database;
            const bool exists = pg || QFileInfo::exists(live);
            // The search cannot come up empty, because hasDb was set by the same comparison.
            const Item& dbItem = *std::find_if(items.begin(), items.end(), [&](const Item& i) {
                return i.entry.compare(ownDb, Qt::CaseInsensitive) == 0;
            });
            bool take = !exists || replaces(mode, dbItem.mtime, now);
            // Without an ask function the answer is yes.
            if (exists && mode == RestoreMode::Ask) take = !ask || ask(dbItem.entry);
            if (take) {
                if (progress.file) progress.file(dbItem.entry);
                if (pg) restorePostgres(stagedDb, db);
                else restoreSqlite(stagedDb, live);
                r.entries << dbItem.entry;
            }
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Item& it = items[k];
            // Already dealt with above, whether loaded or declined; moving it like a file would
            // put it into the Daten folder.
            if (hasDb && it.entry.compare(ownDb, Qt::CaseInsensitive) == 0) continue;
            // Into the tenant's folder of that name in whatever case it has.
            QString rel = it.entry;
            // The "/" is certain to exist, since checkedEntryName demands it. With a tenant folder
            // "DATEN", "Daten/a.txt" goes to "DATEN/a.txt" instead of into a second folder.
            const int slash = rel.indexOf(QLatin1Char('/'));
            const QString have = findFolder(tenantDir, rel.left(slash));
            if (!have.isEmpty()) rel = have + rel.mid(slash);
            const QString target = tenantDir + QLatin1Char('/') + rel;
            if (it.dir) {
                QDir().mkpath(target);   // empty folders come back too
                continue;
            }
            const QFileInfo existing(target);
            if (existing.exists()) {
                bool take = replaces(mode, it.mtime, existing.lastModified());
                if (mode == RestoreMode::Ask) take = !ask || ask(it.entry);
                // A kept file is not listed in entries; its staged copy is removed with the
                // staging folder.
                if (!take) continue;
            }
            if (progress.file) progress.file(it.entry);
            QDir().mkpath(QFileInfo(target).path());
            // std::rename replaces an existing target, which QFile::rename would refuse to do.
            if (std::rename(QFile::encodeName(stage.filePath(it.entry)).constData(), QFile::encodeName(target).constData()) != 0)
                fail(QStringLiteral("%1 konnte nicht ersetzt werden").arg(target));
            r.entries << it.entry;
            // The second half of the scale, 50 to 99. The return value is not evaluated, so moving
            // files cannot be cancelled.
            if (progress.step) progress.step(50 + int(k * 50 / std::max<std::size_t>(items.size(), 1)));
        }
        r.ok = true;
    } catch (const std::exception& e) {
        // Entries are kept here, unlike in createBackup: they show what had already been replaced
        // when the error came.
        r.error = QStringLiteral("Rücksicherung abgebrochen: ") + QString::fromUtf8(e.what());
    }
    return r;
}

std::vector<ArchiveRow> listArchives(const QString& directory)
{
    std::vector<ArchiveRow> rows;
    // An empty path would make QDir list the current directory.
    if (directory.isEmpty()) return rows;
    const QFileInfoList files = QDir(directory).entryInfoList({QStringLiteral("*.bck")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : files) {
        ArchiveRow row;
        row.name = fi.fileName();
        row.date = fi.lastModified();
        int err = 0;
        // A file that does not open as a ZIP still gets its row with name and date, just without
        // title and content.
        if (zip_t* za = zip_open(QFile::encodeName(fi.filePath()).constData(), ZIP_RDONLY, &err)) {
            int len = 0;
            // Raw bytes are requested so that readComment decides on the encoding, not libzip.
            // They belong to the handle and are copied before it is discarded.
            const char* c = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
            if (c) {
                const CommentParts parts = readComment(QByteArray(c, len));
                row.title = parts.title;
                row.content = parts.content;
            }
            zip_discard(za);
        }
        rows.push_back(row);
    }
    return rows;
}

QStringList archiveEntries(const QString& archive)
{
    // Opened without the consistency check, and the names are listed as stored, not passed through
    // checkedEntryName.
    ZipPtr za = openArchive(archive, ZIP_RDONLY);
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i)
        names << QString::fromUtf8(zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

QStringList deleteArchives(const QString& directory, const QStringList& names)
{
    QStringList failures;
    // One failure does not stop the rest; an empty result means that every file was deleted.
    for (const QString& name : names)
        if (!QFile::remove(QDir(directory).filePath(name)))
            failures << name + QStringLiteral(" konnte nicht gelöscht werden!");
    return failures;
}

} // namespace kh::backup
