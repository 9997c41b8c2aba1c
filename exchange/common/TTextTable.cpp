/*
 * Moves records between a dataset and a text or binary file, with Execute as the entry for both
 * directions. For lines, layout turns the visible fields into a field table, and the export or
 * import loop walks the dataset or the file along it. An export runs header, records, footer, then
 * commits the file. A line import reads the header, holds back as many lines as there are footers,
 * and hands those left at the end to OnFooter. Refused values and records raise the error count
 * instead of ending the import.
 */
#include "exchange/common/TTextTable.h"

#include "core/base/Codepage.h"
#include "core/base/FormatPicture.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;
using kh::db::Field;
using kh::db::FieldType;

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isExport(TTextTableMode m)
{
    return m == TTextTableMode::tmExportCommaDelimited || m == TTextTableMode::tmExportSemiDelimited
        || m == TTextTableMode::tmExportFixed;
}

// The semicolon and record modes have no header and footer lines.
bool hasHeaderFooter(TTextTableMode m)
{
    return m == TTextTableMode::tmExportCommaDelimited || m == TTextTableMode::tmExportFixed
        || m == TTextTableMode::tmImportCommaDelimited || m == TTextTableMode::tmImportFixed;
}

// assign keeps the blanks around values of these types and trims the values of the others before
// they are converted.
bool isTextLike(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::Blob || t == FieldType::Unknown;
}

void writeBytes(QIODevice& out, const QByteArray& bytes)
{
    // A short write throws, which leaves Execute before the commit, so the unfinished file is
    // discarded.
    if (out.write(bytes) != bytes.size())
        throw std::runtime_error(("Schreibfehler: " + out.errorString()).toStdString());
}

// Bytes a field takes in a binary record when its size says nothing.
int dataSize(const Field& f)
{
    switch (f.type()) {
    case FieldType::Boolean: return 1;
    case FieldType::Date:
    case FieldType::Time: return 4;
    default: return 8;
    }
}

// Keeps the dataset's controls off for a scope. The destructor switches them on again even when an
// exception leaves the transfer.
class ControlsOff
{
public:
    explicit ControlsOff(DataSet& ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlsOff() { m_ds.EnableControls(); }

private:
    DataSet& m_ds;
};

} // namespace

// The name is stored in upper case so that any spelling of it sets the same entry.
void TTextTable::setDisplayWidth(const QString& field, int width) { m_width.insert(field.toUpper(), width); }

int TTextTable::displayWidth(const Field& field) const { return m_width.value(field.key(), field.size()); }

void TTextTable::setVisible(const QString& field, bool visible) { m_visible.insert(field.toUpper(), visible); }

bool TTextTable::isVisible(const Field& field) const { return m_visible.value(field.key(), true); }

RecordLayout TTextTable::layout() const
{
    const bool fixed = Mode == TTextTableMode::tmExportFixed || Mode == TTextTableMode::tmImportFixed;
    QList<LayoutField> fields;
    // Positions count from 1: fields of width 10 and 5 start at 1 and 11, and the next one would
    // start at 16.
    int pos = 1;
    for (int i = 0; i < DataSource->fieldCount(); ++i) {
        const Field& f = DataSource->fields(i);
        // A field of no width has no place in a fixed-width line.
        if (!isVisible(f) || (fixed && displayWidth(f) <= 0))
            continue;
        LayoutField lf;
        lf.name = f.name();
        lf.position = pos;
        // In the delimited modes a field without a width stays in the table; its length is then 0
        // and never negative.
        lf.length = std::max(0, displayWidth(f));
        // Memo and Blob count as right-aligned here, which agrees with the padding fixedText gives
        // them.
        lf.align = f.type() == FieldType::String || f.type() == FieldType::Unknown ? FieldAlign::Left
                                                                                    : FieldAlign::Right;
        lf.kind = f.type() == FieldType::Date ? FieldKind::Date
            : (f.type() == FieldType::Integer || f.type() == FieldType::Float) ? FieldKind::Number
            : f.type() == FieldType::Currency ? FieldKind::Amount
                                              : FieldKind::Text;
        pos += lf.length;
        fields << lf;
    }
    if (fixed)
        return RecordLayout::fixed(fields);
    return RecordLayout::delimited(Mode == TTextTableMode::tmExportSemiDelimited
                                           || Mode == TTextTableMode::tmImportSemiDelimited
                                       ? QLatin1Char(';')
                                       : Separator,
                                   fields);
}

void TTextTable::Execute()
{
    if (!DataSource)
        return;
    DataSet& ds = *DataSource;
    // Both are left from the last run if the object is used again; old held-back lines would
    // otherwise come out as records of the new file.
    m_fehler = 0;
    m_queue.clear();

    if (isExport(Mode)) {
        QSaveFile out(FileName);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(("Datei " + FileName + " kann nicht angelegt werden: " + out.errorString()).toStdString());
        if (hasHeaderFooter(Mode))
            for (int i = 0; i < HeaderLines; ++i) {
                QString line;
                if (OnHeader)
                    OnHeader(*this, Mode, line);
                writeBytes(out, toAnsi(line) + kCrLf);
            }
        {
            // The scope ends before the footers, so OnFooter runs with the controls switched on
            // again.
            ControlsOff off(ds);
            if (Mode == TTextTableMode::tmExportFixed)
                exportFixed(out);
            else
                exportDelimited(out, Mode == TTextTableMode::tmExportSemiDelimited ? QLatin1Char(';') : Separator);
        }
        if (hasHeaderFooter(Mode))
            for (int i = 0; i < FooterLines; ++i) {
                QString line;
                if (OnFooter)
                    OnFooter(*this, Mode, line);
                writeBytes(out, toAnsi(line) + kCrLf);
            }
        // Only the commit puts the new file in the place of the old one; every exception before it
        // leaves the old file untouched.
        if (!out.commit())
            throw std::runtime_error(("Datei " + FileName + " kann nicht geschrieben werden: " + out.errorString()).toStdString());
        return;
    }

    QFile in(FileName);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Datei " + FileName + " kann nicht geöffnet werden: " + in.errorString()).toStdString());
    if (hasHeaderFooter(Mode))
        for (int i = 0; i < HeaderLines; ++i) {
            QString line = readLine(in, false);
            if (OnHeader)
                OnHeader(*this, Mode, line);
        }
    // Which lines are footers is known only at the end of the file, so the first FooterLines lines
    // go into the queue and each later line pushes the oldest out. With 2 footers and the lines A
    // B C D E, reading C gives A, D gives B and E gives C; D and E stay behind as footers.
    if (Mode == TTextTableMode::tmImportCommaDelimited || Mode == TTextTableMode::tmImportFixed)
        for (int i = 0; i < FooterLines; ++i) {
            const QString line = readLine(in, false);
            if (!line.isEmpty())
                m_queue << line;
        }
    {
        ControlsOff off(ds);
        switch (Mode) {
        case TTextTableMode::tmImportCommaDelimited: importLines(in, Separator, false); break;
        case TTextTableMode::tmImportSemiDelimited: importLines(in, QLatin1Char(';'), false); break;
        case TTextTableMode::tmImportFixed: importLines(in, QChar(), true); break;
        case TTextTableMode::tmImportRecord: importRecords(in); break;
        default: break;   // record export writes nothing
        }
    }
    if (hasHeaderFooter(Mode))
        for (int i = 0; i < FooterLines; ++i) {
            // A file with too few lines leaves the queue short; OnFooter is still called
            // FooterLines times, with empty text for the lines that are lacking.
            QString line = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
            if (OnFooter)
                OnFooter(*this, Mode, line);
        }
}

void TTextTable::progress(qint64 pos, qint64 size)
{
    if (OnProgress)
        OnProgress(*this, pos, size);
}

QString TTextTable::delimitedText(const Field& f) const
{
    QString text;
    switch (f.type()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Unknown:
        text = f.asString();
        // A quote inside the text is doubled, so 5"x is written as "5""x" and importLines can tell
        // it from the closing one. Without UseQuotes the text must contain neither separator nor
        // quote, as nothing marks them.
        if (UseQuotes)
            text = QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        return text;
    case FieldType::Boolean:
        return f.isNull() ? QString() : f.asBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Currency:
        text = f.isNull() ? QString() : QLatin1Char('$') + formatValue(f.value(), QStringLiteral("0.00"));
        break;
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        text = f.isNull() ? QString() : formatValue(f.value(), f.displayFormat());
        break;
    default:
        return f.asString();
    }
    // A format that yields nothing falls back to the field's plain text.
    return text.isEmpty() ? f.asString() : text;
}

void TTextTable::exportDelimited(QIODevice& out, QChar sep)
{
    DataSet& ds = *DataSource;
    const RecordLayout lay = layout();
    // The fields are looked up once, in layout order, and the pointers are used for every record;
    // the dataset's field list must not change during the loop.
    std::vector<Field*> fields;
    for (const LayoutField& lf : lay.fields())
        fields.push_back(&ds.FieldByName(lf.name));
    qint64 written = 0;
    ds.First();
    while (!ds.Eof()) {
        QString line;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += sep;
            line += delimitedText(*fields[i]);
        }
        writeBytes(out, toAnsi(line) + kCrLf);
        ++written;
        // Progress is reported only when the dataset gives a record count to measure against.
        if (OnProgress && ds.RecordCount() > 0)
            progress(written, ds.RecordCount());
        ds.Next();
    }
}

QString TTextTable::fixedText(const Field& f, const LayoutField& lf) const
{
    const int w = lf.length;
    switch (f.type()) {
    case FieldType::String:
    case FieldType::Unknown:
        // Text is fitted to the width exactly: with width 5, "Schraube" becomes "Schra" and "ab"
        // gets three blanks behind it.
        return f.asString().left(w).leftJustified(w, QLatin1Char(' '));
    case FieldType::Integer:
    case FieldType::Memo:
    case FieldType::Blob:
        return f.asString().left(w).rightJustified(w, QLatin1Char(' '));
    case FieldType::Boolean:
        return (f.isNull() ? QString() : f.asBoolean() ? QStringLiteral("T") : QStringLiteral("F")).rightJustified(w);
    case FieldType::Currency:
        // Padding does not shorten: the width must hold the longest amount with its "$", or the
        // columns behind it shift.
        return (f.isNull() ? QString() : QLatin1Char('$') + formatValue(f.value(), QStringLiteral("0.00"))).rightJustified(w);
    default:   // numbers, dates and times: formatted, never cut
        return (f.isNull() ? QString() : formatValue(f.value(), f.displayFormat())).rightJustified(w);
    }
}

void TTextTable::exportFixed(QIODevice& out)
{
    DataSet& ds = *DataSource;
    const RecordLayout lay = layout();
    std::vector<Field*> fields;
    for (const LayoutField& lf : lay.fields())
        fields.push_back(&ds.FieldByName(lf.name));
    qint64 written = 0;
    QString line;
    ds.First();
    while (!ds.Eof()) {
        line.clear();
        // Both lists were built from the same layout, so index i means the same field in each.
        for (size_t i = 0; i < fields.size(); ++i)
            line += fixedText(*fields[i], lay.fields()[qsizetype(i)]);
        writeBytes(out, toAnsi(line) + kCrLf);
        ++written;
        if (OnProgress && ds.RecordCount() > 0)
            progress(written, ds.RecordCount());
        ds.Next();
    }
}

// One line without its CR LF. A line that reaches MaxLineLen ends there; a
// CR LF right behind it belongs to it. With footer lines held back, a line
// read goes to the back of the queue and the oldest comes out instead.
QString TTextTable::readLine(QIODevice& in, bool useQueue)
{
    QByteArray bytes;
    char c = 0;
    // At the end of the file the bytes read so far are the line, so a last line without CR LF is
    // still delivered. With nothing left the result is empty, just as for a blank line.
    while (in.getChar(&c)) {
        bytes.append(c);
        if (bytes.endsWith(kCrLf)) {
            bytes.chop(2);
            break;
        }
        // The limit counts bytes of the file, before they are decoded.
        if (MaxLineLen > 0 && bytes.size() >= MaxLineLen) {
            if (bytes.endsWith('\r')) {
                // the CR may open the line end: look at the next byte
                char next = 0;
                // With a limit of 5, "ABCD" and its CR fill the line. The LF is taken too and the
                // CR cut off, giving "ABCD"; a CR without LF behind it stays in the text.
                if (in.peek(&next, 1) == 1 && next == '\n') {
                    in.getChar(&next);
                    bytes.chop(1);
                }
                break;
            }
            char two[2];
            // With a limit of 5, "ABCDE" is full before its CR LF. If that were left, the next
            // call would return an empty line and importLines would stop there.
            if (in.peek(two, 2) == 2 && two[0] == '\r' && two[1] == '\n')
                in.skip(2);
            break;
        }
    }
    QString line = fromAnsi(bytes);
    // An empty line is not exchanged: at the end of the file this keeps the held-back footers in
    // the queue instead of releasing them as records.
    if (useQueue && !m_queue.isEmpty() && !line.isEmpty()) {
        m_queue << line;
        line = m_queue.takeFirst();
    }
    return line;
}

void TTextTable::assign(Field& f, const QString& value)
{
    try {
        // An empty value becomes an empty string in String and Memo fields and null in all other
        // types.
        if (!value.isEmpty())
            f.setAsString(isTextLike(f.type()) ? value : value.trimmed());
        else if (f.type() == FieldType::String || f.type() == FieldType::Memo)
            f.setAsString(QString());
        else
            f.setNull();
    } catch (const std::exception&) {
        // Each refused value counts once, and the record goes on with its other fields.
        ++m_fehler;   // the field keeps its value
    }
}

void TTextTable::postRecord()
{
    DataSet& ds = *DataSource;
    // Post is tried only while the dataset is still in an editing state.
    if (!ds.isEditing())
        return;
    try {
        ds.Post();
    } catch (const std::exception&) {
        ++m_fehler;
        // Drops the refused record, so that the next Append does not start with it still open.
        ds.Cancel();
    }
}

void TTextTable::importLines(QIODevice& in, QChar sep, bool fixed)
{
    DataSet& ds = *DataSource;
    const RecordLayout lay = layout();
    std::vector<Field*> fields;
    for (const LayoutField& lf : lay.fields())
        fields.push_back(&ds.FieldByName(lf.name));
    QString line = readLine(in, true);
    // The first empty line ends the import, whether it is a blank line or the end of the file.
    while (!line.isEmpty()) {
        if (OnLine)
            OnLine(*this, Mode, line);
        // A line that OnLine has emptied is skipped without ending the import, because the next
        // line is read below in either case.
        if (!line.isEmpty()) {
            ds.Append();
            if (fixed) {
                int pos = 0;
                for (size_t i = 0; i < fields.size(); ++i) {
                    const int w = lay.fields()[qsizetype(i)].length;
                    // Here positions count from 0. A line that is too short gives empty text for
                    // the fields behind its end, and assign clears them.
                    assign(*fields[i], line.mid(pos, w));
                    pos += w;
                }
            } else {
                // The position runs on from field to field. The line "a,b",5 gives a,b for the
                // first field, since the comma stands inside quotes, and 5 for the second.
                qsizetype at = 0;
                for (Field* f : fields) {
                    QString value;
                    bool quoted = false;
                    for (; at < line.size(); ++at) {
                        const QChar ch = line.at(at);
                        if (ch == QLatin1Char('"')) {
                            // Inside quotes a doubled quote stands for one: "5""x" is read as 5"x.
                            // The extra step passes the second quote, which would otherwise close
                            // the text.
                            if (quoted && at + 1 < line.size() && line.at(at + 1) == QLatin1Char('"')) {
                                value += ch;
                                ++at;
                            } else {
                                quoted = !quoted;
                            }
                        } else if (ch == sep && !quoted) {
                            // Steps over the separator; otherwise the next field would begin on it
                            // and be read as empty.
                            ++at;
                            break;
                        } else {
                            value += ch;
                        }
                    }
                    // Fields beyond the end of the line get an empty value; columns beyond the
                    // last field are ignored.
                    assign(*f, value);
                }
            }
            postRecord();
        }
        line = readLine(in, true);
        progress(in.pos(), in.size());
    }
}

quint8 TBuffer::byteAt(qint64 offset) const
{
    // Each read seeks from the record start, so bytes can be fetched in any order and the stream's
    // own position carries no state.
    if (!m_stream.seek(m_start + offset))
        return 0;
    char c = 0;
    return m_stream.getChar(&c) ? quint8(c) : 0;
}

// The start may lie behind the end after a short last record; the result is then 0, which ends the
// loop in importRecords.
qint64 TBuffer::remaining() const { return std::max<qint64>(0, m_stream.size() - m_start); }

void TTextTable::importRecords(QIODevice& in)
{
    // Without a record length every record would take no bytes and the
    // import would never end.
    if (MaxLineLen < 1)
        throw std::invalid_argument("Satzlänge (MaxLineLen) fehlt für den Satzimport");
    DataSet& ds = *DataSource;
    TBuffer buf(in);
    while (buf.remaining() >= 1) {
        // budget is what is left of the record's MaxLineLen bytes, fieldStart the offset of the
        // current field. Their sum stays MaxLineLen throughout.
        int budget = MaxLineLen;
        int fieldStart = 0;
        ds.Append();
        for (int i = 0; i < ds.fieldCount(); ++i) {
            Field& f = ds.fields(i);
            // A hidden field is not filled, but its bytes are still passed over below, so the
            // fields behind it keep their places.
            if (isVisible(f) && budget > 0) {
                try {
                    switch (f.type()) {
                    case FieldType::String: {
                        QByteArray b;
                        for (int k = 0; k < f.size(); ++k)
                            b.append(char(buf.byteAt(fieldStart + k)));
                        // The text ends at the first zero byte; without one the whole field width
                        // is taken.
                        const qsizetype nul = b.indexOf('\0');
                        f.setAsString(fromAnsi(nul >= 0 ? b.left(nul) : b));
                        break;
                    }
                    case FieldType::Integer:
                        if (f.size() == 2) {
                            // The low byte comes first: the bytes 34 12 (hex) give 4660, and FF FF
                            // gives -1 through the signed cast.
                            f.setAsInteger(qint16(quint16(buf.byteAt(fieldStart)) | quint16(buf.byteAt(fieldStart + 1)) << 8));
                        } else {
                            quint32 v = 0;
                            // Built from the highest byte down, as the lowest is stored first: 01
                            // 00 00 00 gives 1.
                            for (int k = 3; k >= 0; --k)
                                v = v << 8 | buf.byteAt(fieldStart + k);
                            f.setAsInteger(qint32(v));
                        }
                        break;
                    case FieldType::Boolean: f.setAsBoolean(buf.byteAt(fieldStart) != 0); break;
                    case FieldType::Currency: {
                        // The first byte holds the number of characters that follow: a 5 and then
                        // "12.50" gives the text 12.50.
                        const int n = buf.byteAt(fieldStart);
                        QByteArray b;
                        for (int k = 0; k < n; ++k)
                            b.append(char(buf.byteAt(fieldStart + 1 + k)));
                        f.setAsString(fromAnsi(b).trimmed());
                        break;
                    }
                    // Caught just below: the field counts as one error and stays unset, while the
                    // record goes on with the next field.
                    default: throw std::runtime_error("Unsupported data type");
                    }
                } catch (const std::exception&) {
                    ++m_fehler;
                }
            }
            const int size = f.size() > 0 ? f.size() : dataSize(f);
            // The last field may be wider than what is left; it then takes only the rest, so
            // budget never falls below 0.
            const int step = std::min(size, budget);
            fieldStart += step;
            budget -= step;
        }
        postRecord();
        // Moves on by exactly MaxLineLen, whatever the fields used. With 20 bytes and fields of
        // 10, 2 and 4, fieldStart is 16 and budget 4.
        buf.advance(fieldStart + budget);
        // The start can pass the end of the file: with 250 bytes and records of 100 it reaches
        // 300, and 250 is reported.
        progress(std::min(buf.start(), in.size()), in.size());
    }
}

} // namespace kh
