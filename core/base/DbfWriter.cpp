/*
 * Writes a dBASE table through shapelib into a temporary file and renames it over the target at
 * the end. The constructor creates the file and its columns, append() turns the texts into bytes
 * with field() and writes a record, and commit() closes, syncs and renames. Below the library sits
 * GatheringFile, reached through the gather hooks, which share its position and its buffer of
 * unwritten bytes. The open handle marks the state: once it is null, append() and commit() throw.
 */
#include "core/base/DbfWriter.h"

#include "core/base/Currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kh {

namespace {

DBFHandle handleOf(void* h)
{
    return static_cast<DBFHandle>(h);
}

// The language driver byte of the table header for the code pages we write.
const char* languageDriver(Codepage cp)
{
    switch (cp) {
    case Codepage::Windows1250: return "LDID/200";
    case Codepage::Windows1252: return "LDID/87";
    case Codepage::Cp850: return "LDID/2";
    case Codepage::Utf8: break;
    }
    return "LDID/0";
}

// The library seeks before every record it writes, which costs the buffered
// file of the C library a flush (and a read) per record. Its file hooks are
// replaced by a file that gathers contiguous writes and hands them to the
// system in large pieces.
struct GatheringFile
{
    int fd = -1;
    QByteArray pending;       // not yet written, from pendingStart on
    SAOffset pendingStart = 0;
    // Where the library believes the file stands. The descriptor's own offset plays no part, as
    // pread and pwrite take theirs as an argument.
    SAOffset pos = 0;
    // Stays set after the first failed write, so each later flush and write reports failure too.
    bool failed = false;

    bool flush()
    {
        const char* p = pending.constData();
        qsizetype left = pending.size();
        off_t at = off_t(pendingStart);
        // pwrite may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        while (left > 0 && !failed) {
            const ssize_t n = ::pwrite(fd, p, size_t(left), at);
            if (n <= 0) {
                failed = true;
                break;
            }
            p += n;
            left -= n;
            at += n;
        }
        pending.clear();
        return !failed;
    }
};

constexpr qsizetype FlushAt = qsizetype(1) << 20;

GatheringFile* fileOf(SAFile f)
{
    return reinterpret_cast<GatheringFile*>(f);
}

SAFile gatherOpen(const char* name, const char* access)
{
    const bool write = std::strchr(access, 'w') != nullptr;
    const bool update = std::strchr(access, '+') != nullptr;
    const int flags = write ? (O_RDWR | O_CREAT | O_TRUNC) : update ? O_RDWR : O_RDONLY;
    const int fd = ::open(name, flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    auto* f = new GatheringFile;
    f->fd = fd;
    return reinterpret_cast<SAFile>(f);
}

// Gathered bytes go to the file first, or the read would miss them. Returns whole items like
// fread: 70 bytes got at size 32 give 2, while pos moves on by all 70.
SAOffset gatherRead(void* p, SAOffset size, SAOffset n, SAFile file)
{
    GatheringFile* f = fileOf(file);
    if (size == 0 || !f->flush())
        return 0;
    const ssize_t got = ::pread(f->fd, p, size_t(size * n), off_t(f->pos));
    if (got <= 0)
        return 0;
    f->pos += SAOffset(got);
    return SAOffset(got) / size;
}

SAOffset gatherWrite(void* p, SAOffset size, SAOffset n, SAFile file)
{
    GatheringFile* f = fileOf(file);
    const qsizetype bytes = qsizetype(size * n);
    const char* data = static_cast<const char*>(p);
    if (!f->pending.isEmpty() && f->pos >= f->pendingStart && f->pos <= f->pendingStart + SAOffset(f->pending.size())) {
        // Over the end of what is gathered (the end mark the next record replaces) and on.
        const qsizetype offset = qsizetype(f->pos - f->pendingStart);
        // With 1000 gathered bytes from offset 0 and pos at 999, a write of 50 replaces 1 byte in
        // place and appends 49. A write that ends inside the buffer appends nothing.
        const qsizetype overlap = std::min(bytes, f->pending.size() - offset);
        std::memcpy(f->pending.data() + offset, data, size_t(overlap));
        f->pending.append(data + overlap, bytes - overlap);
    } else {
        // A gap or a jump to before the buffer's start cannot be joined to it, so the old bytes go
        // out and a new run starts at pos.
        if (!f->flush())
            return 0;
        f->pendingStart = f->pos;
        f->pending = QByteArray(data, bytes);
    }
    f->pos += SAOffset(bytes);
    if (f->pending.size() >= FlushAt && !f->flush())
        return 0;
    return f->failed ? 0 : n;
}

SAOffset gatherSeek(SAFile file, SAOffset offset, int whence)
{
    GatheringFile* f = fileOf(file);
    switch (whence) {
    case SEEK_SET: f->pos = offset; break;
    case SEEK_CUR: f->pos += offset; break;
    default: {
        // fstat knows the size of what has been written, so the gathered bytes must go out before
        // the end is asked for.
        struct stat st;
        if (!f->flush() || ::fstat(f->fd, &st) != 0)
            return SAOffset(-1);
        f->pos = SAOffset(st.st_size) + offset;
    }
    }
    return 0;
}

SAOffset gatherTell(SAFile file)
{
    return fileOf(file)->pos;
}

int gatherFlush(SAFile file)
{
    return fileOf(file)->flush() ? 0 : EOF;
}

int gatherClose(SAFile file)
{
    GatheringFile* f = fileOf(file);
    const bool ok = f->flush();
    const int closed = ::close(f->fd);
    delete f;
    return ok && closed == 0 ? 0 : EOF;
}

int gatherRemove(const char* name)
{
    return ::remove(name);
}

void gatherError(const char*) {}

double gatherAtof(const char* text)
{
    return std::atof(text);
}

bool allDigits(const QString& text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

// "-12", "12.50": an optional minus, digits, optionally a point and digits.
bool plainDecimal(const QString& text)
{
    // Traced: "-" has start and end at 1 and fails, ".5" has both at 0 and fails, "12." fails
    // because no digit follows the point.
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype end = point < 0 ? text.size() : point;
    if (end == start || !allDigits(text, start, end))
        return false;
    return point < 0 || (point + 1 < text.size() && allDigits(text, point + 1, text.size()));
}

SAHooks gatheringHooks()
{
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.FOpen = gatherOpen;
    h.FRead = gatherRead;
    h.FWrite = gatherWrite;
    h.FSeek = gatherSeek;
    h.FTell = gatherTell;
    h.FFlush = gatherFlush;
    h.FClose = gatherClose;
    h.Remove = gatherRemove;
    h.Error = gatherError;
    h.Atof = gatherAtof;
    return h;
}

} // namespace

DbfWriter::DbfWriter(const QString& path, QList<DbfColumn> columns, Codepage codepage)
    : m_path(path), m_columns(std::move(columns)), m_codepage(codepage)
{
    // The temporary file lies in the target's directory because rename() works within one file
    // system. For Kunden.dbf and process 4711 it is .Kunden.4711.part.dbf; the process number
    // keeps two programs writing the same table apart.
    const QFileInfo fi(path);
    // The library gives the file the extension .dbf itself.
    m_temp = fi.dir().filePath(QStringLiteral(".%1.%2.part.dbf").arg(fi.completeBaseName()).arg(::getpid()));
    QFile::remove(m_temp);
    SAHooks hooks = gatheringHooks();
    m_handle = DBFCreateLL(QFile::encodeName(m_temp).constData(), languageDriver(codepage), &hooks);
    if (!m_handle)
        throw DbfError(QStringLiteral("Konnte %1 nicht anlegen").arg(QDir::toNativeSeparators(path)).toStdString());
    for (const DbfColumn& c : m_columns) {
        const QByteArray name = c.name.toLatin1();
        const DBFFieldType type = c.type == 'N' ? (c.decimals > 0 ? FTDouble : FTInteger)
                                  : c.type == 'D' ? FTDate
                                  : c.type == 'L' ? FTLogical
                                                  : FTString;
        const int width = c.type == 'D' ? 8 : c.type == 'L' ? 1 : c.width;
        if (name.size() > 10 || name.isEmpty() || DBFAddField(handleOf(m_handle), name.constData(), type, width, c.decimals) < 0) {
            // No destructor runs for an object whose constructor throws, so the table is closed
            // and its file removed here.
            DBFClose(handleOf(m_handle));
            m_handle = nullptr;
            QFile::remove(m_temp);
            throw DbfError(QStringLiteral("Spalte %1 kann nicht angelegt werden").arg(c.name).toStdString());
        }
    }
}

// commit() clears the handle, so this removes the file of an abandoned table and leaves a
// committed one alone.
DbfWriter::~DbfWriter()
{
    if (m_handle) {
        DBFClose(handleOf(m_handle));
        QFile::remove(m_temp);
    }
}

// Turns one text into the bytes for its column or throws DbfError. It writes nothing, which lets
// append() check a whole record first. An empty result makes append() write an empty field.
QByteArray DbfWriter::field(const DbfColumn& c, const QString& value) const
{
    const auto refuse = [&] {
        throw DbfError(QStringLiteral("Wert \"%1\" passt nicht in die Spalte %2").arg(value, c.name).toStdString());
    };
    if (value.isEmpty())
        return QByteArray();
    switch (c.type) {
    case 'N': {
        if (!plainDecimal(value))
            refuse();
        const qsizetype point = value.indexOf(QLatin1Char('.'));
        const int places = point < 0 ? 0 : int(value.size() - point - 1);
        if (places > c.decimals)
            refuse();
        QString text = value;
        // For a column of width 8 with 2 decimals, "12.5" has 1 place and gets one zero, "12" gets
        // the point and two zeros. "12.50" is then right-aligned behind three blanks.
        if (c.decimals > 0)
            text = (point < 0 ? text + QLatin1Char('.') : text) + QString(c.decimals - places, QLatin1Char('0'));
        if (text.size() > c.width)
            refuse();
        return text.rightJustified(c.width, QLatin1Char(' ')).toLatin1();
    }
    case 'D': {
        if (value.size() != 8 || !allDigits(value, 0, 8))
            refuse();
        return value.toLatin1();
    }
    case 'L':
        if (value != QLatin1String("T") && value != QLatin1String("F"))
            refuse();
        return value.toLatin1();
    default: {
        // The width counts bytes after encoding, so in a UTF-8 table "ü" takes two.
        const QByteArray bytes = encode(value, m_codepage);
        if (bytes.size() > c.width)
            refuse();
        return bytes;
    }
    }
}

void DbfWriter::append(const QStringList& values)
{
    if (!m_handle)
        throw DbfError("Die Tabelle ist geschlossen");
    if (values.size() != m_columns.size())
        throw DbfError(QStringLiteral("%1 Werte für %2 Spalten").arg(values.size()).arg(m_columns.size()).toStdString());
    // Checked whole before the record is added: a refused value adds nothing.
    QList<QByteArray> bytes;
    bytes.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        bytes << field(m_columns[i], values[i]);
    const int row = m_records;
    for (int i = 0; i < m_columns.size(); ++i) {
        QByteArray& b = bytes[i];
        // The finished text goes into the record as it is, without a detour through a double that
        // could change its digits.
        const int ok = b.isEmpty() ? DBFWriteNULLAttribute(handleOf(m_handle), row, i)
                                   : DBFWriteAttributeDirectly(handleOf(m_handle), row, i, b.data());
        if (!ok)
            throw DbfError(QStringLiteral("Datensatz %1 konnte nicht geschrieben werden").arg(row + 1).toStdString());
    }
    ++m_records;
}

// The order matters: closing hands over what the library and the buffer still hold, fsync brings
// it to the disk, and rename() then swaps the name in one step. Renaming earlier could leave a
// damaged table under the name after a crash. After an error here the writer stays closed.
void DbfWriter::commit()
{
    if (!m_handle)
        throw DbfError("Die Tabelle ist geschlossen");
    DBFClose(handleOf(m_handle));
    m_handle = nullptr;
    QFile written(m_temp);
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
        QFile::remove(m_temp);
        throw DbfError(QStringLiteral("Konnte %1 nicht schreiben").arg(QDir::toNativeSeparators(m_path)).toStdString());
    }
    written.close();
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(m_temp);
        throw DbfError(QStringLiteral("Konnte %1 nicht anlegen").arg(QDir::toNativeSeparators(m_path)).toStdString());
    }
}

// places must lie in 0 to 4. Without thousands dots the comma is the one character to change:
// 1234.565 at 2 places becomes "1234,57", then "1234.57".
QString DbfWriter::number(Currency amount, int places)
{
    return amount.rounded(places).toGermanString(places, false).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString DbfWriter::number(double value, int places)
{
    // Currency holds four decimals, so more places are formatted straight from the double.
    if (places > 4)
        return QString::number(value, 'f', places);
    // As the decimal of fifteen significant digits, so 2.675 gives 2.68.
    return number(Currency::fromNumber(value, Rounding::HalfAway, places), places);
}

} // namespace kh
