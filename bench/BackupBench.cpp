// KHBACKUP's backup and restore check over a large tenant, against the
// plain tools on the same data.
//   khbench_backup sqlite [databaseMB] [filesMB] [rounds]
//   khbench_backup pg "<libpq connection string>" [databaseMB] [filesMB] [rounds]
// The tenant: a database of about databaseMB (default 900) and files of
// filesMB (default 100) below Daten, SQL and Reports. Timed per round:
//   backup      createBackup (snapshot + archive, reopened with a check), with
//               the program's progress window on every step and entry
//   reference   SQLite: zip -r -1 of the same files and the database file;
//               PostgreSQL: pg_dump -Fc plus that zip of the files
//   check       restoreBackup in mode "never replace" (every entry extracted
//               to the staging folder with its checksum, the database checked)
//   reference   unzip -t of the archive
// Prints median and range of each and the ratios, with the machine load.

#include "bench/BenchSupport.h"
#include "maintenance/khbackup/rules/BackupArchive.h"

#include "core/ui/TFrm_Abbruch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace kh;

namespace {

void run(const QString& program, const QStringList& args, const QString& dir = {})
{
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(2);
    }
}

// Text that packs roughly as real tenant files do (words from a small list).
QByteArray fileData(qint64 size)
{
    static const char* words[] = {"Apfel ", "Birne ", "Kiste ", "Lieferschein ", "Rechnung ", "1234,56 ", "Obsthof ", "\r\n"};
    QByteArray out;
    out.reserve(size);
    auto* rnd = QRandomGenerator::global();
    while (out.size() < size) out += words[rnd->bounded(8)];
    out.truncate(size);
    return out;
}

void line(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-28s median %8.2f s   range %.2f – %.2f s\n", what, bench::median(v), v.front(), v.back());
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // The progress window needs the widgets; run with QT_QPA_PLATFORM=offscreen on a machine without a screen.
    QApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_backup sqlite|pg [connection] [databaseMB] [filesMB] [rounds]\n");
        return 1;
    }
    const qint64 dbMB = args.next(QStringLiteral("900")).toLongLong();
    const qint64 filesMB = args.next(QStringLiteral("100")).toLongLong();
    const int rounds = args.next(QStringLiteral("3")).toInt();

    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_backup"));
    db::ConnectionParams params = scratch.params();
    {
        db::Connection c;
        c.open(params);
        c.execScript(QStringLiteral("CREATE TABLE BENCH_ROWS (ID INTEGER, V VARCHAR(400))"));
        // Rows of ~400 bytes of hex text in batches of 100,000.
        const qint64 rows = dbMB * 1024 * 1024 / 420;
        for (qint64 done = 0; done < rows; done += 100000) {
            const qint64 n = std::min<qint64>(100000, rows - done);
            if (args.pg())
                c.exec(QStringLiteral("INSERT INTO BENCH_ROWS SELECT g, repeat(md5(g::text), 12) FROM generate_series(?::bigint, ?::bigint) g"),
                       {done, done + n - 1});
            else
                c.exec(QStringLiteral("WITH RECURSIVE g(x) AS (SELECT ? UNION ALL SELECT x + 1 FROM g WHERE x < ?)"
                                      " INSERT INTO BENCH_ROWS SELECT x, hex(randomblob(200)) FROM g"),
                       {done, done + n - 1});
        }
        c.close();
    }

    QTemporaryDir work;
    const QString tenant = work.filePath(QStringLiteral("m1"));
    const char* folders[] = {"Daten", "SQL", "Reports"};
    const qint64 perFile = 2 * 1024 * 1024;
    for (qint64 i = 0; i * perFile < filesMB * 1024 * 1024; ++i) {
        const QString path = QStringLiteral("%1/%2/f%3.txt").arg(tenant, QString::fromLatin1(folders[i % 3])).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write(fileData(perFile));
    }
    const QString archive = work.filePath(QStringLiteral("Archive-bench.bck"));
    const QString zipFile = work.filePath(QStringLiteral("reference.zip"));
    const QString dump = work.filePath(QStringLiteral("reference.dump"));

    std::vector<double> backup, zipRef, check, unzipRef;
    double loadSum = 0;
    for (int r = 0; r < rounds; ++r) {
        loadSum += loadAverage();
        QFile::remove(archive);
        backup.push_back(bench::seconds([&] {
            AbbruchLauf lauf(QStringLiteral("Datensicherung"), QStringLiteral("Sicherung läuft …"));
            backup::Progress progress;
            progress.file = [&lauf](const QString& entry) { lauf.Text(entry); };
            progress.step = [&lauf](int percent) { return lauf.Schritt(percent); };
            const backup::RunResult res = backup::createBackup(tenant, params, archive, QStringLiteral("Kistenhof-Backup"),
                                                                QStringLiteral("Komplettsicherung"), progress);
            if (!res.ok) {
                std::fprintf(stderr, "backup failed: %s\n", qPrintable(res.error));
                std::exit(2);
            }
        }));
        QFile::remove(zipFile);
        QFile::remove(dump);
        zipRef.push_back(bench::seconds([&] {
            QStringList zipArgs = {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-1"), zipFile,
                                   QStringLiteral("Daten"), QStringLiteral("SQL"), QStringLiteral("Reports")};
            if (args.pg())
                run(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), dump, QStringLiteral("--dbname=") + params.database});
            else
                zipArgs << params.database;
            run(QStringLiteral("zip"), zipArgs, tenant);
        }));
        check.push_back(bench::seconds([&] {
            const backup::RunResult res = backup::restoreBackup(archive, tenant, params, backup::RestoreMode::Never);
            if (!res.ok) {
                std::fprintf(stderr, "restore check failed: %s\n", qPrintable(res.error));
                std::exit(2);
            }
        }));
        unzipRef.push_back(bench::seconds([&] { run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}); }));
    }
    std::printf("khbench_backup %s: database %lld MB, files %lld MB, archive %lld MB, %d rounds, load average %.1f (%d cores)\n",
                scratch.engineName(), dbMB, filesMB, QFileInfo(archive).size() / (1024 * 1024), rounds, loadSum / rounds,
                QThread::idealThreadCount());
    line("backup", backup);
    line(args.pg() ? "pg_dump -Fc + zip -r -1" : "zip -r -1", zipRef);
    line("restore check", check);
    line("unzip -t", unzipRef);
    std::printf("ratio backup / reference %.2f (target <= 1.5), check / unzip -t %.2f (target <= 1.5)\n",
                bench::median(backup) / bench::median(zipRef), bench::median(check) / bench::median(unzipRef));
    return 0;
}
