#pragma once
// Backup and restore of one tenant directory as a ZIP archive ("*.bck").
//
// A backup holds the folders Daten, SQL and Reports of the tenant (found in
// any case) as entries "Daten/…", "SQL/…", "Reports/…", with their modes and
// times, deflated at level 1. The tenant database is never copied as a file:
// SQLite gets a consistent snapshot as "Daten/KISTENHOF.ADD" (its -wal,
// -shm, -journal and -locks files stay out), PostgreSQL a dump as
// "Daten/KISTENHOF.DUMP". The archive is written under a temporary name and
// takes its own name only when complete; a cancelled or failed run leaves no
// file under that name, and success is reported only once the archive
// reopens with a consistency check.
//
// A restore checks the whole archive first (names, links, checksums, the
// database) in a staging folder beside the tenant and changes nothing when
// any check fails.

#include "core/db/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kh::backup {

// "Archive-yyyymmdd-hhmmss.bck"
QString defaultArchiveName(const QDateTime& when);

// The archive comment: the tenant directory without its last "/", "\_D:",
// then "Titel:_<title>_T:" and "Inhalt:_<content>_I:" where not empty.
QByteArray archiveComment(const QString& tenantDir, const QString& title, const QString& content);
struct CommentParts
{
    QString title;
    QString content;
};
// UTF-8, Windows-1252 when the bytes are no UTF-8.
CommentParts readComment(const QByteArray& raw);

// 100 - packed × 100 / unpacked, as its first four characters ("66,6");
// "0,00" for an empty archive.
QString kompressionsrate(qint64 unpacked, qint64 packed);

// The lines closing a backup's run list.
QStringList summaryLines(qint64 seconds, qint64 unpacked, qint64 packed);

// True when a session other than our own short one is registered in the
// tenant database. Throws when the database cannot be opened.
bool tenantInUse(const kh::db::ConnectionParams& params);

struct Progress
{
    std::function<void(const QString& entry)> file;   // the entry in work
    std::function<bool(int percent)> step;            // true: cancel
};

struct RunResult
{
    bool ok = false;
    bool inUse = false;
    bool cancelled = false;
    QString error;
    qint64 unpacked = 0;
    qint64 packed = 0;
    QStringList entries;   // what was archived / restored
};

RunResult createBackup(const QString& tenantDir, const kh::db::ConnectionParams& db, const QString& archive,
                       const QString& title, const QString& content, const Progress& progress = {});

// Restore modes by the index of the mode list.
enum class RestoreMode { All = 0, Newer = 1, Older = 2, Never = 3, Ask = 4 };
// Mode Ask: true replaces the existing file named by its entry.
using AskReplace = std::function<bool(const QString& entry)>;

// A name the archive may hold: relative, no "..", no drive letter, below
// Daten/, SQL/ or Reports/ (any case, either separator). Returns the name
// with "/" separators, empty when refused.
QString checkedEntryName(const QString& name);

// Whether the archived file replaces an existing one: both times taken at
// the archive's 2-second resolution.
bool replaces(RestoreMode mode, const QDateTime& archived, const QDateTime& existing);

RunResult restoreBackup(const QString& archive, const QString& tenantDir, const kh::db::ConnectionParams& db,
                        RestoreMode mode, const AskReplace& ask = {}, const Progress& progress = {});

struct ArchiveRow
{
    QString name;
    QString title;
    QString content;
    QDateTime date;
};
// The "*.bck" files of a directory with their comments.
std::vector<ArchiveRow> listArchives(const QString& directory);
// The entry names of one archive. Throws when it cannot be read.
QStringList archiveEntries(const QString& archive);

// Deletes each archive; returns a message per failure ("<name> konnte nicht gelöscht werden!").
QStringList deleteArchives(const QString& directory, const QStringList& names);

} // namespace kh::backup
