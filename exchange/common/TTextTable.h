#pragma once
// The text table: copies the records of a dataset into a text file, or the
// lines of a text file into a dataset, in one of eight modes (comma- or
// semicolon-delimited, fixed-width, fixed-length binary records; each for
// export and import). The layout is the dataset's field list: order, and per
// field of the text table its visibility and display width (default: every
// field visible, width = the field's size). The fixed and delimited modes
// turn that list into a field table of the shared record layout.
//
// Files are ANSI (Windows-1252), lines end in CR LF. An export is written
// under a temporary name and takes the file's place only when complete: a
// failed export leaves the previous file as it was.

#include "core/base/RecordLayout.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace kh::db {
class DataSet;
class Field;
}

namespace kh {

enum class TTextTableMode {
    tmExportCommaDelimited,
    tmExportSemiDelimited,
    tmExportFixed,
    tmExportRecord,
    tmImportCommaDelimited,
    tmImportSemiDelimited,
    tmImportFixed,
    tmImportRecord,
};

class TTextTable;
// Header and footer lines (export: supplied, import: received) and, on
// import, each data line before it is split; the handler may replace it.
using TTextTableNotifyEvent = std::function<void(TTextTable& sender, TTextTableMode mode, QString& textLine)>;
using TTextTableProgressEvent = std::function<void(TTextTable& sender, qint64 position, qint64 size)>;

class TTextTable
{
public:
    TTextTable() = default;

    QString FileName;
    kh::db::DataSet* DataSource = nullptr;
    TTextTableMode Mode = TTextTableMode::tmExportCommaDelimited;
    int HeaderLines = 0;
    int FooterLines = 0;
    // Line import: 0 = no limit, else the longest line; record import: the
    // length of one record in bytes.
    int MaxLineLen = 0;
    bool UseQuotes = true;
    // Separator of the two comma-delimited modes.
    QChar Separator = QLatin1Char(',');
    TTextTableNotifyEvent OnHeader, OnFooter, OnLine;
    TTextTableProgressEvent OnProgress;

    // Per-field settings (by field name, any case).
    void setDisplayWidth(const QString& field, int width);
    int displayWidth(const kh::db::Field& field) const;
    void setVisible(const QString& field, bool visible);
    bool isVisible(const kh::db::Field& field) const;

    // Runs the transfer of Mode. Nothing happens without a dataset. Errors
    // of opening the file and of event handlers come out of Execute; on
    // import, values and records the dataset refuses are skipped and
    // counted in Fehleranzahl.
    void Execute();
    int Fehleranzahl() const { return m_fehler; }

    // The field table of the visible fields, as the fixed and delimited
    // modes use it (fixed: positions from the display widths; a field of
    // width 0 is left out).
    RecordLayout layout() const;

private:
    void exportDelimited(QIODevice& out, QChar sep);
    void exportFixed(QIODevice& out);
    void importLines(QIODevice& in, QChar sep, bool fixed);
    void importRecords(QIODevice& in);
    QString readLine(QIODevice& in, bool useQueue);
    QString delimitedText(const kh::db::Field& f) const;
    QString fixedText(const kh::db::Field& f, const LayoutField& lf) const;
    void assign(kh::db::Field& f, const QString& value);
    void postRecord();
    void progress(qint64 pos, qint64 size);

    QHash<QString, int> m_width;
    QHash<QString, bool> m_visible;
    QStringList m_queue;
    int m_fehler = 0;
};

// Reads a device as a sequence of fixed-length records.
class TBuffer
{
public:
    explicit TBuffer(QIODevice& stream) : m_stream(stream) {}
    // The byte at offset from the record start; 0 when the stream has none there.
    quint8 byteAt(qint64 offset) const;
    // Bytes from the record start to the end of the stream.
    qint64 remaining() const;
    void advance(qint64 bytes) { m_start += bytes; }
    qint64 start() const { return m_start; }

private:
    QIODevice& m_stream;
    qint64 m_start = 0;
};

} // namespace kh
