#pragma once
// A consistent copy of the open tenant database in a directory, for the
// year-end closing and the backup program. The copy is written under a
// temporary name, checked and only then renamed to its final name, so a
// killed run never leaves a half backup that looks complete. An older backup
// in the same directory moves to a numbered name first.
//   SQLite:     VACUUM INTO a temporary file (a read transaction of its own,
//               other users keep working), "PRAGMA integrity_check", rename
//               to KISTENHOF.ADD.
//   PostgreSQL: pg_dump -Fc into a temporary file, checked by
//               pg_restore --list, renamed to KISTENHOF.dump. The password
//               goes to pg_dump in its environment, never on its command line.

#include <QString>
#include <QStringList>

namespace kh::db { class Connection; }

namespace kh {

struct SnapshotResult
{
    bool ok = false;
    QString file;          // the backup's final path
    QString movedAside;    // where an older backup went, empty when none
    QString error;         // why it failed
};

// The file name a backup of the connection's engine gets in its directory.
QString snapshotFileName(kh::db::Connection& conn);

// dumpOptions: further pg_dump options (PostgreSQL only), e.g. "-Z0".
SnapshotResult makeSnapshot(kh::db::Connection& conn, const QString& directory,
                            const QStringList& dumpOptions = {});

// The tables a backup holds (SQLite: opened as a database; PostgreSQL: the
// table entries of pg_restore --list). Throws on an unreadable backup.
QStringList snapshotTables(const QString& file);

} // namespace kh
