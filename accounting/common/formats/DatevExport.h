#pragma once
// The DATEV export of the interface file GDIFIBU2.STD: the file is read back
// into three memory tables (person accounts, contra-account lines, booking
// dates) and handed record by record to a DATEV record writer, first the
// person accounts, then the bookings. Widget-free: the export window and the
// wizard page call these routines and show what they report.
//
// The record writer is an interface with the calls and 16-bit results of
// DATEV's record-writer component; KneRecordWriter implements it on our KNE
// writer, and tests use a recording fake.

#include "accounting/common/formats/GdiFile.h"
#include "accounting/common/formats/KneFiles.h"
#include "core/base/IniFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kh { class RunLock; }

namespace kh::datev {

// A failure that ends the run; message() is shown and logged. where() tells
// a failure of reading the source file from one of taking over its lines.
class DatevError : public std::runtime_error
{
public:
    enum class Where { Other, SourceFile, SourceLine };
    explicit DatevError(const QString& message, Where where = Where::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_where(where)
    {
    }
    const QString& message() const { return m_message; }
    Where where() const { return m_where; }

private:
    QString m_message;
    Where m_where;
};

// The record writer's calls. Results are 16-bit, 0 = success.
class DatevRecordWriter
{
public:
    virtual ~DatevRecordWriter() = default;
    virtual void profileOpen(const QString& path) = 0;
    virtual QString profileRead(const QString& name) = 0;
    virtual void profileClose() = 0;
    virtual qint16 open(const QString& format, const QString& profilePath, const QString& outDir, int mode,
                        int flags) = 0;
    virtual qint16 selectRecordType(const QString& name) = 0;
    virtual void setField(const QString& name, const QString& value, int& counter) = 0;
    virtual void writeRecord(int& counter) = 0;
    virtual void close() = 0;
};

// A table of string fields, each with its size; a longer value is cut when stored.
// At most 64 fields. Fields never set read as null strings.
class MemTable
{
public:
    explicit MemTable(QList<QPair<QString, int>> fields);
    void clear()
    {
        m_rows.clear();
        m_cells.clear();
    }
    // Room for rows of about half their fields each.
    void reserve(qsizetype rows)
    {
        m_rows.reserve(rows);
        m_cells.reserve(rows * (m_fields.size() / 2 + 1));
    }
    // Appends a row of count values in field order, each cut to its field's size
    // (fields beyond count stay empty).
    void appendRow(const QString* const* values, int count);
    void append() { m_rows.append(Row{m_cells.size(), 0}); }
    // Sets a field of the last row (names without regard to case); unknown names throw.
    void set(const QString& field, const QString& value);
    QString value(int row, const QString& field) const;
    int rowCount() const { return int(m_rows.size()); }
    // -1 for a name the table does not have.
    int fieldIndex(QStringView field) const;
    // By field index (fieldIndex), for the loops over many rows.
    void setAt(int field, const QString& value);
    const QString& valueAt(int row, int field) const
    {
        const Row& r = m_rows[row];
        const quint64 bit = quint64(1) << field;
        if (!(r.present & bit))
            return nullValue();
        return m_cells[r.first + cellsBefore(r.present & (bit - 1))];
    }
    int fieldSize(const QString& field) const;
    QStringList fieldNames() const;

private:
    // A row's cells lie from first on, one for each field set (bit in present),
    // in field order: a booking row fills about half of its fields.
    struct Row
    {
        qsizetype first;
        quint64 present;
    };
    static const QString& nullValue();
    // The number of bits set (without a library call).
    static int cellsBefore(quint64 x)
    {
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((x * 0x0101010101010101ULL) >> 56);
    }
    QList<QPair<QString, int>> m_fields;
    QList<Row> m_rows;
    QList<QString> m_cells;
};

MemTable makeMdPK();
MemTable makeMdBU();
MemTable makeMdDAT();

struct DatevTables
{
    MemTable mdPK = makeMdPK();
    MemTable mdBU = makeMdBU();
    MemTable mdDAT = makeMdDAT();
    bool ansi = false;   // the file had the line "[ANSI]"
    void clear();
};

// The field map of the person-account records: (DATEV field number, source field).
using TFelder = QList<QPair<QString, QString>>;

// ---- settings file KHDatev.ini ------------------------------------------------

extern const char* const DatevIniName;   // "KHDatev.ini"
// The stored edit texts in their file order.
QStringList storedEdits(bool withQuelle);

// Writes the whole default file; false when it cannot be written.
bool DatevIniAnlegen(const QString& path);
// Writes the defaults of one missing section ("Userdata", "Values" or
// "Felder") into ini and saves it; a missing "Felder" gets no "Belegfeld2=".
bool DatevIniAbschnitt(IniFile& ini, const QString& section);
// "[Values]" in file order, each line split at its first "=".
TFelder FelderLesen(const IniFile& ini);

// The running number shown when the window opens: the stored one plus 1,
// four digits; "0001" when nothing or no number is stored.
QString nextRunningNumber(const QString& stored);

// ---- reading -------------------------------------------------------------------

void PKZeileUebernehmen(const kh::gdi::PKRecord& pk, MemTable& mdPK);
// A booking line (kind "B": one mdDAT row) or a contra-account line (kind "G": one mdBU row).
void BUZeileUebernehmen(QChar kind, const kh::gdi::BURecord& bu, DatevTables& t);
// Reads the interface file into the tables. Throws DatevError when the file
// cannot be read or a line cannot be taken over (the line number is named).
void QuelleLesen(const QString& path, DatevTables& t);

struct Zeitraum
{
    QString von, bis, jahr;
};
// Earliest and latest booking date (ddmmyy, years 00..49 as 20yy); none without a booking line.
std::optional<Zeitraum> ZeitraumBestimmen(const MemTable& mdDAT);

// ---- writing -------------------------------------------------------------------

struct DatevSettings
{
    QString beraterNr;     // edBNum
    QString mandantNr;     // edMNum, blank positions as typed
    QString dfv;           // edDFV
    QString laufendeNr;    // edANum, four digits
    QString skl;           // edSKL
    QString outPath;       // edOutPath
    bool belegfeld2 = false;
};

// Both write passes; a non-zero writer result throws DatevError with its "Fehlerindex" text.
// formatBox, when given, is shown the format kind ("KNE") before anything is written.
void StammdatenSchreiben(DatevRecordWriter& w, const DatevTables& t, const TFelder& felder,
                         const DatevSettings& s, const Zeitraum& z, const QString& programDir,
                         const std::function<void(const QString&)>& formatBox = {});
void BuchungenSchreiben(DatevRecordWriter& w, const DatevTables& t, const DatevSettings& s, const Zeitraum& z,
                        const QString& programDir);

// "Umsatz" of one contra row: the amount in cents as its shortest decimal text.
QString umsatzText(const MemTable& mdBU, int row);

// ---- the KNE files -------------------------------------------------------------

// The record writer on our KNE writer: the master-data pass becomes ED00001,
// the booking pass ED00002; finishRun() writes EV01 and gives all three files
// their final names together. Until then they exist only under temporary
// names, so a failed run leaves nothing.
class KneRecordWriter : public DatevRecordWriter
{
public:
    // accountLength: the version text's account length (edSKL; 4 when empty).
    explicit KneRecordWriter(int accountLength = 4);
    ~KneRecordWriter() override;

    void profileOpen(const QString& path) override;
    QString profileRead(const QString& name) override;
    void profileClose() override;
    qint16 open(const QString& format, const QString& profilePath, const QString& outDir, int mode,
                int flags) override;
    qint16 selectRecordType(const QString& name) override;
    void setField(const QString& name, const QString& value, int& counter) override;
    void writeRecord(int& counter) override;
    void close() override;

    // The files' ANSI conversion (the source had "[ANSI]").
    void setAnsi(bool ansi) { m_ansi = ansi; }
    void finishRun();

    // For the run's tests: called before each data-file commit.
    std::function<void(const QString& file)> beforeCommit;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_ansi = false;
};

// Shown when another workstation holds the hand-over's run lock.
extern const char* const BusyText;

// ---- the run -------------------------------------------------------------------

struct DatevRunHooks
{
    std::function<void(const QString&)> protocol;    // the "Protokoll" memo
    std::function<void(const QString&)> message;     // a message box
    std::function<bool(const QString&)> ask;         // a yes/no question
};

enum class DatevRunResult { Success, NoBookings, Declined, Refused, Failed };

// The whole run: read, period, person accounts, bookings,
// the KNE files. On success the running number is stored in iniPath's
// [Userdata] at once; nothing is stored otherwise. lock, when given, is taken
// first; a held lock refuses the run.
struct DatevRun
{
    QString sourcePath;
    QString programDir;   // with trailing separator
    QString iniPath;      // KHDatev.ini
    DatevSettings settings;
    kh::RunLock* lock = nullptr;
    QString lockMessage = QString::fromUtf8(BusyText);
    DatevRunHooks hooks;
    // The writer to use; a KneRecordWriter when empty.
    std::function<std::unique_ptr<DatevRecordWriter>()> makeWriter;
    // The wizard's build: the format kind is shown in a message before the
    // person accounts are written, and a failure is not shown but thrown as
    // a kh::TaggedError: FailedText, a line break, "FIBU-(200) " and the
    // failure's message, which has "FIBU-(208) " in front when the source
    // file could not be read and "FIBU-(210) " when one of its lines could
    // not be taken over. The protocol gets the lines it gets in the window.
    bool wizard = false;

    DatevTables tables;
    DatevRunResult execute();
};

extern const char* const FailedText;   // "Konvertierung ohne Erfolg abgebrochen!"
extern const char* const NoDateText;   // "Datum kann nicht bestimmt werden. ..."

} // namespace kh::datev
