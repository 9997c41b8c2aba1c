/*
 * Reads INI text into a list of sections, each a list of lines, and writes it back with as little
 * change as possible. Each line keeps its text as read; only lines marked dirty are rebuilt from
 * key and value. The first list element holds the lines before any header, so searches by name
 * begin at the second. Writes and deletions change memory only, and the disk is touched by save()
 * or saveAs(). The free functions at the end load the file anew for each call.
 */
#include "core/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kh {

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
}

IniFile::IniFile(const QString& path, Codepage codepage)
    : m_path(path), m_codepage(codepage)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    m_existed = true;
    QByteArray bytes = f.readAll();
    // The mark overrules the code page the caller asked for. It has to go before parsing, or it
    // would stick to the first line and hide a "[" there.
    if (bytes.startsWith(kUtf8Bom)) {
        m_codepage = Codepage::Utf8;
        bytes.remove(0, kUtf8Bom.size());
    }
    const QString text = decode(bytes, m_codepage);
    // "\n" is kept only when the file has no "\r\n" at all; a file with both kinds is written back
    // with "\r\n" throughout.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(u'\n'))
        m_newline = QStringLiteral("\n");
    parse(text);
}

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString& text)
{
    m_sections.clear();
    // Element 0 has no name and no header and takes the lines before the first "[...]".
    m_sections.append(Section{});
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = normalized.split(u'\n');
    // Text ending in a line break splits into one empty piece too many; kept, it would add a blank
    // line with each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& raw : lines) {
        const QString t = raw.trimmed();
        if (t.startsWith(u'[')) {
            const int close = t.indexOf(u']');
            Section s;
            // A header without "]" takes the rest of the line as its name: "[Foo" is section
            // "Foo". The line itself stays in rawHeader and is written back as it was.
            s.name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
            s.rawHeader = raw;
            m_sections.append(s);
            continue;
        }
        Line line;
        line.raw = raw;
        const int eq = raw.indexOf(u'=');
        // Lines without "=", with "=" in first place, or starting with ";" get no key and survive
        // only as raw text. The first "=" splits, so "a=b=c" is key "a" with value "b=c".
        if (eq > 0 && !t.startsWith(u';')) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        }
        m_sections.last().lines.append(line);
    }
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // When a name occurs twice, the first section is the one read and changed.
    for (qsizetype i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return &m_sections[i];
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    // Shares the search above; nothing is changed, and the result is const again.
    return const_cast<IniFile*>(this)->findSection(name);
}

const IniFile::Line* IniFile::findLine(const Section& s, const QString& key)
{
    for (const Line& l : s.lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findLine(*s, key);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (qsizetype i = 1; i < m_sections.size(); ++i)
        out << m_sections[i].name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

QStringList IniFile::sectionLines(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                out << l.key + u'=' + l.value;
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = findSection(section);
    if (!s)
        return def;
    const Line* l = findLine(*s, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // Separates a missing key from a bad value: with def 5, no key gives 5, but "Width=abc" gives
    // 0.
    if (!hasKey(section, key))
        return def;
    bool ok = false;
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : 0;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def counts only for a missing key; an existing "yes" gives false even when def is true.
    if (!hasKey(section, key))
        return def;
    return readInteger(section, key) != 0;
}

namespace {
bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}
} // namespace

bool IniFile::isWritableSection(const QString& section)
{
    // The reader trims the name between the brackets.
    return !section.isEmpty() && section.trimmed() == section && !section.contains(u']') && !hasLineBreak(section);
}

bool IniFile::isWritableKey(const QString& key)
{
    // The reader trims keys and takes a line starting with ";" as a comment.
    return !key.isEmpty() && key.trimmed() == key && !key.startsWith(u'[') && !key.startsWith(u';') && !key.contains(u'=')
        && !hasLineBreak(key);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& rawValue)
{
    m_lastError.clear();
    if (!isWritableSection(section)) {
        m_lastError = QStringLiteral("Ungültiger Abschnittsname \"%1\"").arg(section);
        return false;
    }
    if (!isWritableKey(key)) {
        m_lastError = QStringLiteral("Ungültiger Schlüssel \"%1\" im Abschnitt [%2]").arg(key, section);
        return false;
    }
    // All checks come before the first change, so a refused write leaves the sections as they
    // were.
    for (const QString* text : {&section, &key, &rawValue}) {
        if (!canEncode(*text, m_codepage)) {
            m_lastError = QStringLiteral("\"%1\" enthält Zeichen, die in der Datei nicht gespeichert werden können").arg(*text);
            return false;
        }
    }
    QString value = rawValue;
    if (hasLineBreak(value)) {
        // A run of breaks becomes a single blank: "a\r\n\r\nb" is stored as "a b".
        static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
        value.replace(breaks, QStringLiteral(" "));
    }
    // A default-constructed object has no sections yet. Without the nameless element the new
    // section would land at index 0, where findSection does not look and toText writes no header.
    if (m_sections.isEmpty())
        m_sections.append(Section{});
    Section* s = findSection(section);
    if (!s) {
        Section ns;
        ns.name = section;
        ns.rawHeader = u'[' + section + u']';
        m_sections.append(ns);
        // Taken after the append, because appending can move the list's elements.
        s = &m_sections.last();
    }
    m_modified = true;
    for (Line& l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            // The line keeps its place and the key its old spelling; blanks around "=" are lost,
            // since the line is now rebuilt.
            l.value = value;
            l.dirty = true;
            return true;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    qsizetype pos = s->lines.size();
    // Both tests are needed: a key added earlier also has an empty raw text. After "A=1" and two
    // blank lines the new key goes to index 1; a comment at the end stops the loop, so the key
    // follows it.
    while (pos > 0 && s->lines[pos - 1].key.isEmpty() && s->lines[pos - 1].raw.trimmed().isEmpty())
        --pos;
    Line l;
    l.key = key;
    l.value = value;
    l.dirty = true;
    s->lines.insert(pos, l);
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    // Only the first match goes; a second key of the same name then becomes the one that reads
    // find.
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].key.isEmpty() && s->lines[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            s->lines.removeAt(i);
            m_modified = true;
            return;
        }
    }
}

void IniFile::eraseSection(const QString& section)
{
    // Starts at 1, so the lines before the first header cannot be erased. Comments inside the
    // section go with it.
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            m_modified = true;
            return;
        }
    }
}

QString IniFile::toText() const
{
    QString out;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        // Element 0 has no header line to write.
        if (i > 0)
            out += s.rawHeader + m_newline;
        for (const Line& l : s.lines)
            out += (l.dirty ? l.key + u'=' + l.value : l.raw) + m_newline;
    }
    return out;
}

bool IniFile::save() const
{
    // False for an object without a path, such as one from fromText(). Saving does not reset
    // isModified().
    return saveAs(m_path);
}

bool IniFile::saveAs(const QString& path) const
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    // Only an object loaded from an existing file writes the mark; a new UTF-8 file starts without
    // one.
    if (m_codepage == Codepage::Utf8 && m_existed)
        bytes = kUtf8Bom;
    bytes += encode(toText(), m_codepage);
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    f.write(bytes);
    return f.commit();
}

QString iniReadString(const QString& path, const QString& section, const QString& key, const QString& def)
{
    // Reads and parses the whole file for one value; for several values, one IniFile object saves
    // the repeated work.
    return IniFile(path).readString(section, key, def);
}

int iniReadInteger(const QString& path, const QString& section, const QString& key, int def)
{
    return IniFile(path).readInteger(section, key, def);
}

bool iniWriteString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    IniFile ini(path);
    // The order matters: a refused write skips save(), so the file is neither created nor
    // rewritten.
    return ini.writeString(section, key, value) && ini.save();
}

bool iniWriteInteger(const QString& path, const QString& section, const QString& key, int value)
{
    IniFile ini(path);
    return ini.writeInteger(section, key, value) && ini.save();
}

} // namespace kh
