#pragma once
// The OBE intermediate files: the person accounts (Pk.asc) and the bookings
// (Bu.asc) as semicolon-separated lines, their descriptions for the outside
// converter (Eingabe.ini, Ausgabe.ini) and the batch file Execute.bat that
// is kept for the record but never run. Windows-1252, CR LF.
//
// The outside converter is a configured program: "Damo.exe" in the Damo
// directory, looked up as satellite programs are. It is started directly
// (no shell) twice, with "fibu-st" and "fbop-bw", in the target directory.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;
namespace kh { class RecordLayout; }
class QProcess;

namespace kh::ledgerconv {

// The comment line that opens every file.
QString generatedLine(const QDateTime& at);

// One contra-account entry of a booking as Bu.asc takes it.
struct ObeEntry
{
    QString amount;   // DATEV amount text
    QString account;  // the entry's account
};
struct ObeBooking
{
    QString documentNumber, date, bookingAccount, text;
    QList<ObeEntry> entries;
};

// One line of Bu.asc (without line end).
QString buLine(const ObeBooking& b, const ObeEntry& e, const QString& waehrung);
QString pkLine(const QString& account, const QString& name);
// The field table of a Bu.asc line (fields "1" to "15").
const kh::RecordLayout& buAscLayout();

QStringList inputIniLines(const QString& buPath, const QString& pkPath, const QString& adviser,
                          const QString& client, const QString& userTag, const QString& batch,
                          const QDateTime& at);
QStringList outputIniLines(const QString& destShort, const QDateTime& at);
QStringList batLines(const QString& damoShort, bool deleteSource, const QString& pkPath, const QString& buPath);

// Writes lines as Windows-1252 with CR LF, through a temporary name; false on failure.
bool writeTextFile(const QString& path, const QStringList& lines);

// Pk.asc or Bu.asc, under a temporary name until commit().
class ObeTextFile
{
public:
    explicit ObeTextFile(const QString& path);
    ~ObeTextFile();
    bool isOpen() const;
    bool writeLine(const QString& line);
    bool commit();
    const QString& path() const { return m_path; }

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The outside converter's run and its report.
struct OutsideResult
{
    int exitCode = 0;
    QString report;
};

class OutsideConverter : public QObject
{
    Q_OBJECT
public:
    // damoDir: where the program is; destDir: the working directory and where damo.prt is read.
    OutsideConverter(QString damoDir, QString destDir, QObject* parent = nullptr);
    // Runs "fibu-st" and then "fbop-bw"; the caller's event loop keeps running meanwhile.
    OutsideResult RunAndWait();
    // Ends a run that is waiting (the program is killed).
    void cancel();

private:
    QString m_damoDir, m_destDir;
    bool m_cancelled = false;
    QProcess* m_process = nullptr;
};

} // namespace kh::ledgerconv
