/*
 * Makes a backup by having the engine write a copy under a temporary name, reading that copy back
 * as a check, and swapping it in by renaming. The two readers, sqliteTables and dumpTables, serve
 * twice: makeSnapshot calls them only for the exception they throw on a bad copy, snapshotTables
 * for the list they return. makeSnapshot turns a std::exception into the result's error text,
 * while snapshotTables lets it through to its caller.
 */
#include "core/dbmaint/DatabaseSnapshot.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace kh {

using kh::db::Connection;
using kh::db::Engine;

namespace {

// An older backup "KISTENHOF.ADD" becomes "KISTENHOF.1.ADD", "KISTENHOF.2.ADD", ...
QString moveAside(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    const QFileInfo fi(file);
    // Takes the first free number: with KISTENHOF.1.ADD and KISTENHOF.2.ADD present the file
    // becomes KISTENHOF.3.ADD. A gap left by a deleted copy is filled again, so the numbers need
    // not follow the age.
    for (int n = 1;; ++n) {
        const QString aside = fi.dir().filePath(QStringLiteral("%1.%2.%3").arg(fi.completeBaseName()).arg(n).arg(fi.suffix()));
        if (QFileInfo::exists(aside))
            continue;
        if (!QFile::rename(file, aside))
            throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                                  QStringLiteral("Die ältere Sicherung %1 konnte nicht umbenannt werden").arg(file));
        return aside;
    }
}

// Returns an empty string on success, otherwise a message fit for the user; the caller decides
// whether to throw it.
QString runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, QByteArray* out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("%1 konnte nicht gestartet werden").arg(program);
    // -1 waits without limit, as the default of 30 seconds would cut off a long dump.
    p.waitForFinished(-1);
    if (out)
        *out = p.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

QStringList sqliteTables(const QString& file)
{
    Connection c;
    kh::db::ConnectionParams params;
    params.engine = Engine::SQLite;
    params.database = file;
    c.open(params);
    // A sound database answers "ok"; any other answer describes the damage and goes into the
    // message.
    const QVariant check = c.selectValue(QStringLiteral("PRAGMA integrity_check"));
    if (check.toString() != QLatin1String("ok"))
        throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                              QStringLiteral("Die Sicherung ist beschädigt: %1").arg(check.toString()));
    QStringList names;
    kh::db::Rows rows = c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (rows.next())
        names << rows.value(0).toString();
    // Lets go of the result set before the connection under it is closed.
    rows = kh::db::Rows();
    c.close();
    return names;
}

QStringList dumpTables(const QString& file)
{
    QByteArray out;
    const QString error = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file},
                                  QProcessEnvironment::systemEnvironment(), &out);
    if (!error.isEmpty())
        throw kh::db::DbError(kh::db::ErrorCode::InvalidState, error);
    // "215; 1259 16386 TABLE public beleg postgres"
    QStringList names;
    for (const QByteArray& line : out.split('\n')) {
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In the sample line TABLE is part 3, the schema part 4 and the name, beleg, part 5.
        const int t = parts.indexOf(QStringLiteral("TABLE"));
        if (!line.startsWith(';') && t > 0 && t + 2 < parts.size() && parts.at(t - 1) != QLatin1String("DATA"))
            names << parts.at(t + 2);
    }
    return names;
}

} // namespace

QString snapshotFileName(Connection& conn)
{
    return conn.engine() == Engine::SQLite ? QStringLiteral("KISTENHOF.ADD") : QStringLiteral("KISTENHOF.dump");
}

SnapshotResult makeSnapshot(Connection& conn, const QString& directory, const QStringList& dumpOptions)
{
    SnapshotResult r;
    try {
        if (!QDir().mkpath(directory))
            throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                                  QStringLiteral("Das Verzeichnis %1 konnte nicht angelegt werden").arg(directory));
        r.file = QDir(directory).filePath(snapshotFileName(conn));
        const QString temp = r.file + QStringLiteral(".tmp");
        // VACUUM INTO refuses a target that already has content, so what a killed run left behind
        // must go first.
        QFile::remove(temp);
        if (conn.engine() == Engine::SQLite) {
            conn.exec(QStringLiteral("VACUUM INTO ?"), {temp});
            sqliteTables(temp);
        } else {
            kh::db::ConnectionString cs = kh::db::ConnectionString::parse(conn.params().database);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (cs.contains(QStringLiteral("password"))) {
                // libpq takes the password from PGPASSWORD, so the connection string can do
                // without it.
                env.insert(QStringLiteral("PGPASSWORD"), cs.value(QStringLiteral("password")));
                cs.remove(QStringLiteral("password"));
            }
            const QStringList args = QStringList{QStringLiteral("-Fc")} + dumpOptions
                                     + QStringList{QStringLiteral("-f"), temp, QStringLiteral("--dbname=") + cs.toString()};
            const QString error = runTool(QStringLiteral("pg_dump"), args, env);
            if (!error.isEmpty())
                throw kh::db::DbError(kh::db::ErrorCode::InvalidState, error);
            dumpTables(temp);
        }
        // The older backup is touched only after the new copy passed its check. It has to move
        // before the rename below, because QFile::rename does not overwrite an existing file.
        r.movedAside = moveAside(r.file);
        if (!QFile::rename(temp, r.file))
            throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                                  QStringLiteral("Die Sicherung %1 konnte nicht umbenannt werden").arg(r.file));
        r.ok = true;
    } catch (const std::exception& e) {
        // r.file is still empty when the directory could not be made, and then there is no
        // temporary file to remove. After a later failure it stays set, so callers must go by ok.
        if (!r.file.isEmpty())
            QFile::remove(r.file + QStringLiteral(".tmp"));
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

QStringList snapshotTables(const QString& file)
{
    // The name's ending decides here, as there is no connection to ask: .dump in any case goes to
    // pg_restore, everything else is opened as SQLite.
    return file.endsWith(QLatin1String(".dump"), Qt::CaseInsensitive) ? dumpTables(file) : sqliteTables(file);
}

} // namespace kh
