#pragma once
// What the system window shows of the machine and the tenant, without
// widgets: memory and processor from the kernel's /proc files, the server
// types the connection allows, the [SYSTEM] switches, the files of the user
// directory, the directory analysis and the deletion of all record locks.

#include "core/base/ProgramEnvironment.h"
#include "core/db/DbTypes.h"

#include <QString>
#include <QStringList>

namespace kh::db { class Query; }

namespace kh {

// The memory figures in whole kilobytes.
struct Speicherstatus
{
    qint64 ram = 0;
    qint64 freierRam = 0;
    qint64 pageFile = 0;
    qint64 freiPageFile = 0;
};
// From the text of /proc/meminfo (MemTotal, MemAvailable, SwapTotal,
// SwapFree, which the kernel gives in kB); a missing line counts 0.
Speicherstatus speicherAusMeminfo(const QString& meminfo);
Speicherstatus speicherstatus(); // of this machine

struct Prozessor
{
    QString name;
    QString frequenz; // "<MHz> MHz", whole megahertz; empty when unknown
};
// From the text of /proc/cpuinfo: the first processor's model name and clock.
Prozessor prozessorAusCpuinfo(const QString& cpuinfo);
Prozessor prozessor(); // of this machine

// The three fields "Remote", "Local", "Internet": the server type's text
// when the engine serves it, else "***". An embedded file database is the
// local server; a database server serves remote and Internet clients.
QStringList serverTypTexte(kh::db::Engine engine);

// The four lines of the group "KISTENHOF.INI".
QStringList systemSchalterZeilen(const SystemFlags& flags);

// The names of the files in a directory (no sub-directories), sorted.
QStringList dateienIm(const QString& directory);

// The directories the analysis looks at (each ending in "/").
struct AnalyseVerzeichnisse
{
    QString archiv;
    QString log;
    QString exportV;
    QString backup;
    QString temp;
};
// One line of the analysis: the label padded with blanks to 30 characters,
// the number of files in the directory and " Dateien".
QString GetProtokoll(const QString& label, int dateien);
// The lines of "Analyse starten"; a directory that cannot be read counts no
// files, a missing ERROR.LOG 0 kB.
QStringList verzeichnisAnalyse(const AnalyseVerzeichnisse& verzeichnisse);

// "Locking löschen": every row of LOCKING goes, also the locks of other
// users; the lock query is opened again afterwards with its own text.
// Errors are swallowed: the window shows what the query then reads.
void lockingLoeschen(kh::db::Query& locking);

} // namespace kh
