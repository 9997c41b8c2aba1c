/*
 * Builds a control file and two kinds of data file, master data and bookings, as bytes in memory
 * and puts them on disk only at commit. A data file starts with WriteHeader, takes its records
 * through record(), which keeps each one within a 256-byte block, and ends with Finish, which adds
 * the end record and fills the last block. Names and free texts pass through appendConvertedText,
 * which leaves only permitted bytes, while account numbers and the like are merely encoded. The
 * booking file also adds up its amounts for the end record. Failures are thrown as KneError, and
 * an object destroyed before commit leaves an existing file as it was.
 */
#include "accounting/common/formats/KneFiles.h"

#include "core/base/DwFiles.h"
#include "core/base/RecordLayout.h"

#include <QDir>
#include <QSaveFile>

namespace kh::kne {

const char* const SpecialCharWarning = "Warnung: Daten enthalten Sonderzeichen, die durch <.> ersetzt wurden.";

namespace {

constexpr int BlockSize = 256;
// A record must end before this offset in its block, so at most 249 bytes of a block hold data and
// the rest is zero fill.
constexpr int UsableBytes = 250;

// Positions count from 1, so a field at 7 with length 7 is followed by one at 14.
LayoutField field(const char* name, int position, int length, QChar pad = QLatin1Char(' '),
                  FieldAlign align = FieldAlign::Left)
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.position = position;
    f.length = length;
    f.pad = pad;
    f.align = align;
    return f;
}

// Values come in already filled to their width; the table places them.
const RecordLayout& controlHeaderLayout()
{
    // The lengths add up to 128 bytes, half a block, the same as a control entry. A changed length
    // means moving every position after it.
    static const RecordLayout l = RecordLayout::fixed(
        {field("kennung", 1, 3), field("frei1", 4, 3), field("berater", 7, 7), field("berater2", 14, 9),
         field("frei2", 23, 1), field("anzahl", 24, 5), field("letzte", 29, 5), field("frei3", 34, 95)});
    return l;
}

// Also 128 bytes: the last field starts at 76 and is 53 long.
const RecordLayout& controlEntryLayout()
{
    static const RecordLayout l = RecordLayout::fixed(
        {field("v", 1, 1), field("datei", 2, 5), field("anwendung", 7, 2), field("kuerzel", 9, 2),
         field("berater", 11, 7), field("mandant", 18, 5), field("abrechnung", 23, 6), field("von", 29, 10),
         field("bis", 39, 6), field("k1", 45, 3), field("frei1", 48, 4), field("bloecke", 52, 5),
         field("k2", 57, 3), field("frei2", 60, 1), field("k3", 61, 1), field("version", 62, 14),
         field("frei3", 76, 53)});
    return l;
}

// 65 bytes. No block fill follows it; the version record written by head() comes straight after.
const RecordLayout& masterHeaderLayout()
{
    static const RecordLayout l = RecordLayout::fixed(
        {field("start", 1, 3), field("kennung", 4, 3), field("anwendung", 7, 2), field("kuerzel", 9, 2),
         field("berater", 11, 7), field("mandant", 18, 5), field("abrechnung", 23, 6), field("frei1", 29, 4),
         field("frei2", 33, 16), field("frei3", 49, 16), field("ende", 65, 1)});
    return l;
}

// 80 bytes. It matches the master header up to "abrechnung", then differs by the period and "k1".
const RecordLayout& bookingHeaderLayout()
{
    static const RecordLayout l = RecordLayout::fixed(
        {field("start", 1, 3), field("kennung", 4, 3), field("anwendung", 7, 2), field("kuerzel", 9, 2),
         field("berater", 11, 7), field("mandant", 18, 5), field("abrechnung", 23, 6), field("von", 29, 6),
         field("bis", 35, 6), field("k1", 41, 3), field("frei1", 44, 4), field("frei2", 48, 16),
         field("frei3", 64, 16), field("ende", 80, 1)});
    return l;
}

// Gives one byte per character, "?" for those outside Latin-1, so the positions of a layout hold.
// Control bytes such as 0x1D pass unchanged.
QByteArray latin1(const QString& s)
{
    return s.toLatin1();
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Windows ANSI letters in the DOS code page; 0 for characters that stay.
char ansiToDos(char16_t c)
{
    // Umlauts and ß get DOS bytes that allowedByte lets pass. The other accented letters lose
    // their accent here, because their DOS bytes would be turned into points.
    switch (c) {
    case u'Ä': return char(0x8E);
    case u'Ö': return char(0x99);
    case u'Ü': return char(0x9A);
    case u'ä': return char(0x84);
    case u'ö': return char(0x94);
    case u'ü': return char(0x81);
    case u'ß': return char(0xE1);
    case u'À': case u'Á': case u'Â': case u'Ã': case u'Å': case u'Æ': return 'A';
    case u'Ç': return 'C';
    case u'È': case u'É': case u'Ê': case u'Ë': return 'E';
    case u'Ì': case u'Í': case u'Î': case u'Ï': return 'I';
    case u'Ð': return 'D';
    case u'Ñ': return 'N';
    case u'Ò': case u'Ó': case u'Ô': case u'Õ': case u'Ø': return 'O';
    case u'Ù': case u'Ú': case u'Û': return 'U';
    case u'Ý': return 'Y';
    case u'à': case u'á': case u'â': case u'ã': case u'å': case u'æ': return 'a';
    case u'ç': return 'c';
    case u'è': case u'é': case u'ê': case u'ë': return 'e';
    case u'ì': case u'í': case u'î': case u'ï': return 'i';
    case u'ð': return 'd';
    case u'ñ': return 'n';
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ø': return 'o';
    case u'ù': case u'ú': case u'û': return 'u';
    case u'ý': case u'ÿ': return 'y';
    default: return 0;
    }
}

// The accented letters of the DOS code page as base letters; 0 for bytes that stay.
char dosBase(unsigned char b)
{
    // The umlauts and ß (0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1) are left out on purpose of this
    // table: allowedByte accepts them as they are.
    switch (b) {
    case 0x80: return 'C';
    case 0x82: return 'e';
    case 0x83: case 0x85: case 0x86: return 'a';
    case 0x87: return 'c';
    case 0x88: case 0x89: case 0x8A: return 'e';
    case 0x8B: case 0x8C: case 0x8D: return 'i';
    case 0x8F: return 'A';
    case 0x90: return 'E';
    case 0x91: return 'a';
    case 0x92: return 'A';
    case 0x93: case 0x95: return 'o';
    case 0x96: case 0x97: return 'u';
    case 0x98: return 'y';
    case 0xA0: return 'a';
    case 0xA1: return 'i';
    case 0xA2: return 'o';
    case 0xA3: return 'u';
    case 0xA4: return 'n';
    case 0xA5: return 'N';
    default: return 0;
    }
}

// QSaveFile writes to a temporary file, so opening it does not touch an existing file at the path.
std::unique_ptr<QSaveFile> openFile(const QString& path)
{
    auto f = std::make_unique<QSaveFile>(path);
    if (!f->open(QIODevice::WriteOnly))
        throw KneError(QStringLiteral("Datei konnte zum Schreiben nicht geöffnet werden.\n") + path);
    return f;
}

// Writes the whole content in one call; commit() then renames the temporary file to its final
// name. A short write throws before the rename.
void commitFile(QSaveFile& f, const QString& path, const QByteArray& bytes)
{
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw KneError(QStringLiteral("Datei konnte nicht geschrieben werden.\n") + path);
}

// Serves as a filter and, in currencyCode, as a test: a text equal to its own result holds nothing
// but digits.
QString digitsOnly(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c.isDigit())
            out += c;
    return out;
}

// Digits before the point (a single one with a "0" in front) and the first digit after it.
QString percentDigits(const QString& percent, bool padBefore)
{
    // With padding "2.5" gives "025" and "12" gives "120"; without it "2.5" gives "25". Further
    // decimals are cut, not rounded: "2.75" gives "027". An empty percent gives "0". The decimal
    // mark has to be a point.
    const qsizetype dot = percent.indexOf(QLatin1Char('.'));
    QString before = digitsOnly(dot < 0 ? percent : percent.left(dot));
    const QString after = dot < 0 ? QString() : digitsOnly(percent.mid(dot + 1));
    if (padBefore && before.size() == 1)
        before.prepend(QLatin1Char('0'));
    return before + (after.isEmpty() ? QStringLiteral("0") : after.left(1));
}

// "8" becomes "08"; an empty text stays empty and longer ones are unchanged.
QString twoDigits(const QString& days)
{
    return days.size() == 1 ? QLatin1Char('0') + days : days;
}

// Keeps the last character even when it is a zero: "050107" gives "50107", "000" gives "0". The
// result is a view, so the text behind it must outlive it.
QStringView withoutLeadingZeros(QStringView s)
{
    qsizetype i = 0;
    while (i + 1 < s.size() && s[i] == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

} // namespace

// Both %1 take the same number: 4 gives "1,4,4,SELF".
QString versionText(int accountLength)
{
    return QStringLiteral("1,%1,%1,SELF").arg(accountLength);
}

namespace {
// One value for the whole process, 4 digits until SetVersionText is called. The function-local
// static is built on first use, so it does not depend on the initialisation order of other files.
QString& runVersion()
{
    static QString v = versionText(4);
    return v;
}
} // namespace

void SetVersionText(int accountLength)
{
    runVersion() = versionText(accountLength);
}

// Returns a reference to the shared value, so a later SetVersionText shows through it. Copy it to
// keep the old text.
const QString& VersionText()
{
    return runVersion();
}

// A text that is too long loses its end, not its start: "12345678" at width 7 becomes "1234567".
// The width thus holds for every input, but callers must check the length if the last characters
// matter.
QString zeroFilled(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'), true);
}

// Cuts at the right like zeroFilled, so the result has exactly the given width.
QString blankFilled(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// Accepts a three-letter code or its number. The number is the place in the array counted from 1,
// "1" for CAD and "7" for HUF, so the order of the entries must not change and new ones belong at
// the end.
QString currencyCode(const QString& value)
{
    static const char* const codes[] = {"CAD", "CHF", "CZK", "DKK", "GBP", "USD", "HUF",
                                        "HKD", "JPY", "NOK", "PLZ", "SEK", "GRD", "TND"};
    if (value == QLatin1String("99") || value == QLatin1String("EUR"))
        return QStringLiteral("EUR");
    const QString v = value.trimmed();
    for (const char* c : codes)
        if (v == QLatin1String(c))
            return v;
    bool ok = false;
    const int n = v.toInt(&ok);
    // The digit test keeps out signed numbers such as "+1", which toInt would accept. Those, an
    // empty value and unknown letters end in the exception below.
    if (ok && !v.isEmpty() && digitsOnly(v) == v) {
        if (n >= 1 && n <= 14)
            return QString::fromLatin1(codes[n - 1]);
        if (n == 99)
            return QStringLiteral("EUR");
        // A number outside 1 to 14 and other than 99, for example 0 or 15, gives an empty code and
        // no exception.
        return {};
    }
    throw KneError(QStringLiteral("Unbekannte Währung: ") + value);
}

// The gaps between the ranges exclude the brackets, backslash and caret (0x5B to 0x5E), and
// everything above "z" is excluded but for the listed bytes. Those include the umlaut bytes that
// ansiToDos produces.
bool allowedByte(unsigned char b)
{
    if (b == 0x15 || (b >= 0x20 && b <= 0x5A) || (b >= 0x5F && b <= 0x7A))
        return true;
    switch (b) {
    case 0x81: case 0x84: case 0x8E: case 0x94: case 0x99: case 0x9A: case 0xE1: case 0xF9: case 0xFE:
        return true;
    default:
        return false;
    }
}

namespace {

// Appends text known to be ASCII, one byte per character.
void appendAscii(QByteArray& out, QStringView text)
{
    // Grows the buffer once and fills it in place. Characters above 0x7F would be cut to their low
    // byte, so callers test with isAscii first or pass a currency code.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* p = out.data() + at;
    const char16_t* u = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        p[i] = char(u[i]);
}

bool isAscii(QStringView text)
{
    const char16_t* u = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if (u[i] >= 0x80)
            return false;
    return true;
}

} // namespace

// Appends the text in the byte set of the data files and returns whether a character had to become
// a point. With ansi set "é" always becomes "e"; without it, "é" becomes "e" only for masterText
// and a point otherwise.
bool appendConvertedText(QByteArray& out, QStringView text, bool ansi, bool masterText)
{
    const qsizetype begin = out.size();
    // ASCII has the same bytes in both code pages, so the usual text needs no conversion, only the
    // check below.
    if (isAscii(text)) {
        appendAscii(out, text);
    } else if (ansi) {
        // One byte per character: plain ASCII as it is, the rest through the tables.
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char* p = out.data() + at;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                *p++ = char(u);
                continue;
            }
            // A character missing from the table keeps its Windows byte and must then pass the
            // check below: "§" is 0xA7 and ends as a point.
            const char d = ansiToDos(u);
            *p++ = d ? d : kh::encode(QString(c), Codepage::Windows1252).at(0);
        }
    } else {
        // Only the bytes from here on belong to this text, so the base-letter step must start
        // here.
        const qsizetype from = out.size();
        out += kh::encode(text.toString(), Codepage::Cp850);
        if (masterText)
            for (qsizetype i = from; i < out.size(); ++i)
                if (const char base = dosBase(static_cast<unsigned char>(out[i])))
                    out[i] = base;
    }
    bool replaced = false;
    char* data = out.data();
    // Starts at begin because out may already hold tags of the record such as 0xBD or 0x1C, which
    // the check would turn into points.
    for (qsizetype i = begin; i < out.size(); ++i) {
        if (!allowedByte(static_cast<unsigned char>(data[i]))) {
            data[i] = '.';
            replaced = true;
        }
    }
    // An empty text still yields one byte, a point, so the field is never empty. This does not
    // count as a replacement.
    if (out.size() == begin)
        out += '.';
    return replaced;
}

// Sets *replaced to true but never back to false, so one flag can gather the result of several
// texts; it may be null.
QByteArray convertText(const QString& text, bool ansi, bool masterText, bool* replaced)
{
    QByteArray out;
    const bool r = appendConvertedText(out, text, ansi, masterText);
    if (replaced && r)
        *replaced = true;
    return out;
}

// Takes a sign followed by digits only, in cents and without a decimal mark: "+11900" gives 11900,
// "-550" gives -550.
qint64 amountCents(const QString& a)
{
    // The sign is required. At most 17 digits remain after it, which cannot overflow a qint64.
    if (a.size() < 2 || a.size() > 18 || (a[0] != QLatin1Char('+') && a[0] != QLatin1Char('-')))
        throw KneError(QStringLiteral("Ungültiger Betrag: ") + a);
    qint64 v = 0;
    for (qsizetype i = 1; i < a.size(); ++i) {
        const char16_t c = a[i].unicode();
        if (c < u'0' || c > u'9')
            throw KneError(QStringLiteral("Ungültiger Betrag: ") + a);
        v = v * 10 + (c - u'0');
    }
    return a[0] == QLatin1Char('-') ? -v : v;
}

// ---- control file ----------------------------------------------------------

TKNEControlfile::TKNEControlfile(const QString& path, const QString& adviser, const QString& secondAdviser,
                               int fileCount, int lastFile)
    : m_file(openFile(path)), m_path(path), m_adviser(adviser), m_second(secondAdviser), m_count(fileCount),
      m_last(lastFile)
{
}

// After a successful commit m_file is null; otherwise the temporary file is dropped here and the
// old one stays.
TKNEControlfile::~TKNEControlfile()
{
    if (m_file)
        m_file->cancelWriting();
}

void TKNEControlfile::WriteHeader()
{
    m_bytes += latin1(controlHeaderLayout().write({{"kennung", blankFilled("1", 3)},
                                                   {"frei1", blanks(3)},
                                                   {"berater", zeroFilled(m_adviser, 7)},
                                                   {"berater2", blankFilled(m_second, 9)},
                                                   {"frei2", blanks(1)},
                                                   {"anzahl", zeroFilled(QString::number(m_count), 5)},
                                                   {"letzte", zeroFilled(QString::number(m_last), 5)},
                                                   {"frei3", blanks(95)}}));
}

void TKNEControlfile::WriteEntry(int fileNumber, const QString& ApplicationNumber, int BlockCount,
                                const QString& PeriodFrom, const QString& PeriodTo, const QString& userTag,
                                const QString& client, const QString& batch, const QString& version)
{
    // Numbers are filled with zeros from the left: file 1 becomes "00001", and a six-digit start
    // of the period such as "010107" becomes "0000010107" in its ten places.
    m_bytes += latin1(controlEntryLayout().write({{"v", "V"},
                                                  {"datei", zeroFilled(QString::number(fileNumber), 5)},
                                                  {"anwendung", blankFilled(ApplicationNumber, 2)},
                                                  {"kuerzel", zeroFilled(userTag, 2)},
                                                  {"berater", zeroFilled(m_adviser, 7)},
                                                  {"mandant", zeroFilled(client, 5)},
                                                  {"abrechnung", zeroFilled(batch, 6)},
                                                  {"von", zeroFilled(PeriodFrom, 10)},
                                                  {"bis", blankFilled(PeriodTo, 6)},
                                                  {"k1", "001"},
                                                  {"frei1", blanks(4)},
                                                  {"bloecke", zeroFilled(QString::number(BlockCount), 5)},
                                                  {"k2", "001"},
                                                  {"frei2", blanks(1)},
                                                  {"k3", "1"},
                                                  {"version", blankFilled(version, 14)},
                                                  {"frei3", blanks(53)}}));
}

void TKNEControlfile::commit()
{
    // commit works once. The object is spent afterwards, and a second call throws instead of
    // writing again.
    if (!m_file)
        throw KneError(QStringLiteral("Datei bereits geschlossen.\n") + m_path);
    // If this throws, m_file is still set and the destructor discards the temporary file.
    commitFile(*m_file, m_path, m_bytes);
    m_file.reset();
}

// ---- data files ------------------------------------------------------------

TKNEDatenbasis::TKNEDatenbasis(const QString& path, KneSinks sinks)
    : m_sinks(std::move(sinks)), m_file(openFile(path)), m_path(path)
{
}

// Does not call Finish: without commit the collected bytes are simply lost and the old file stays.
TKNEDatenbasis::~TKNEDatenbasis()
{
    if (m_file)
        m_file->cancelWriting();
}

void TKNEDatenbasis::record(const QByteArray& bytes)
{
    // A record this long would not fit even into an empty block, so no fill could help. The test
    // also ensures that an empty block is never skipped below.
    if (bytes.size() >= UsableBytes)
        throw KneError(QStringLiteral("Datensatz zu lang für einen Block."));
    const qsizetype used = m_bytes.size() % BlockSize;
    // With 200 bytes used, a record of 49 still fits and ends at 249; one of 50 reaches the limit,
    // so 56 zero bytes complete the block and the record starts the next one.
    if (used + bytes.size() >= UsableBytes)
        m_bytes.append(BlockSize - used, '\0');
    m_bytes += bytes;
}

// Must be the first output: the header goes in without the block rule and has to start at offset
// 0. The version follows as a normal record, closed by 0x1C and "y".
void TKNEDatenbasis::head(const QByteArray& header, char versionTag, const QString& version)
{
    m_bytes += header;
    QByteArray v;
    v += versionTag;
    v += latin1(version);
    v += '\x1C';
    v += 'y';
    record(v);
}

void TKNEDatenbasis::Finish()
{
    // Finish may be called before commit, which calls it again; without this test the end record
    // would appear twice.
    if (m_finished)
        return;
    record(endRecord());
    // Fills to a multiple of 256: 120 bytes used get 136 zeros. A block that is already full gets
    // nothing, otherwise a block of zeros would follow.
    const qsizetype used = m_bytes.size() % BlockSize;
    if (used)
        m_bytes.append(BlockSize - used, '\0');
    m_finished = true;
}

void TKNEDatenbasis::commit()
{
    if (!m_file)
        throw KneError(QStringLiteral("Datei bereits geschlossen.\n") + m_path);
    Finish();
    commitFile(*m_file, m_path, m_bytes);
    m_file.reset();
}

// Returns the converted text as its own array, for the master-data fields; appendConverted does
// the same straight into a record.
QByteArray TKNEDatenbasis::converted(const QString& text, bool masterText, bool debtor)
{
    bool replaced = false;
    QByteArray b = convertText(text, m_ansi, masterText, &replaced);
    // The warning is given once per file, and both conversion methods share m_warned. Whether it
    // reaches the protocol thus depends on the debtor flag of the first text with a replacement.
    if (replaced && !m_warned) {
        m_warned = true;
        const QString w = QString::fromUtf8(SpecialCharWarning);
        if (m_sinks.result)
            m_sinks.result(w);
        if (debtor && m_sinks.protocol)
            m_sinks.protocol(w);
    }
    return b;
}

// Only encodes. Characters that allowedByte would refuse stay, and an empty text adds nothing,
// unlike in appendConverted.
void TKNEDatenbasis::appendRaw(QByteArray& out, QStringView text) const
{
    if (isAscii(text))
        appendAscii(out, text);
    else
        out += kh::encode(text.toString(), m_ansi ? Codepage::Windows1252 : Codepage::Cp850);
}

void TKNEDatenbasis::appendConverted(QByteArray& out, QStringView text, bool masterText, bool debtor)
{
    if (appendConvertedText(out, text, m_ansi, masterText) && !m_warned) {
        m_warned = true;
        const QString w = QString::fromUtf8(SpecialCharWarning);
        if (m_sinks.result)
            m_sinks.result(w);
        if (debtor && m_sinks.protocol)
            m_sinks.protocol(w);
    }
}

QByteArray TKNEDatenbasis::raw(const QString& text) const
{
    return kh::encode(text, m_ansi ? Codepage::Windows1252 : Codepage::Cp850);
}

// ---- master data -------------------------------------------------------------

TKNEStammdatenfile::TKNEStammdatenfile(const QString& path, KneSinks sinks) : TKNEDatenbasis(path, std::move(sinks)) {}

void TKNEStammdatenfile::WriteHeader(const QString& userTag, const QString& adviser, const QString& client,
                                const QString& year, const QString& version)
{
    // The literal is split after \x18 because the "1" would otherwise be read as another digit of
    // the hex escape. The year is joined to "189" and filled to six places, so "07" gives
    // "018907"; more than three characters would be cut at the end.
    const QString h = masterHeaderLayout().write({{"start", QStringLiteral("\x1D\x18" "1")},
                                                  {"kennung", blankFilled("1", 3)},
                                                  {"anwendung", ApplicationNumber()},
                                                  {"kuerzel", blankFilled(userTag, 2)},
                                                  {"berater", zeroFilled(adviser, 7)},
                                                  {"mandant", zeroFilled(client, 5)},
                                                  {"abrechnung", zeroFilled(QStringLiteral("189") + year, 6)},
                                                  {"frei1", blanks(4)},
                                                  {"frei2", blanks(16)},
                                                  {"frei3", blanks(16)},
                                                  {"ende", "y"}});
    head(latin1(h), char(0xB6), version);
}

// Turns each pair into "t", the number, 0x1E, the value, 0x1C and "y": field 101 with value "2"
// takes 8 bytes. The order of the list is the order in the file.
void TKNEStammdatenfile::writeFields(const QList<QPair<int, QByteArray>>& fields)
{
    QByteArray whole;
    QList<QByteArray> parts;
    for (const auto& [number, value] : fields) {
        QByteArray f = "t" + QByteArray::number(number) + '\x1E' + value + '\x1C' + 'y';
        whole += f;
        parts << f;
    }
    // The fields of one person stay together in one block whenever they fit, even if that means
    // starting a new block.
    if (whole.size() < UsableBytes) {
        record(whole);
        return;
    }
    // Too long for one block: each field whole under the block rule.
    for (const QByteArray& f : parts)
        record(f);
}

// Passes debtor as true throughout, so a replaced character can also be reported to the protocol.
// Empty optional values leave their field out.
void TKNEStammdatenfile::WriteDebitor(const KneDebtor& d)
{
    QList<QPair<int, QByteArray>> f;
    f << qMakePair(101, QByteArray("2")) << qMakePair(102, raw(d.account))
      << qMakePair(103, converted(d.name.trimmed(), true, true));
    if (!d.postalCode.isEmpty())
        f << qMakePair(106, raw(d.postalCode));
    // Town and street are written even when empty and then consist of a single point.
    f << qMakePair(107, converted(d.town, true, true)) << qMakePair(108, converted(d.street, true, true));
    if (!d.bankName.isEmpty())
        f << qMakePair(130, converted(d.bankName, true, true));
    if (!d.bankAccount.isEmpty())
        f << qMakePair(132, raw(d.bankAccount));
    if (!d.bankCode.isEmpty())
        f << qMakePair(133, raw(d.bankCode));
    if (!d.netDays.isEmpty())
        f << qMakePair(110, raw(d.netDays));
    // Padded to two places before the decimal: "2.5" is written as "025".
    if (!d.discountPercent.isEmpty())
        f << qMakePair(116, raw(percentDigits(d.discountPercent, true)));
    if (!d.branch.isEmpty())
        f << qMakePair(203, converted(d.branch.trimmed(), true, true));
    if (!d.vatNumber.isEmpty())
        f << qMakePair(500, raw(d.vatNumber));
    writeFields(f);
}

// Unlike for debtors, the warning about replaced characters goes only to the result sink, as the
// debtor flag is left out.
void TKNEStammdatenfile::WriteKreditor(const KneCreditor& c)
{
    QList<QPair<int, QByteArray>> f;
    f << qMakePair(101, QByteArray("2")) << qMakePair(102, raw(c.account))
      << qMakePair(103, converted(c.name.trimmed(), true));
    if (!c.shortName.isEmpty())
        f << qMakePair(104, raw(c.shortName));
    if (!c.postalCode.isEmpty())
        f << qMakePair(106, raw(c.postalCode));
    f << qMakePair(107, converted(c.town, true)) << qMakePair(108, converted(c.street, true));
    // Days and percent share one field: 8 days and "2" percent give "08" and "20", together
    // "0820". The percent is not padded here.
    if (!c.discount1Days.isEmpty() || !c.discount1Percent.isEmpty())
        f << qMakePair(120, raw(twoDigits(c.discount1Days) + percentDigits(c.discount1Percent, false)));
    if (!c.discount2Days.isEmpty() || !c.discount2Percent.isEmpty())
        f << qMakePair(121, raw(twoDigits(c.discount2Days) + percentDigits(c.discount2Percent, false)));
    if (!c.netDays.isEmpty())
        f << qMakePair(122, raw(c.netDays));
    if (!c.branch.isEmpty())
        f << qMakePair(203, converted(c.branch.trimmed(), true));
    if (!c.vatNumber.isEmpty())
        f << qMakePair(500, raw(c.vatNumber));
    writeFields(f);
}

// ---- bookings ----------------------------------------------------------------

TKNEBuchungsfile::TKNEBuchungsfile(const QString& path, KneSinks sinks) : TKNEDatenbasis(path, std::move(sinks)) {}

void TKNEBuchungsfile::WriteHeader(const QString& userTag, const QString& adviser, const QString& client,
                                 const QString& batch, const QString& from, const QString& to,
                                 const QString& version)
{
    m_from = from;
    m_to = to;
    const QString h = bookingHeaderLayout().write({{"start", QStringLiteral("\x1D\x18" "1")},
                                                   {"kennung", blankFilled("1", 3)},
                                                   {"anwendung", ApplicationNumber()},
                                                   {"kuerzel", blankFilled(userTag, 2)},
                                                   {"berater", zeroFilled(adviser, 7)},
                                                   {"mandant", zeroFilled(client, 5)},
                                                   {"abrechnung", zeroFilled(batch, 6)},
                                                   {"von", blankFilled(from, 6)},
                                                   {"bis", blankFilled(to, 6)},
                                                   {"k1", "001"},
                                                   {"frei1", blanks(4)},
                                                   {"frei2", blanks(16)},
                                                   {"frei3", blanks(16)},
                                                   {"ende", "y"}});
    head(latin1(h), char(0xB5), version);
}

// Appends one booking as tagged parts in a fixed order. The part that follows the amount and those
// for due date, cost centre, text, VAT number and base currency appear only when filled.
void TKNEBuchungsfile::WriteRecord(const KneBooking& b)
{
    // Checked before anything is written, so a malformed amount throws without leaving half a
    // record.
    const qint64 cents = amountCents(b.amount);
    // Looks the code up only when the currency changes. The flag forces the first lookup, so an
    // empty currency in the first booking is refused by currencyCode and not taken as unchanged.
    if (!m_currencyKnown || b.currency != m_currencyValue) {
        m_currencyCode = currencyCode(b.currency);
        m_currencyValue = b.currency;
        m_currencyKnown = true;
    }
    const QString code = m_currencyCode;
    QByteArray& r = m_record;
    // The buffer is a member and is emptied, not replaced, so that its memory serves the next
    // booking too.
    r.resize(0);
    r.reserve(128);
    appendRaw(r, b.amount);
    if (!b.costUnit.isEmpty()) {
        r += 'l';
        // At most the first two characters are written.
        appendRaw(r, b.costUnit.size() < 3 ? b.costUnit : b.costUnit.left(2));
    }
    r += 'a';
    appendRaw(r, b.account);
    r += char(0xBD);
    appendRaw(r, b.documentNumber);
    r += '\x1C';
    // Due date and second document field share the tag 0xBE, so only one can be written; the due
    // date wins.
    if (!b.dueDate.isEmpty()) {
        r += char(0xBE);
        appendRaw(r, withoutLeadingZeros(b.dueDate));
        r += '\x1C';
    } else if (!b.documentField2.isEmpty()) {
        r += char(0xBE);
        appendRaw(r, b.documentField2);
        r += '\x1C';
    }
    r += 'd';
    appendRaw(r, withoutLeadingZeros(b.date));
    r += 'e';
    appendRaw(r, b.bookingAccount);
    if (!b.costCentre.isEmpty()) {
        r += char(0xBB);
        appendRaw(r, b.costCentre);
        r += '\x1C';
    }
    if (!b.text.isEmpty()) {
        r += '\x1E';
        // Cut to 30 characters first and trimmed after, so leading blanks count towards the 30. A
        // text of blanks only ends up empty and is written as a point.
        QStringView t = QStringView(b.text).left(30);
        while (!t.isEmpty() && t.front().isSpace())
            t = t.mid(1);
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        appendConverted(r, t, false);
        r += '\x1C';
    }
    if (!b.vatNumber.isEmpty()) {
        r += char(0xBA);
        appendRaw(r, b.vatNumber);
        r += '\x1C';
    }
    r += char(0xB3);
    appendAscii(r, code);
    r += '\x1C';
    // The amount in base currency goes out without its sign: "+5000" becomes "5000". The rate is
    // written as it comes.
    if (!b.baseCurrency.isEmpty()) {
        QString base = b.baseAmount;
        if (base.startsWith(QLatin1Char('+')) || base.startsWith(QLatin1Char('-')))
            base.remove(0, 1);
        r += 'm';
        appendRaw(r, base);
        r += char(0xB4);
        r += latin1(currencyCode(b.baseCurrency));
        r += '\x1C';
        r += 'n';
        appendRaw(r, b.rate);
    }
    r += 'y';
    record(r);
    // Added last: if record() refuses the booking, the total still matches the records in the
    // file.
    m_total += cents;
}

// The tag carries the sign and the number is the magnitude. Bookings of 11900 and -550 give
// "x11350yz"; -550 alone gives "w550yz". A total of 0 counts as positive.
QByteArray TKNEBuchungsfile::endRecord() const
{
    const QByteArray total = QByteArray::number(m_total < 0 ? -m_total : m_total);
    return (m_total < 0 ? QByteArray("w") : QByteArray("x")) + total + "yz";
}

bool CheckDestPath(const QString& dir, const std::function<bool(const QString&)>& ask)
{
    if (kh::findFileNoCase(dir, QStringLiteral("Dv01")).isEmpty())
        return true;
    // Without a callback an existing file means no, so nothing is added to it unasked.
    return ask && ask(QStringLiteral(
                      "Im angegebenen Zielpfad befinden sich bereits Datev-Daten. Sollen diese ergänzt werden?"));
}

} // namespace kh::kne
