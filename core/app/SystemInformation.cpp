/*
 * Gathers facts about the computer and the installation, mostly as text lines ready to show:
 * memory, processor, program switches and the file counts of the working directories. The /proc
 * files are read in one place and taken apart by functions that accept any text, so the parsing
 * works without the real files. What cannot be read ends up as zero or empty, not as an error. One
 * function stands apart and empties the LOCKING table through a query it is given.
 */
#include "core/app/SystemInformation.h"

#include "core/app/ErrorLog.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kh {

namespace {

// The two limits are compared differently: 256 files already bring the hint, while the error log
// needs more than 1000 kB.
constexpr int HinweisAbDateien = 256;
constexpr qint64 HinweisUeberKb = 1000;

QString procDatei(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The value behind "key:" of a /proc line list; empty when there is none.
QString procWert(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        // Only the first colon separates, so a value may contain more of them. The first matching
        // line wins.
        const int colon = line.indexOf(u':');
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

int dateienZahl(const QString& directory)
{
    // An empty path would make QDir count the current directory.
    if (directory.isEmpty())
        return 0;
    return int(QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

void dateienZeilen(QStringList& zeilen, const QString& label, const QString& directory)
{
    const int zahl = dateienZahl(directory);
    zeilen << GetProtokoll(label, zahl);
    if (zahl >= HinweisAbDateien)
        zeilen << QStringLiteral("HINWEIS: Bitte löschen oder archivieren");
}

} // namespace

Speicherstatus speicherAusMeminfo(const QString& meminfo)
{
    const QStringList lines = meminfo.split(u'\n');
    // The unit is cut off at the first blank, so "16318480 kB" gives 16318480. A missing key gives
    // 0.
    const auto kb = [&](const char* key) {
        // "MemTotal:       16318480 kB"
        return procWert(lines, QString::fromLatin1(key)).section(u' ', 0, 0).toLongLong();
    };
    return {kb("MemTotal"), kb("MemAvailable"), kb("SwapTotal"), kb("SwapFree")};
}

Speicherstatus speicherstatus()
{
    return speicherAusMeminfo(procDatei("/proc/meminfo"));
}

Prozessor prozessorAusCpuinfo(const QString& cpuinfo)
{
    // The first block describes the first processor.
    const QStringList lines = cpuinfo.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    Prozessor p;
    p.name = procWert(lines, QStringLiteral("model name"));
    bool ok = false;
    const double mhz = procWert(lines, QStringLiteral("cpu MHz")).toDouble(&ok);
    // A reading of 2394.454 becomes "2394 MHz"; a missing or zero value leaves the frequency
    // empty.
    if (ok && mhz > 0)
        p.frequenz = QString::number(qint64(std::llround(mhz))) + QStringLiteral(" MHz");
    return p;
}

Prozessor prozessor()
{
    return prozessorAusCpuinfo(procDatei("/proc/cpuinfo"));
}

QStringList serverTypTexte(kh::db::Engine engine)
{
    const QString none = QStringLiteral("***");
    if (engine == kh::db::Engine::SQLite)
        return {none, QStringLiteral("Local"), none};
    return {QStringLiteral("Remote"), none, QStringLiteral("AIS")};
}

QStringList systemSchalterZeilen(const SystemFlags& flags)
{
    const auto text = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return {QStringLiteral("QuickUser   =") + text(flags.schnellAnmeldung),
            QStringLiteral("Aussendienst=") + text(flags.aussendienst),
            QStringLiteral("Win7Check   =") + text(flags.win7Check),
            QStringLiteral("PaintOFF    =") + text(flags.paintOff)};
}

QStringList dateienIm(const QString& directory)
{
    if (directory.isEmpty())
        return {};
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString GetProtokoll(const QString& label, int dateien)
{
    // Padding to 30 characters lines up the counts: "Logverzeichnis : " has 17 and gets 13 blanks.
    // A longer label is not cut.
    return label.leftJustified(30, u' ') + QString::number(dateien) + QStringLiteral(" Dateien");
}

QStringList verzeichnisAnalyse(const AnalyseVerzeichnisse& v)
{
    QStringList zeilen{QStringLiteral("Analyse Verzeichnisse"), QString()};
    dateienZeilen(zeilen, QStringLiteral("Archivverzeichnis : "), v.archiv);
    dateienZeilen(zeilen, QStringLiteral("Logverzeichnis : "), v.log);
    zeilen << QString();
    const QFileInfo log(errorLogPath(v.log));
    // Whole kilobytes, rounded down: 1025000 bytes count as 1000 kB and bring no hint, 1025024
    // bytes as 1001 and do. Without the file it is 0.
    const qint64 kb = log.isFile() ? log.size() / 1024 : 0;
    zeilen << QStringLiteral("ERROR.LOG: ") + QString::number(kb) + QStringLiteral(" kB");
    if (kb > HinweisUeberKb)
        zeilen << QStringLiteral("HINWEIS - > Bitte löschen");
    zeilen << QString();
    dateienZeilen(zeilen, QStringLiteral("Exportverzeichnis : "), v.exportV);
    dateienZeilen(zeilen, QStringLiteral("Backupverzeichnis : "), v.backup);
    dateienZeilen(zeilen, QStringLiteral("Tempverzeichnis : "), v.temp);
    return zeilen;
}

void lockingLoeschen(kh::db::Query& locking)
{
    // The caller's query is borrowed for the deletion, so its own text is kept to be put back
    // afterwards.
    const QString text = locking.SQL();
    try {
        locking.Close();
        locking.setSQL(QStringLiteral("DELETE FROM LOCKING"));
        locking.ExecSQL();
    } catch (...) {
    }
    // A separate try, so the original query is opened again even when the deletion failed. Errors
    // from either step do not reach the caller.
    try {
        locking.setSQL(text);
        locking.Open();
    } catch (...) {
    }
}

} // namespace kh
