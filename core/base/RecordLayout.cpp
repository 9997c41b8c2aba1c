#include "core/base/RecordLayout.h"

#include <QIODevice>
#include <QStringList>

namespace kh {

RecordLayout RecordLayout::fixed(QList<LayoutField> fields)
{
    RecordLayout l;
    l.m_kind = Kind::Fixed;
    for (const LayoutField& f : fields)
        if (f.position < 1 || f.length < 1)
            throw LayoutError("Feld " + f.name.toStdString() + " ohne Position oder Länge");
    l.m_fields = std::move(fields);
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
    for (const LayoutField& f : fields)
        if (tagName(f.tag).isEmpty())
            throw LayoutError("Feld " + f.name.toStdString() + " ohne Kennung");
    l.m_fields = std::move(fields);
    return l;
}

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
        for (int i = 0; i < m_fields.size() && i < parts.size(); ++i)
            r.insert(m_fields[i].name, parts[i]);
        break;
    }
    case Kind::Tagged: {
        const QList<TaggedPiece> pieces = splitTaggedLine(line);
        for (const LayoutField& f : m_fields) {
            const QString name = tagName(f.tag);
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
    const QChar close = open == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(']');
    qsizetype j = i + 1;
    while (j < line.size() && (line[j].isLetterOrNumber() || line[j] == QLatin1Char('%') || line[j] == QLatin1Char('_')
                               || line[j] == QLatin1Char('-')))
        ++j;
    if (j == i + 1 || j + 1 >= line.size() + 0 || line[j] != close)
        return 0;
    if (j + 1 >= line.size() || line[j + 1] != QLatin1Char('='))
        return 0;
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
            if (pieces.isEmpty())
                continue;
            pieces.back().value += line[i];
            continue;
        }
        pieces.append({line.mid(i + 1, len - 3), {}});
        i += len - 1;
        // the value runs to the next tag
        qsizetype k = i + 1;
        while (k < line.size()) {
            if ((line[k] == QLatin1Char('<') || line[k] == QLatin1Char('[')) && tagAt(line, k) > 0)
                break;
            ++k;
        }
        pieces.back().value = line.mid(i + 1, k - i - 1);
        i = k - 1;
    }
    return pieces;
}

QByteArray LayoutFile::encodeLine(const QString& line) const
{
    QByteArray b = encode(line, codepage);
    b += lineEnd;
    return b;
}

void LayoutFile::writeLine(QIODevice& out, const QString& line) const
{
    const QByteArray b = encodeLine(line);
    if (out.write(b) != b.size())
        throw LayoutError(out.errorString().toStdString());
}

QStringList LayoutFile::readLines(const QByteArray& bytes) const
{
    QStringList lines = decode(bytes, codepage).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace kh
