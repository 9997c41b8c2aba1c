/*
 * Turns records of named text fields into lines and back, by a table of fields that is
 * fixed-width, delimited or tagged. The factory functions build the table, and the fixed and
 * tagged ones check it first; write and read then follow its kind. FixedLine and DelimitedLine
 * build the same sort of line by field index, without a record for each line, except where fixed
 * fields overlap. LayoutFile converts finished lines to bytes of its code page with the line end,
 * and splits bytes into lines again.
 */
#include "core/base/RecordLayout.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kh {

// Positions count from 1, and write subtracts 1 from them, so both numbers are checked before the
// table is used.
RecordLayout RecordLayout::fixed(QList<LayoutField> fields, int lineLength)
{
    RecordLayout l;
    l.m_kind = Kind::Fixed;
    for (const LayoutField& f : fields)
        if (f.position < 1 || f.length < 1)
            throw LayoutError("Feld " + f.name.toStdString() + " ohne Position oder Länge");
    l.m_fields = std::move(fields);
    // Writing an empty record yields the pads and gaps of the line. It needs m_fields in place,
    // and the result reaches at least to the end of the last field, which FixedLine::set relies
    // on.
    l.m_blank = l.write({});
    if (l.m_blank.size() < lineLength)
        l.m_blank.append(QString(lineLength - l.m_blank.size(), QLatin1Char(' ')));
    QList<std::pair<int, int>> spans;
    for (const LayoutField& f : l.m_fields)
        spans.append({f.position, f.length});
    // Once sorted by start, comparing neighbours is enough to find an overlap: spans (1, 5) and
    // (3, 4) collide because 3 < 1 + 5.
    std::sort(spans.begin(), spans.end());
    for (qsizetype i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].first + spans[i - 1].second)
            l.m_overlapping = true;
    return l;
}

RecordLayout RecordLayout::delimited(QChar separator, QList<LayoutField> fields)
{
    RecordLayout l;
    l.m_kind = Kind::Delimited;
    l.m_separator = separator;
    l.m_fields = std::move(fields);
    return l;
}

RecordLayout RecordLayout::tagged(QList<LayoutField> fields)
{
    RecordLayout l;
    l.m_kind = Kind::Tagged;
    // read finds tagged fields by the name inside the brackets, so a tag without one is refused
    // here.
    for (const LayoutField& f : fields)
        if (tagName(f.tag).isEmpty())
            throw LayoutError("Feld " + f.name.toStdString() + " ohne Kennung");
    l.m_fields = std::move(fields);
    return l;
}

// Accepts the tag with or without its "=": "<AB>=" and "[AB]" both give "AB". Empty means that the
// brackets are missing, do not match or enclose nothing.
QString RecordLayout::tagName(const QString& tag)
{
    QString t = tag;
    if (t.endsWith(QLatin1Char('=')))
        t.chop(1);
    if (t.size() >= 2 && ((t.front() == QLatin1Char('<') && t.back() == QLatin1Char('>'))
                          || (t.front() == QLatin1Char('[') && t.back() == QLatin1Char(']'))))
        return t.mid(1, t.size() - 2);
    return {};
}

QString RecordLayout::write(const LayoutRecord& record) const
{
    QString line;
    switch (m_kind) {
    case Kind::Fixed:
        for (const LayoutField& f : m_fields) {
            const QString v = record.value(f.name);
            if (v.size() > f.length)
                throw LayoutError("Wert zu lang für Feld " + f.name.toStdString());
            // Fields may stand in the table in any order, so the line is first extended to the end
            // of this one: position 5 with length 3 needs 7 characters and replaces indexes 4 to
            // 6. Where fields overlap, the later one in the table wins.
            const int end = f.position - 1 + f.length;
            if (line.size() < end)
                line.append(QString(end - line.size(), QLatin1Char(' ')));
            const QString padded = f.align == FieldAlign::Left ? v.leftJustified(f.length, f.pad)
                                                                : v.rightJustified(f.length, f.pad);
            line.replace(f.position - 1, f.length, padded);
        }
        break;
    case Kind::Delimited: {
        QStringList parts;
        for (const LayoutField& f : m_fields) {
            const QString v = record.value(f.name);
            // There is no quoting, so a separator inside a value would shift the following fields
            // when read back.
            if (v.contains(m_separator))
                throw LayoutError("Trennzeichen im Wert des Feldes " + f.name.toStdString());
            parts << v;
        }
        line = parts.join(m_separator);
        break;
    }
    case Kind::Tagged:
        line.reserve(160);
        for (const LayoutField& f : m_fields) {
            const auto it = record.constFind(f.name);
            // An optional field is left out only if the record lacks it; present but empty, it
            // still writes its tag. A required field that is missing writes its tag without a
            // value, unless its condition says no.
            if ((f.optional && it == record.constEnd()) || (f.when && !f.when(record)))
                continue;
            line += f.tag;
            if (it != record.constEnd())
                line += *it;
            line += f.after;
        }
        break;
    }
    return line;
}

// Gives the index that the set methods of the line classes take, or -1 for an unknown name. With
// duplicate names the first one counts.
int RecordLayout::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return int(i);
    return -1;
}

FixedLine::FixedLine(const RecordLayout& layout, int minLength)
    : m_layout(layout), m_minLength(minLength)
{
    if (layout.m_kind != RecordLayout::Kind::Fixed)
        throw LayoutError("FixedLine über einer Tabelle ohne feste Positionen");
    // The blank record (shared until the first value), or it and the blank
    // rest of the line in one piece.
    const QString& blank = layout.m_blank;
    if (minLength <= blank.size()) {
        m_line = blank;
        return;
    }
    // The memory starts uninitialized, so the copy and the fill together have to cover all of it.
    m_line = QString(minLength, Qt::Uninitialized);
    QChar* at = std::copy(blank.begin(), blank.end(), m_line.data());
    std::fill(at, m_line.data() + m_line.size(), QLatin1Char(' '));
}

void FixedLine::set(int field, QStringView value)
{
    const LayoutField& f = m_layout.m_fields.at(field);
    if (value.size() > f.length)
        throw LayoutError("Wert zu lang für Feld " + f.name.toStdString());
    // With overlapping fields, writing in place would let the order of the calls decide. The
    // values are collected instead, and text() has write place them in table order.
    if (m_layout.m_overlapping) {
        m_record.insert(f.name, value.toString());
        return;
    }
    // data() detaches the line from the shared blank before it is changed. Every character of the
    // field is rewritten, so a second call leaves nothing of the first: "42" in a right-aligned
    // field of 5 with pad '0' gives "00042".
    QChar* at = m_line.data() + (f.position - 1);
    const qsizetype fill = f.length - value.size();
    if (f.align == FieldAlign::Left) {
        std::copy(value.begin(), value.end(), at);
        std::fill_n(at + value.size(), fill, f.pad);
    } else {
        std::fill_n(at, fill, f.pad);
        std::copy(value.begin(), value.end(), at + fill);
    }
}

QString FixedLine::text() const
{
    if (!m_layout.m_overlapping)
        return m_line;
    QString line = m_layout.write(m_record);
    // write ends with the last field, so the length of the blank record or the requested minimum
    // is restored here.
    const qsizetype length = std::max<qsizetype>(m_minLength, m_layout.m_blank.size());
    if (line.size() < length)
        line.append(QString(length - line.size(), QLatin1Char(' ')));
    return line;
}

DelimitedLine::DelimitedLine(const RecordLayout& layout) : m_layout(layout), m_values(layout.fields().size())
{
    if (layout.kind() != RecordLayout::Kind::Delimited)
        throw LayoutError("DelimitedLine über einer Tabelle ohne Trennzeichen");
}

// The value is not checked for the separator until text() runs.
void DelimitedLine::set(int field, QString value)
{
    m_values[field] = std::move(value);
}

QString DelimitedLine::text(QStringView prefix) const
{
    const QChar sep = m_layout.separator();
    // The first pass adds up the exact length, because the second fills uninitialized memory
    // without bounds checks. Values "a", "" and "b" need 2 separators and 2 characters. The prefix
    // goes in front as it is, with no separator after it.
    qsizetype size = prefix.size() + std::max<qsizetype>(0, m_values.size() - 1);
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const QString& v = m_values[i];
        if (v.isEmpty())
            continue;
        if (v.contains(sep))
            throw LayoutError("Trennzeichen im Wert des Feldes " + m_layout.fields()[i].name.toStdString());
        size += v.size();
    }
    QString line(size, Qt::Uninitialized);
    QChar* out = std::copy(prefix.begin(), prefix.end(), line.data());
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (i > 0)
            *out++ = sep;
        out = std::copy(m_values[i].begin(), m_values[i].end(), out);
    }
    return line;
}

LayoutRecord RecordLayout::read(const QString& line) const
{
    LayoutRecord r;
    switch (m_kind) {
    case Kind::Fixed:
        for (const LayoutField& f : m_fields) {
            QString v = line.mid(f.position - 1, f.length);
            if (f.align == FieldAlign::Left) {
                while (v.endsWith(f.pad))
                    v.chop(1);
            } else {
                // One pad character is kept, so "0000" reads as "0" and not as empty. For other
                // pads that last character is cleared below, and an all-blank field becomes empty.
                while (v.size() > 1 && v.startsWith(f.pad))
                    v.remove(0, 1);
                if (v == QString(f.pad) && f.pad != QLatin1Char('0'))
                    v.clear();
            }
            r.insert(f.name, v);
        }
        break;
    case Kind::Delimited: {
        const QStringList parts = line.split(m_separator);
        // A short line leaves the remaining fields out of the record; surplus parts are dropped.
        for (int i = 0; i < m_fields.size() && i < parts.size(); ++i)
            r.insert(m_fields[i].name, parts[i]);
        break;
    }
    case Kind::Tagged: {
        const QList<TaggedPiece> pieces = splitTaggedLine(line);
        for (const LayoutField& f : m_fields) {
            const QString name = tagName(f.tag);
            // The first piece with the name wins, compared without regard to case; later
            // duplicates are ignored.
            for (const TaggedPiece& p : pieces) {
                if (p.name.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                QString v = p.value;
                if (!f.after.isEmpty() && v.endsWith(f.after))
                    v.chop(f.after.size());
                r.insert(f.name, v);
                break;
            }
        }
        break;
    }
    }
    return r;
}

namespace {

// Length of the tag that starts at i ("<name>=" or "[name]="), 0 when none.
int tagAt(const QString& line, qsizetype i)
{
    const QChar open = line[i];
    // Any character but '<' is treated as '[', so callers test for an opening bracket first.
    const QChar close = open == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(']');
    qsizetype j = i + 1;
    while (j < line.size() && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('%') || line[j] == QLatin1Char('_')
                               || line[j] == QLatin1Char('-')))
        ++j;
    if (j == i + 1 || j + 1 >= line.size() + 0 || line[j] != close)
        return 0;
    if (j + 1 >= line.size() || line[j + 1] != QLatin1Char('='))
        return 0;
    // Counts both brackets, the name and the "=": "<AB>=" gives 5.
    return int(j + 2 - i);
}

} // namespace

QList<TaggedPiece> splitTaggedLine(const QString& line)
{
    QList<TaggedPiece> pieces;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('<') && line[i] != QLatin1Char('['))
            continue;
        const int len = tagAt(line, i);
        if (len == 0) {
            // Text before the first tag belongs to no piece and is dropped.
            if (pieces.isEmpty())
                continue;
            pieces.back().value += line[i];
            continue;
        }
        // The 3 stands for the two brackets and the "=".
        pieces.append({line.mid(i + 1, len - 3), {}});
        i += len - 1;
        // the value runs to the next tag
        qsizetype k = i + 1;
        // A bracket that starts no complete tag stays in the value: "<A>=1<2[B]=3" gives A the
        // value "1<2" and B the value "3".
        while (k < line.size()) {
            if ((line[k] == QLatin1Char('<') || line[k] == QLatin1Char('[')) && tagAt(line, k) > 0)
                break;
            ++k;
        }
        pieces.back().value = line.mid(i + 1, k - i - 1);
        // The loop's increment then lands on the next tag.
        i = k - 1;
    }
    return pieces;
}

QByteArray LayoutFile::encodeLine(const QString& line) const
{
    QByteArray b;
    appendLine(b, line);
    return b;
}

namespace {

// Copies UTF-16 units below 0x80 as bytes, sixteen or four at a time, up to
// the first unit that is not; the number copied.
qsizetype copyAscii(const char16_t* u, qsizetype n, char* p)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
        const __m128i beyond = _mm_and_si128(_mm_or_si128(a, b), high);
        // A unit with any bit of 0xFF80 set is 0x80 or more. Such a block is left whole to the
        // smaller steps below, which find the exact place.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(a, b));
    }
#endif
    // The shifts take the first unit from the lowest bits, which holds only for little-endian
    // order. "ABCD" loads as 0x0044004300420041 and packs to 0x44434241, stored as the bytes 41 42
    // 43 44.
    for (; Q_BYTE_ORDER == Q_LITTLE_ENDIAN && i + 4 <= n; i += 4) {
        quint64 x;
        std::memcpy(&x, u + i, sizeof x);
        if (x & 0xFF80FF80FF80FF80ULL)
            break;
        const quint32 y = quint32((x & 0xFFU) | ((x >> 8) & 0xFF00U) | ((x >> 16) & 0xFF0000U) | ((x >> 24) & 0xFF000000U));
        std::memcpy(p + i, &y, sizeof y);
    }
    for (; i < n && u[i] < 0x80; ++i)
        p[i] = static_cast<char>(u[i]);
    return i;
}

} // namespace

void LayoutFile::appendLine(QByteArray& out, QStringView line) const
{
    // UTF-8 may need several bytes per character, so the in-place layout below cannot serve it.
    if (codepage == Codepage::Utf8) {
        out += line.toUtf8();
        out += lineEnd;
        return;
    }
    // One byte per character, then the line end, written in place.
    const qsizetype at = out.size();
    const qsizetype n = line.size();
    out.resize(at + n + lineEnd.size());
    char* p = out.data() + at;
    const char16_t* u = line.utf16();
    qsizetype i = copyAscii(u, n, p);
    if (i < n && codepage != Codepage::Windows1252) {
        // Plain ASCII is the same in every code page; the rest by the table.
        const QByteArray rest = encode(line.mid(i).toString(), codepage);
        std::copy(rest.begin(), rest.end(), p + i);
        i = n;
    }
    while (i < n) {
        // Windows-1252 holds U+00A0..U+00FF at their own places; the others go by the table.
        const char16_t c = u[i];
        p[i] = c >= 0xA0 && c <= 0xFF ? static_cast<char>(c) : encode(QString(QChar(c)), codepage).at(0);
        ++i;
        // After each special character the fast copy resumes: in "Größe" it takes "Gr", the loop
        // writes F6 and DF, and the copy finishes with "e".
        i += copyAscii(u + i, n - i, p + i);
    }
    std::copy(lineEnd.begin(), lineEnd.end(), p + n);
}

void LayoutFile::writeLine(QIODevice& out, const QString& line) const
{
    const QByteArray b = encodeLine(line);
    // A short write counts as a failure too.
    if (out.write(b) != b.size())
        throw LayoutError(out.errorString().toStdString());
}

QStringList LayoutFile::readLines(const QByteArray& bytes) const
{
    QStringList lines = decode(bytes, codepage).split(QLatin1Char('\n'));
    // A final line end leaves one empty piece after the split, which is no line: "a\r\nb\r\n"
    // gives "a" and "b". Only that one is removed, so blank lines before it stay.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace kh
