/*
 * Builds the semicolon-separated booking and account lines and the texts that describe them,
 * writes them to disk, and runs Damo.exe in the target directory. The line builders and the field
 * lists in inputIniLines and outputIniLines share one field order, so a change to one must be
 * carried into the others. ObeTextFile collects lines in memory and gives the file its final name
 * in commit(); writeTextFile does the same for a short list in one call. OutsideConverter waits in
 * a nested event loop, and cancel() ends that wait through m_cancelled and m_process.
 */
#include "accounting/ledgerconv/rules/ObeFiles.h"

#include "accounting/ledgerconv/rules/Utils.h"

#include "core/base/Codepage.h"
#include "core/base/DwApplication.h"
#include "core/base/DwFiles.h"
#include "core/base/RecordLayout.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace kh::ledgerconv {

namespace {

// Fields are named by their position, counted from 1, so a caller asks for "4" to get the fourth
// field.
LayoutField column(int n)
{
    LayoutField f;
    f.name = QString::number(n);
    return f;
}

const RecordLayout& buLayout()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const RecordLayout l = [] {
        QList<LayoutField> f;
        // Fifteen fields, as many as the [FBOP-BW-Struktur] section in inputIniLines lists.
        for (int i = 1; i <= 15; ++i)
            f << column(i);
        return RecordLayout::delimited(QLatin1Char(';'), f);
    }();
    return l;
}

const RecordLayout& pkLayout()
{
    static const RecordLayout l = RecordLayout::delimited(QLatin1Char(';'), {column(1), column(2)});
    return l;
}

const LayoutFile& ansiFile()
{
    static const LayoutFile f{Codepage::Windows1252, QByteArrayLiteral("\r\n")};
    return f;
}

// A separator inside a value would shift every later field.
QString field(const QString& v)
{
    if (!v.contains(QLatin1Char(';')))
        return v;
    // "Miete; Mai" becomes "Miete, Mai": the text changes slightly, but the number of fields in
    // the line stays fixed.
    QString s = v;
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    return s;
}

} // namespace

// In the formats MM is the month and mm the minutes; hh runs from 00 to 23 because there is no
// AM/PM marker.
QString generatedLine(const QDateTime& at)
{
    return QStringLiteral(";Generiert von ledgerconv 1.72 am ") + at.toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral(" um ") + at.toString(QStringLiteral("hh:mm"));
}

// For amount "+100", account "8400", document "17", date "0105", booking account "10000", text
// "Test" and currency "1" the line is "+100;;;8400;17;;0105;10000;;;;Test;;;1".
QString buLine(const ObeBooking& b, const ObeEntry& e, const QString& waehrung)
{
    // The fields of the booking layout in their order (1 amount, 4 account,
    // 5 document number, 7 date, 8 booking account, 12 text, 15 currency),
    // built at once: this runs for every contra line of a large file.
    QStringView account = e.account;
    // One leading sign is dropped, so "-8400" goes out as "8400"; the amount keeps its own sign.
    if (account.startsWith(u'-') || account.startsWith(u'+'))
        account = account.mid(1);
    QString l;
    l.reserve(64 + b.text.size());
    l += field(e.amount);
    // Three separators lead from field 1 to field 4 and leave 2 and 3 empty. The line holds
    // fourteen in all, which gives fifteen fields even when values are empty; adding or removing
    // one shifts everything after it.
    l += QLatin1String(";;;");
    l += field(account.toString());
    l += QLatin1Char(';');
    l += field(b.documentNumber);
    l += QLatin1String(";;");
    l += field(b.date);
    l += QLatin1Char(';');
    l += field(b.bookingAccount);
    l += QLatin1String(";;;;");
    l += field(b.text);
    l += QLatin1String(";;;");
    l += field(waehrung);
    return l;
}

// The layout the booking lines follow, for reading them back.
const RecordLayout& buAscLayout()
{
    return buLayout();
}

QString pkLine(const QString& account, const QString& name)
{
    // The keys must be the names that column() gave the fields of pkLayout().
    return pkLayout().write({{QStringLiteral("1"), field(account)}, {QStringLiteral("2"), field(name)}});
}

// The separator 59 is the character code of the semicolon used by both layouts. The entries of
// [FBOP-BW-Struktur] stand in the column order of buLine: Umsatz is field 1, Gegenkonto 4,
// Belegfeld-1 5, Datum 7, Konto 8, Buchungstext 12 and Waehrungskennung 15. The two entries of
// [FIBU-ST-Struktur] match pkLine in the same way.
QStringList inputIniLines(const QString& buPath, const QString& pkPath, const QString& adviser,
                          const QString& client, const QString& userTag, const QString& batch, const QDateTime& at)
{
    return {generatedLine(at),
            QString(),
            QStringLiteral("[FBOP-BW]"),
            QStringLiteral("Datei=") + buPath,
            QStringLiteral("Trennzeichen=59"),
            QString(),
            QStringLiteral("[FBOP-BW-Struktur]"),
            QStringLiteral("Umsatz=10"),
            QStringLiteral("Berichtigungsschluessel=1"),
            QStringLiteral("Steuerschluessel=1"),
            QStringLiteral("Gegenkonto=5"),
            QStringLiteral("Belegfeld-1=6"),
            QStringLiteral("Belegfeld-2=6"),
            QStringLiteral("Datum=4"),
            QStringLiteral("Konto=5"),
            QStringLiteral("Kostenstelle-1=4"),
            QStringLiteral("Kostenstelle-2=4"),
            QStringLiteral("Skonto=6"),
            QStringLiteral("Buchungstext=30"),
            QStringLiteral("EG-Identifikation=15"),
            QStringLiteral("EG-Steuersatz=4"),
            QStringLiteral("Waehrungskennung=2"),
            QString(),
            QStringLiteral("[FBOP-BW-Vorlauf]"),
            QStringLiteral("Berater=") + adviser,
            QStringLiteral("Mandant=") + client,
            QStringLiteral("Namenskuerzel=") + userTag,
            QStringLiteral("Anwendungsnummer=11"),
            QStringLiteral("Abrechnungsnummer=") + batch,
            QStringLiteral("Datum-von=Auto"),
            QStringLiteral("Datum-bis=Auto"),
            QString(),
            QStringLiteral("[FIBU-ST]"),
            QStringLiteral("Datei=") + pkPath,
            QStringLiteral("Trennzeichen=59"),
            QString(),
            QStringLiteral("[FIBU-ST-Struktur]"),
            QStringLiteral("Konto=5"),
            QStringLiteral("Kontobezeichnung=40"),
            QString(),
            QStringLiteral("[FIBU-ST-Vorlauf]"),
            QStringLiteral("Berater=") + adviser,
            QStringLiteral("Mandant=") + client,
            QStringLiteral("Namenskuerzel=") + userTag,
            QStringLiteral("Anwendungsnummer=13"),
            QStringLiteral("Abrechnungsnummer=189")};
}

// Lists the same fields in the same order as inputIniLines, each with its output format; both
// record kinds go to the one directory destShort.
QStringList outputIniLines(const QString& destShort, const QDateTime& at)
{
    return {generatedLine(at),
            QString(),
            QStringLiteral("[FBOP-BW]"),
            QStringLiteral("Pfad=") + destShort,
            QString(),
            QStringLiteral("[FBOP-BW-Struktur]"),
            QStringLiteral("Umsatz=10,n,C'+/-',M,N"),
            QStringLiteral("Berichtigungsschluessel=1,n,C'a',K,N"),
            QStringLiteral("Steuerschluessel=1,n,,K,N"),
            QStringLiteral("Gegenkonto=10,n,,M,N"),
            QStringLiteral("Belegfeld-1=12,n,C'b',K,J"),
            QStringLiteral("Belegfeld-2=12,n,C'c',K,J"),
            QStringLiteral("Datum=4,n,C'd',M,N"),
            QStringLiteral("Konto=10,n,C'e',M,N"),
            QStringLiteral("Kostenstelle-1=4,n,C'f',K,J"),
            QStringLiteral("Kostenstelle-2=4,n,C'g',K,J"),
            QStringLiteral("Skonto=6,n,C'h',K,N"),
            QStringLiteral("Buchungstext=30,a,X'1e',K,N"),
            QStringLiteral("EG-Identifikation=15,a,X'ba',K,N"),
            QStringLiteral("EG-Steuersatz=4,n,C'j',K,N"),
            QStringLiteral("Waehrungskennung=2,n,C'o',K,N"),
            QString(),
            QStringLiteral("[FIBU-ST]"),
            QStringLiteral("Pfad=") + destShort,
            QString(),
            QStringLiteral("[FIBU-ST-Struktur]"),
            QStringLiteral("Konto=10,n,C't',M,N"),
            QStringLiteral("Kontobezeichnung=40,a,X'1e',M,N")};
}

// damoShort is joined to the program name as it is, so it must already end with a path separator.
QStringList batLines(const QString& damoShort, bool deleteSource, const QString& pkPath, const QString& buPath)
{
    QStringList l{QStringLiteral("@echo off"), damoShort + QStringLiteral("Damo.exe fibu-st"),
                  damoShort + QStringLiteral("Damo.exe fbop-bw")};
    // The files deleted here are the two intermediate files, not the interface file they were made
    // from.
    if (deleteSource)
        l << QStringLiteral("del ") + pkPath << QStringLiteral("del ") + buPath;
    return l;
}

// Until commit() succeeds, a file already at path keeps its old content, so each early return
// leaves it untouched.
bool writeTextFile(const QString& path, const QStringList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += ansiFile().encodeLine(l);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

// A failed open drops the file object. A null m_file therefore means "not open" here and
// "finished" after commit(), and the other methods test for it.
ObeTextFile::ObeTextFile(const QString& path) : m_file(std::make_unique<QSaveFile>(path)), m_path(path)
{
    if (!m_file->open(QIODevice::WriteOnly))
        m_file.reset();
}

// Without a commit() the temporary file is discarded and nothing appears under the final name.
ObeTextFile::~ObeTextFile()
{
    if (m_file)
        m_file->cancelWriting();
}

bool ObeTextFile::isOpen() const
{
    return m_file != nullptr;
}

// The line may stay in m_buffer, so true does not yet mean it is on disk; a write error can show
// up in a later call or in commit(). After the first error m_ok stays false and every further line
// is refused.
bool ObeTextFile::writeLine(const QString& line)
{
    if (!m_file || !m_ok)
        return false;
    // Characters below 0x80 have the same single byte in Windows-1252, so such lines are copied
    // straight into the buffer without the encoder. One character above that, such as an umlaut,
    // sends the whole line through encodeLine.
    bool ascii = true;
    for (QChar c : line)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // The old size is taken before growing, because resize may move the data; the pointer is
        // fetched afterwards for the same reason.
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + line.size());
        char* out = m_buffer.data() + at;
        for (QChar c : line)
            *out++ = char(c.unicode());
        m_buffer += "\r\n";
    } else {
        m_buffer += ansiFile().encodeLine(line);
    }
    // The buffer goes to the file once it reaches 65536 bytes, which saves a write call per line.
    if (m_buffer.size() >= 1 << 16) {
        m_ok = m_file->write(m_buffer) == m_buffer.size();
        m_buffer.clear();
    }
    return m_ok;
}

// Writes what is still buffered before renaming; without that step the last lines would be
// missing. It works once: afterwards m_file is null and a second call returns false. After an
// earlier write error it refuses, and the destructor discards the file.
bool ObeTextFile::commit()
{
    if (!m_file || !m_ok)
        return false;
    const bool ok = m_file->write(m_buffer) == m_buffer.size() && m_file->commit();
    m_file.reset();
    return ok;
}

OutsideConverter::OutsideConverter(QString damoDir, QString destDir, QObject* parent)
    : QObject(parent), m_damoDir(std::move(damoDir)), m_destDir(std::move(destDir))
{
}

// The flag is set before the kill, so that RunAndWait, once woken by the ended process, sees a
// cancelled run and not a normal end. A call made before RunAndWait has no effect, since that
// resets the flag.
void OutsideConverter::cancel()
{
    m_cancelled = true;
    if (m_process)
        m_process->kill();
}

OutsideResult OutsideConverter::RunAndWait()
{
    OutsideResult r;
    m_cancelled = false;
    const QString program = kh::resolveProgramFile(QDir(m_damoDir).filePath(QStringLiteral("Damo.exe")));
    // The second program run starts whatever exit code the first one gave, and its code replaces
    // the first.
    for (const char* arg : {"fibu-st", "fbop-bw"}) {
        if (program.isEmpty()) {
            // The limit of 100 characters applies to the detail text alone, not to the fixed
            // prefix; the launch error further down is cut to the same length.
            r.report = QStringLiteral("Program-Launch not successful! ")
                       + QStringLiteral("Das Programm Damo.exe wurde in %1 nicht gefunden.").arg(m_damoDir).left(100);
            return r;
        }
        QProcess p;
        m_process = &p;
        p.setProgram(program);
        p.setArguments({QString::fromLatin1(arg)});
        p.setWorkingDirectory(m_destDir);
        // The program finds end of file instead of waiting for input, and its output is dropped;
        // its messages are taken from damo.prt.
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start();
        const bool failedToStart = !p.waitForStarted(-1);
        // A short run may already be over here. Its finished signal would then not come again and
        // the loop would never quit, so the loop is entered only while the process still runs.
        if (!failedToStart && p.state() != QProcess::NotRunning && !m_cancelled)
            loop.exec();
        // p is local to this pass, so the pointer is cleared before p goes away; a later cancel()
        // must not reach it.
        m_process = nullptr;
        if (failedToStart) {
            r.report = (QStringLiteral("Program-Launch not successful! ") + p.errorString()).left(
                QStringLiteral("Program-Launch not successful! ").size() + 100);
            return r;
        }
        // Gives the killed program up to a second to end before p is destroyed.
        if (m_cancelled) {
            p.kill();
            p.waitForFinished(1000);
            r.exitCode = -1;
            r.report = QStringLiteral("Abgebrochen.");
            return r;
        }
        // A crash is reported as -1, the same code as a cancelled run; the report text tells the
        // two apart.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    r.report = QStringLiteral("OK");
    // Read once, after both runs. Each line gets a CR LF, the last one included.
    QFile prt(kh::resolvePathNoCase(m_destDir, QStringLiteral("damo.prt")));
    if (prt.open(QIODevice::ReadOnly)) {
        r.report.clear();
        for (const QString& l : ansiFile().readLines(prt.readAll()))
            r.report += l + QStringLiteral("\r\n");
    } else {
        r.report = QStringLiteral("Ergebnis-Datei der Damo.exe nicht gefunden. Möglicherweise ist Konvertierung "
                                  "fehlgeschlagen. ");
    }
    return r;
}

} // namespace kh::ledgerconv
