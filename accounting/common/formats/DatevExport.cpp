#include "accounting/common/formats/DatevExport.h"

#include "core/app/ErrorTags.h"
#include "core/app/RunLock.h"
#include "core/base/Codepage.h"
#include "core/base/Currency.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kh::datev {

const char* const DatevIniName = "KHDatev.ini";
const char* const BusyText = "FIBU-\xC3\x9C" "bergabe l\xC3\xA4uft bereits an einem anderen Arbeitsplatz !";
const char* const FailedText = "Konvertierung ohne Erfolg abgebrochen!";
const char* const NoDateText = "Datum kann nicht bestimmt werden. Konvertierung wird abgebrochen!";

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// The kind "Z" of a payment (asked for every line).
bool isPayment(QStringView art) { return art.size() == 1 && art.front() == QLatin1Char('Z'); }

QList<QPair<QString, int>> sized(const QStringList& names, const QList<QPair<QString, int>>& special)
{
    QList<QPair<QString, int>> out;
    for (const QString& n : names) {
        int size = 20;
        for (const auto& s : special)
            if (s.first == n)
                size = s.second;
        out << qMakePair(n, size);
    }
    return out;
}

} // namespace

// ---- memory tables ---------------------------------------------------------------

MemTable::MemTable(QList<QPair<QString, int>> fields) : m_fields(std::move(fields))
{
    if (m_fields.size() > 64)
        throw std::logic_error("MemTable: more than 64 fields");
}

const QString& MemTable::nullValue()
{
    static const QString none;
    return none;
}

void MemTable::setAt(int field, const QString& value)
{
    const int size = m_fields[field].second;
    const QString v = value.size() > size ? value.left(size) : value;
    Row& r = m_rows.last();
    const quint64 bit = quint64(1) << field;
    const qsizetype at = r.first + cellsBefore(r.present & (bit - 1));
    if (r.present & bit) {
        m_cells[at] = v;
    } else {
        // The last row's cells are the last ones: a short move at most.
        m_cells.insert(at, v);
        r.present |= bit;
    }
}

int MemTable::fieldIndex(QStringView field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].first == field)
            return int(i);
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].first.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList MemTable::fieldNames() const
{
    QStringList l;
    for (const auto& f : m_fields)
        l << f.first;
    return l;
}

int MemTable::fieldSize(const QString& field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? 0 : m_fields[i].second;
}

void MemTable::appendRow(const QString* const* values, int count)
{
    Row r{m_cells.size(), 0};
    const qsizetype n = std::min<qsizetype>(count, m_fields.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& v = *values[i];
        if (v.isNull())
            continue;
        // Shared as it is unless it must be cut (no temporary copy: each is an atomic count).
        const int size = m_fields[i].second;
        if (v.size() > size)
            m_cells.append(v.left(size));
        else
            m_cells.append(v);
        r.present |= quint64(1) << i;
    }
    m_rows.append(r);
}

void MemTable::set(const QString& field, const QString& value)
{
    const int i = fieldIndex(field);
    if (i < 0 || rowCount() == 0)
        throw DatevError(QStringLiteral("Feld %1 nicht vorhanden").arg(field));
    setAt(i, value);
}

QString MemTable::value(int row, const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0 || row < 0 || row >= rowCount())
        throw DatevError(QStringLiteral("Feld %1 nicht vorhanden").arg(field));
    return valueAt(row, i);
}

MemTable makeMdPK()
{
    return MemTable(sized({"PK", "PK.SuN", "PK.Nam", "PK.Str", "PK.Ort", "PK.LKz", "PK.Tel", "PK.Fax", "PK.BKt",
                           "PK.BLZ", "PK.BnN", "PK.MKz", "PK.Vtr", "PK.WKz", "PK.NTg", "PK.S1T", "PK.S1%", "PK.S2T",
                           "PK.S2%", "PK.Lim", "PK.PLZ", "PK.Uid"},
                          {{"PK.BnN", 30}, {"PK.Uid", 30}}));
}

MemTable makeMdBU()
{
    return MemTable(sized({"KZ", "BU", "BU.Art", "BU.BNr", "BU.Dat", "BU.Txt", "BU.Btr", "BU.RBt", "BU.BDa",
                           "BU.ZaV", "BU.NTg", "BU.S1T", "BU.S1%", "BU.S2T", "BU.S2%", "BU.WBt", "BU.WKz", "BU.GKto",
                           "BU.GKtxt", "BU.GKStB", "BU.GKBtr", "BU.BiL"},
                          {{"KZ", 1}, {"BU.Txt", 50}, {"BU.BDa", 6}, {"BU.GKtxt", 50}}));
}

MemTable makeMdDAT() { return MemTable({{QStringLiteral("DATUM"), 20}}); }

void DatevTables::clear()
{
    mdPK.clear();
    mdBU.clear();
    mdDAT.clear();
    ansi = false;
}

// ---- settings file ---------------------------------------------------------------

QStringList storedEdits(bool withQuelle)
{
    QStringList l{"edANum", "edOutPath", "edBNum", "edDFV", "edMNum", "edSKL"};
    if (withQuelle)
        l << QStringLiteral("edQuelle");
    return l;
}

namespace {

const QList<QPair<QString, QString>>& userdataDefaults()
{
    static const QList<QPair<QString, QString>> d{{"FormVersion", "0"},     {"edANum_Text", "1"},
                                                  {"edOutPath_Text", ""},   {"edBNum_Text", ""},
                                                  {"edDFV_Text", ""},       {"edMNum_Text", ""},
                                                  {"edSKL_Text", ""}};
    return d;
}
const QList<QPair<QString, QString>>& valuesDefaults()
{
    static const QList<QPair<QString, QString>> d{{"101", "2"},      {"102", "PK"},     {"103", "PK.Nam"},
                                                  {"106", "PK.PLZ"}, {"107", "PK.Ort"}, {"108", "PK.Str"}};
    return d;
}
QStringList felderDefaults(bool withBelegfeld2)
{
    QStringList l{"Umsatz", "Gegenkonto", "Belegfeld1"};
    if (withBelegfeld2)
        l << QStringLiteral("Belegfeld2");
    l << QStringLiteral("Datum") << QStringLiteral("Konto") << QStringLiteral("Text")
      << QString::fromUtf8("Währungskennung");
    return l;
}

// The keys of [Felder] carry their own "=": key "Umsatz", value "=".
bool writeSection(IniFile& ini, const QString& section, bool fullFile)
{
    bool ok = true;
    if (section.compare(QLatin1String("Userdata"), Qt::CaseInsensitive) == 0) {
        for (const auto& kv : userdataDefaults())
            ok = ini.writeString(QStringLiteral("Userdata"), kv.first, kv.second) && ok;
    } else if (section.compare(QLatin1String("Values"), Qt::CaseInsensitive) == 0) {
        for (const auto& kv : valuesDefaults())
            ok = ini.writeString(QStringLiteral("Values"), kv.first, kv.second) && ok;
    } else if (section.compare(QLatin1String("Felder"), Qt::CaseInsensitive) == 0) {
        for (const QString& k : felderDefaults(fullFile))
            ok = ini.writeString(QStringLiteral("Felder"), k, QStringLiteral("=")) && ok;
    } else {
        return false;
    }
    return ok;
}

} // namespace

bool DatevIniAnlegen(const QString& path)
{
    IniFile ini(path);
    if (ini.existed()) {
        // Written anew: the old contents go.
        for (const QString& s : ini.sections())
            ini.eraseSection(s);
    }
    bool ok = true;
    for (const char* s : {"Userdata", "Values", "Felder"})
        ok = writeSection(ini, QString::fromLatin1(s), true) && ok;
    return ok && ini.saveAs(path);
}

bool DatevIniAbschnitt(IniFile& ini, const QString& section)
{
    return writeSection(ini, section, false) && ini.save();
}

TFelder FelderLesen(const IniFile& ini)
{
    TFelder f;
    for (const QString& line : ini.sectionLines(QStringLiteral("Values"))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            f << qMakePair(line.trimmed(), QString());
        else
            f << qMakePair(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return f;
}

QString nextRunningNumber(const QString& stored)
{
    bool ok = false;
    int n = stored.trimmed().toInt(&ok);
    if (!ok || n < 0)
        n = 0;
    // Four digits: after 9999 the count starts again at 0001.
    const int next = n >= 9999 ? 1 : n + 1;
    return QString::number(next).rightJustified(4, QLatin1Char('0'));
}

// ---- reading ---------------------------------------------------------------------

void PKZeileUebernehmen(const kh::gdi::PKRecord& pk, MemTable& mdPK)
{
    mdPK.append();
    mdPK.set(S("PK"), pk.Pk.trimmed());
    mdPK.set(S("PK.SuN"), pk.SuN.trimmed());
    mdPK.set(S("PK.Nam"), pk.Nam.trimmed());
    mdPK.set(S("PK.Ort"), pk.Ort.trimmed());
    mdPK.set(S("PK.PLZ"), pk.PLZ.trimmed());
    mdPK.set(S("PK.Str"), pk.Str.trimmed());
    mdPK.set(S("PK.Uid"), pk.UId.trimmed());
    mdPK.set(S("PK.LKz"), pk.LKz.trimmed());
}

namespace {

std::optional<QDate> ddmmyySlow(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 6)
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    const int yy = t.mid(4, 2).toInt();
    const QDate d(yy < 50 ? 2000 + yy : 1900 + yy, t.mid(2, 2).toInt(), t.left(2).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The usual case, six ASCII digits, without the copies; anything else as above.
std::optional<QDate> ddmmyy(const QString& text)
{
    if (text.size() == 6) {
        const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
        int v[6];
        bool digits = true;
        for (int i = 0; i < 6 && digits; ++i) {
            digits = u[i] >= u'0' && u[i] <= u'9';
            v[i] = u[i] - u'0';
        }
        if (digits) {
            const int yy = v[4] * 10 + v[5];
            const QDate d(yy < 50 ? 2000 + yy : 1900 + yy, v[2] * 10 + v[3], v[0] * 10 + v[1]);
            if (!d.isValid())
                return std::nullopt;
            return d;
        }
    }
    return ddmmyySlow(text);
}

} // namespace

void BUZeileUebernehmen(QChar kind, const kh::gdi::BURecord& bu, DatevTables& t)
{
    if (kind == QLatin1Char('B')) {
        if (!ddmmyy(bu.Dat))
            throw DatevError(QStringLiteral("Buchungsdatum \"%1\" ungültig").arg(bu.Dat));
        const QString datum = bu.Dat.trimmed();
        const QString* row[] = {&datum};
        t.mdDAT.appendRow(row, 1);
        return;
    }
    if (t.mdDAT.rowCount() == 0)
        throw DatevError(QStringLiteral("Gegenkonto ohne Buchung"));
    const bool zahlung = isPayment(QStringView(bu.Art).trimmed());
    MemTable& m = t.mdBU;
    static const QStringList names{"KZ",     "BU",     "BU.GKto", "BU.Art",   "BU.BNr",   "BU.Dat",  "BU.Txt",
                                   "BU.Btr", "BU.BDa", "BU.NTg",  "BU.S1T",   "BU.S1%",   "BU.S2T",  "BU.S2%",
                                   "BU.ZaV", "BU.RBt", "BU.WBt",  "BU.WKz",   "BU.BiL",   "BU.GKtxt", "BU.GKStB",
                                   "BU.GKBtr"};
    static const QList<int> idx = [] {
        const MemTable proto = makeMdBU();
        QList<int> l;
        for (const QString& n : names)
            l << proto.fieldIndex(n);
        return l;
    }();
    const QString* values[] = {&bu.Art, zahlung ? &bu.GKt : &bu.Bu, zahlung ? &bu.Bu : &bu.GKt, &bu.Art, &bu.BNr,
                               &bu.Dat, &bu.Txt, &bu.Btr, &bu.BDa, &bu.NTg, &bu.S1T, &bu.S1Proz, &bu.S2T,
                               &bu.S2Proz, &bu.ZaV, &bu.RBt, &bu.WBt, &bu.WKz, &bu.BIL, &bu.GTxt, &bu.GStB,
                               &bu.GBtr};
    // In the table's field order (the list above names every field once).
    const QString* row[std::size(values)];
    for (qsizetype i = 0; i < idx.size(); ++i)
        row[idx[i]] = values[i];
    m.appendRow(row, int(std::size(row)));
}

void QuelleLesen(const QString& path, DatevTables& t)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatevError(QStringLiteral("%1 nicht vorhanden").arg(QDir::toNativeSeparators(path)),
                         DatevError::Where::SourceFile);
    // Windows-1252, line by line: the upper half of the code page once as a table.
    static const QString upperHalf = [] {
        QByteArray b(128, Qt::Uninitialized);
        for (int i = 0; i < 128; ++i)
            b[i] = char(0x80 + i);
        return kh::decode(b, Codepage::Windows1252);
    }();
    const char16_t* high = reinterpret_cast<const char16_t*>(upperHalf.constData());
    kh::gdi::PKRecord pk;
    kh::gdi::BURecord bu;
    int number = 0;
    // Room for the rows: a contra-account line has some forty bytes at least.
    {
        const qsizetype lines = qsizetype(std::min<qint64>(f.size() / 40, 1 << 24)) + 1;
        t.mdBU.reserve(t.mdBU.rowCount() + lines);
        t.mdDAT.reserve(t.mdDAT.rowCount() + lines / 2 + 1);
    }
    QString line;   // one buffer for all lines: the reader copies what it keeps
    auto take = [&](const char* data, qsizetype len) {
        ++number;
        if (len > 0 && data[len - 1] == '\r')
            --len;
        line.resize(len);
        char16_t* out = reinterpret_cast<char16_t*>(line.data());
        // Byte for byte first (a loop the compiler widens), then the upper half by the table.
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        for (qsizetype i = 0; i < len; ++i)
            out[i] = bytes[i];
        for (qsizetype i = 0; i < len; ++i)
            if (bytes[i] >= 0x80)
                out[i] = high[bytes[i] - 0x80];
        // Most lines have no blank at either end: then they are their own trimmed text.
        const bool edges = line.isEmpty() || line.front().isSpace() || line.back().isSpace();
        const QStringView trimmed = edges ? QStringView(line).trimmed() : QStringView(line);
        if (trimmed.isEmpty())
            return;
        if (trimmed == QLatin1String("[ANSI]"))
            t.ansi = true;
        // By the line's tag: a booking, a contra account or a person account;
        // the header, "[ETW]" lines and lines marked "[XX]" are passed over.
        QChar kind;
        const QChar lead = line.front();
        if (lead == QLatin1Char('[') && line.startsWith(QLatin1String("[Bu]"), Qt::CaseInsensitive))
            kind = QLatin1Char('B');
        else if (lead == QLatin1Char('<') && line.startsWith(QLatin1String("<GKt>"), Qt::CaseInsensitive))
            kind = QLatin1Char('G');
        else if (lead == QLatin1Char('[') && line.startsWith(QLatin1String("[Pk]"), Qt::CaseInsensitive))
            kind = QLatin1Char('P');
        else
            return;
        try {
            // A booking line starts afresh: the parser would keep fields of the
            // previous booking that this line does not name (its "BIL", say).
            if (kind == QLatin1Char('B'))
                bu = kh::gdi::BURecord();
            kh::gdi::GDIZeileLesen(line, pk, bu);
            if (kind == QLatin1Char('P'))
                PKZeileUebernehmen(pk, t.mdPK);
            else
                BUZeileUebernehmen(kind, bu, t);
        } catch (const DatevError& e) {
            throw DatevError(QStringLiteral("Zeile %1: %2").arg(number).arg(e.message()), DatevError::Where::SourceLine);
        } catch (const std::exception& e) {
            throw DatevError(QStringLiteral("Zeile %1: %2").arg(number).arg(QString::fromUtf8(e.what())),
                             DatevError::Where::SourceLine);
        }
    };
    // The file in pieces, not whole: a line running over a piece's end is
    // put together in pending; the text after the last line break is a line too.
    QByteArray piece(1 << 16, Qt::Uninitialized), pending;
    for (;;) {
        const qint64 n = f.read(piece.data(), piece.size());
        if (n < 0 || f.error() != QFileDevice::NoError)
            throw DatevError(QStringLiteral("%1 kann nicht gelesen werden").arg(QDir::toNativeSeparators(path)),
                             DatevError::Where::SourceFile);
        if (n == 0)
            break;
        const char* p = piece.constData();
        const char* const end = p + n;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                pending.append(p, end - p);
                break;
            }
            if (pending.isEmpty()) {
                take(p, nl - p);
            } else {
                pending.append(p, nl - p);
                take(pending.constData(), pending.size());
                pending.resize(0);
            }
            p = nl + 1;
        }
    }
    take(pending.constData(), pending.size());
}

std::optional<Zeitraum> ZeitraumBestimmen(const MemTable& mdDAT)
{
    std::optional<QDate> von, bis;
    Zeitraum z;
    const int iDatum = mdDAT.fieldIndex(u"DATUM");
    if (iDatum < 0)
        throw DatevError(QStringLiteral("Feld DATUM nicht vorhanden"));
    for (int r = 0; r < mdDAT.rowCount(); ++r) {
        const QString& v = mdDAT.valueAt(r, iDatum);
        const std::optional<QDate> d = ddmmyy(v);
        if (!d)
            throw DatevError(QStringLiteral("Buchungsdatum \"%1\" ungültig").arg(v));
        if (!von || *d < *von) {
            von = d;
            z.von = v;
        }
        if (!bis || *d > *bis) {
            bis = d;
            z.bis = v;
        }
    }
    if (!von)
        return std::nullopt;
    z.jahr = z.bis.right(2);
    return z;
}

// ---- writing ---------------------------------------------------------------------

namespace {

QString outDirOf(const DatevSettings& s)
{
    QString d = s.outPath.trimmed();
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

void check(qint16 result, int index)
{
    if (result != 0)
        throw DatevError(QStringLiteral("Fehlerindex %1: %2").arg(index).arg(result));
}

std::optional<kh::Currency> amount(const QString& text)
{
    // The interface file's own form: a sign, up to 14 digits, "." and up to four.
    {
        const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype i = 0;
        const qsizetype n = text.size();
        bool negative = false;
        if (i < n && (u[i] == u'-' || u[i] == u'+'))
            negative = u[i++] == u'-';
        std::int64_t units = 0, frac = 0;
        int intDigits = 0, fracDigits = 0;
        while (i < n && u[i] >= u'0' && u[i] <= u'9' && intDigits < 15) {
            units = units * 10 + (u[i++] - u'0');
            ++intDigits;
        }
        bool plain = intDigits > 0 && intDigits <= 14;
        if (plain && i < n) {
            plain = u[i++] == u'.';
            while (plain && i < n && u[i] >= u'0' && u[i] <= u'9' && fracDigits < 5) {
                frac = frac * 10 + (u[i++] - u'0');
                ++fracDigits;
            }
            plain = plain && i == n && fracDigits >= 1 && fracDigits <= 4;
        }
        if (plain) {
            for (int k = fracDigits; k < 4; ++k)
                frac *= 10;
            const std::int64_t raw = units * 10000 + frac;
            return kh::Currency::fromRaw(negative ? -raw : raw);
        }
    }
    const QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')))
        return std::nullopt;
    return kh::Currency::parse(t);
}

} // namespace

namespace {

// Text into out, in out's own room when it has enough (a loop over many
// records reuses one buffer instead of allocating a text for each).
void setText(QString& out, QStringView text, QChar prefix = QChar())
{
    const qsizetype extra = prefix.isNull() ? 0 : 1;
    out.resize(text.size() + extra);
    QChar* p = out.data();
    if (extra)
        *p++ = prefix;
    std::copy(text.begin(), text.end(), p);
}

void umsatzInto(QString& out, const MemTable& mdBU, int row)
{
    static const int iGKBtr = makeMdBU().fieldIndex(u"BU.GKBtr"), iGKStB = makeMdBU().fieldIndex(u"BU.GKStB"),
                     iBtr = makeMdBU().fieldIndex(u"BU.Btr"), iArt = makeMdBU().fieldIndex(u"BU.Art");
    const auto btr = amount(mdBU.valueAt(row, iGKBtr));
    const auto stb = amount(mdBU.valueAt(row, iGKStB));
    std::optional<kh::Currency> f = (btr && stb) ? std::optional<kh::Currency>(*btr + *stb)
                                                 : amount(mdBU.valueAt(row, iBtr));
    if (!f)
        throw DatevError(QStringLiteral("Betrag \"%1\" ungültig").arg(mdBU.valueAt(row, iBtr)));
    const bool zahlung = isPayment(mdBU.valueAt(row, iArt));
    // Raw is in ten-thousandths: times 100 gives cents with two more places.
    std::int64_t hundredths = f->raw() * (zahlung ? 1 : -1);
    std::int64_t frac = std::abs(hundredths % 100);
    if (frac == 0) {
        // Whole cents, the usual case: the digits straight into the text.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, hundredths / 100).ptr;
        out.resize(end - digits);
        QChar* p = out.data();
        for (const char* c = digits; c != end; ++c)
            *p++ = QLatin1Char(*c);
        return;
    }
    QString text = QString::number(hundredths / 100);
    if (hundredths < 0 && hundredths / 100 == 0)
        text = QStringLiteral("-0");
    QString fs = QString::number(frac).rightJustified(2, QLatin1Char('0'));
    while (fs.endsWith(QLatin1Char('0')))
        fs.chop(1);
    text += QLatin1Char('.') + fs;
    out = text;
}

} // namespace

QString umsatzText(const MemTable& mdBU, int row)
{
    QString text;
    umsatzInto(text, mdBU, row);
    return text;
}

void StammdatenSchreiben(DatevRecordWriter& w, const DatevTables& t, const TFelder& felder,
                         const DatevSettings& s, const Zeitraum& z, const QString& programDir,
                         const std::function<void(const QString&)>& formatBox)
{
    const QString profile = programDir + QStringLiteral("Self32.ini");
    if (formatBox)
        formatBox(QStringLiteral("KNE"));
    check(w.open(QStringLiteral("Datev-OPOS-ST-KNE"), profile, outDirOf(s), 2, 16702), 12);
    check(w.selectRecordType(QStringLiteral("Datev-OPOS-Kurzvorlauf-KNE")), 13);
    int counter = 0;
    w.setField(QStringLiteral("DFV-Kennzeichen"), s.dfv, counter);
    w.setField(QStringLiteral("Berater"), s.beraterNr, counter);
    w.setField(QStringLiteral("Mandant"), s.mandantNr, counter);
    w.setField(QStringLiteral("Abrechnungsnummer"), QStringLiteral("0189") + z.jahr, counter);
    w.writeRecord(counter);
    check(w.selectRecordType(QStringLiteral("Datev-OPOS-Versionssatz")), 13);
    w.profileOpen(profile);
    const QString versionField = w.profileRead(QStringLiteral("Satzart-Datev-OPOS-Versionssatz"));
    w.setField(versionField, QString(), counter);
    w.writeRecord(counter);
    counter = 0;
    check(w.selectRecordType(QStringLiteral("Datev-Stammsatz-KNE")), 13);
    for (int r = 0; r < t.mdPK.rowCount(); ++r) {
        for (const auto& pair : felder) {
            w.setField(QStringLiteral("Kennziffer"), pair.first, counter);
            QString wert;
            if (pair.first == QLatin1String("101"))
                wert = QStringLiteral("2");
            else if (t.mdPK.fieldIndex(pair.second) >= 0)
                wert = t.mdPK.value(r, pair.second);
            else
                throw DatevError(QStringLiteral("Feld %1 nicht vorhanden").arg(pair.second));
            w.setField(QStringLiteral("Wert"), wert, counter);
            w.writeRecord(counter);
        }
    }
    w.close();
    w.profileClose();
}

void BuchungenSchreiben(DatevRecordWriter& w, const DatevTables& t, const DatevSettings& s, const Zeitraum& z,
                        const QString& programDir)
{
    const QString profile = programDir + QStringLiteral("Self32.ini");
    check(w.open(QStringLiteral("Datev-FBOP-BW-KNE"), profile, outDirOf(s), 2, 16702), 22);
    check(w.selectRecordType(QStringLiteral("Datev-FBOP-Vollvorlauf-KNE")), 23);
    int counter = 0;
    w.setField(QStringLiteral("DFV-Kennzeichen"), s.dfv, counter);
    w.setField(QStringLiteral("Berater"), s.beraterNr, counter);
    w.setField(QStringLiteral("Mandant"), s.mandantNr, counter);
    w.setField(QStringLiteral("Abrechnungsnummer"), s.laufendeNr + z.jahr, counter);
    w.setField(QStringLiteral("Datum-von"), z.von, counter);
    w.setField(QStringLiteral("Datum-bis"), z.bis, counter);
    w.writeRecord(counter);
    check(w.selectRecordType(QStringLiteral("Datev-FBOP-Buchungssatz-KNE")), 23);
    const MemTable& m = t.mdBU;
    const int iGKto = m.fieldIndex(u"BU.GKto"), iBNr = m.fieldIndex(u"BU.BNr"), iBU = m.fieldIndex(u"BU"),
              iTxt = m.fieldIndex(u"BU.Txt"), iArt = m.fieldIndex(u"BU.Art"), iBDa = m.fieldIndex(u"BU.BDa"),
              iDat = m.fieldIndex(u"BU.Dat"), iBiL = m.fieldIndex(u"BU.BiL");
    QString umsatz;   // one buffer for all rows: the writer lets go of it after each record
    for (int r = 0; r < m.rowCount(); ++r) {
        umsatzInto(umsatz, m, r);
        w.setField(QStringLiteral("Gegenkonto"), m.valueAt(r, iGKto), counter);
        w.setField(QStringLiteral("Belegfeld1"), m.valueAt(r, iBNr), counter);
        w.setField(QStringLiteral("Konto"), m.valueAt(r, iBU), counter);
        w.setField(QStringLiteral("Text"), m.valueAt(r, iTxt), counter);
        w.setField(QStringLiteral("Waehrungskennung"), QStringLiteral("EUR"), counter);
        const bool zahlung = isPayment(m.valueAt(r, iArt));
        w.setField(QStringLiteral("Umsatz"), umsatz, counter);
        w.setField(QStringLiteral("Datum"), m.valueAt(r, zahlung ? iBDa : iDat).left(4), counter);
        const QString bil = m.valueAt(r, iBiL).trimmed();
        if (!bil.isEmpty()) {
            if (s.belegfeld2)
                w.setField(QStringLiteral("Belegfeld2"), bil, counter);
            else
                w.setField(QStringLiteral("Text"), bil + QLatin1Char('/') + m.valueAt(r, iTxt), counter);
        }
        w.writeRecord(counter);
    }
    w.close();
}

// ---- KNE record writer -----------------------------------------------------------

namespace {

enum class Rec { None, Kurzvorlauf, Versionssatz, Stammsatz, Vollvorlauf, Buchungssatz };

enum Field {
    FDfv, FBerater, FMandant, FAbrechnung, FVon, FBis, FKennziffer, FWert, FUmsatz, FKonto, FGegenkonto,
    FBelegfeld1, FBelegfeld2, FDatum, FText, FWaehrung, FieldCount
};

constexpr QLatin1StringView fieldNames[FieldCount] = {
    QLatin1StringView("DFV-Kennzeichen"), QLatin1StringView("Berater"), QLatin1StringView("Mandant"),
    QLatin1StringView("Abrechnungsnummer"), QLatin1StringView("Datum-von"), QLatin1StringView("Datum-bis"),
    QLatin1StringView("Kennziffer"), QLatin1StringView("Wert"), QLatin1StringView("Umsatz"),
    QLatin1StringView("Konto"), QLatin1StringView("Gegenkonto"), QLatin1StringView("Belegfeld1"),
    QLatin1StringView("Belegfeld2"), QLatin1StringView("Datum"), QLatin1StringView("Text"),
    QLatin1StringView("Waehrungskennung")};

// The slot of a field name (exact spelling), -1 for a name no record reads.
int fieldSlot(const QString& name)
{
    // The candidates by length and a telling character, then the whole name.
    const char16_t* u = reinterpret_cast<const char16_t*>(name.constData());
    int slot = -1;
    switch (name.size()) {
    case 4: slot = u[0] == u'W' ? FWert : FText; break;
    case 5: slot = u[0] == u'K' ? FKonto : FDatum; break;
    case 6: slot = FUmsatz; break;
    case 7: slot = u[0] == u'B' ? FBerater : FMandant; break;
    case 9: slot = u[8] == u'n' ? FVon : FBis; break;
    case 10: slot = u[0] == u'K' ? FKennziffer : u[0] == u'G' ? FGegenkonto : u[9] == u'1' ? FBelegfeld1 : FBelegfeld2; break;
    case 15: slot = FDfv; break;
    case 16: slot = FWaehrung; break;
    case 17: slot = FAbrechnung; break;
    default: return -1;
    }
    const QLatin1StringView n = fieldNames[slot];
    for (qsizetype i = 0; i < n.size(); ++i)
        if (u[i] != n[i].unicode())
            return -1;
    return slot;
}

struct Header
{
    QString dfv, berater, mandant, abrechnung, von, bis;
};

} // namespace

struct KneRecordWriter::Impl
{
    int accountLength = 4;
    QString outDir;
    std::unique_ptr<kne::TKNEStammdatenfile> master;
    std::unique_ptr<kne::TKNEBuchungsfile> bookings;
    kne::TKNEStammdatenfile* current = nullptr;   // the open pass; null for bookings
    bool bookingPass = false, open = false;
    Rec rec = Rec::None;
    // The fields of the record being built, one slot per name the records use
    // (a name set twice keeps its last value; other names are not read).
    QString values[FieldCount];
    unsigned setMask = 0;
    QList<QPair<int, QByteArray>> pendingMaster;
    bool masterHeader = false, bookingHeader = false;
    Header masterHead, bookingHead;
    QString kennziffer;
    QString version;
    QString amount;   // the booking's amount text, its room kept for the next

    const QString& field(Field f) const { return values[f]; }
    // The field's text without blanks at either end, moved out of its place.
    QString takeTrimmed(Field f)
    {
        QString& v = values[f];
        if (v.isEmpty() || (!v.front().isSpace() && !v.back().isSpace()))
            return std::move(v);
        return v.trimmed();
    }
    void clearFields()
    {
        for (int i = 0; i < FieldCount; ++i)
            if (setMask & (1u << i))
                values[i] = QString();
        setMask = 0;
    }
    void flushMaster()
    {
        if (!pendingMaster.isEmpty())
            master->writeFields(pendingMaster);
        pendingMaster.clear();
    }
};

KneRecordWriter::KneRecordWriter(int accountLength) : d(std::make_unique<Impl>())
{
    d->accountLength = accountLength;
}

KneRecordWriter::~KneRecordWriter() = default;

void KneRecordWriter::profileOpen(const QString&) {}
QString KneRecordWriter::profileRead(const QString& name)
{
    if (name == QLatin1String("Satzart-Datev-OPOS-Versionssatz"))
        return QStringLiteral("Versionsnummer");
    return {};
}
void KneRecordWriter::profileClose() {}

qint16 KneRecordWriter::open(const QString& format, const QString&, const QString& outDir, int, int)
{
    if (d->open)
        return 1;
    const bool masterPass = format == QLatin1String("Datev-OPOS-ST-KNE");
    if (!masterPass && format != QLatin1String("Datev-FBOP-BW-KNE"))
        return 2;
    if ((masterPass && d->master) || (!masterPass && d->bookings))
        return 1;
    if (!d->outDir.isEmpty() && d->outDir != outDir)
        return 4;
    try {
        if (masterPass) {
            d->master = std::make_unique<kne::TKNEStammdatenfile>(outDir + QStringLiteral("ED00001"));
            if (m_ansi)
                d->master->SetAnsi();
        } else {
            d->bookings = std::make_unique<kne::TKNEBuchungsfile>(outDir + QStringLiteral("ED00002"));
            if (m_ansi)
                d->bookings->SetAnsi();
        }
    } catch (const kne::KneError&) {
        return 3;
    }
    d->outDir = outDir;
    d->open = true;
    d->bookingPass = !masterPass;
    d->rec = Rec::None;
    return 0;
}

qint16 KneRecordWriter::selectRecordType(const QString& name)
{
    if (!d->open)
        return 1;
    static const QList<std::tuple<const char*, Rec, bool>> types{
        {"Datev-OPOS-Kurzvorlauf-KNE", Rec::Kurzvorlauf, false},
        {"Datev-OPOS-Versionssatz", Rec::Versionssatz, false},
        {"Datev-Stammsatz-KNE", Rec::Stammsatz, false},
        {"Datev-FBOP-Vollvorlauf-KNE", Rec::Vollvorlauf, true},
        {"Datev-FBOP-Buchungssatz-KNE", Rec::Buchungssatz, true},
    };
    for (const auto& [n, rec, booking] : types) {
        if (name == QLatin1String(n)) {
            if (booking != d->bookingPass)
                return 2;
            d->rec = rec;
            d->clearFields();
            return 0;
        }
    }
    return 2;
}

void KneRecordWriter::setField(const QString& name, const QString& value, int&)
{
    if (d->rec == Rec::None)
        throw DatevError(QStringLiteral("Feld %1 ohne Satzart").arg(name));
    const int slot = fieldSlot(name);
    if (slot >= 0) {
        d->values[slot] = value;
        d->setMask |= 1u << slot;
    }
}

namespace {

// The text itself when it has no blank at either end (the usual case), else trimmed.
QString trimmedText(const QString& s)
{
    if (s.isEmpty() || (!s.front().isSpace() && !s.back().isSpace()))
        return s;
    return s.trimmed();
}

QString datevAmount(const QString& umsatz);

// The same into out's room for the usual form.
void datevAmountInto(QString& out, const QString& umsatz)
{
    const char16_t* u = reinterpret_cast<const char16_t*>(umsatz.constData());
    const qsizetype n = umsatz.size();
    const qsizetype d = n > 0 && (u[0] == u'-' || u[0] == u'+') ? 1 : 0;
    bool plain = n > d && u[d] >= u'1' && u[d] <= u'9';
    for (qsizetype i = d + 1; plain && i < n; ++i)
        plain = u[i] >= u'0' && u[i] <= u'9';
    if (!plain)
        out = datevAmount(umsatz);
    else if (d == 1)
        setText(out, umsatz);
    else
        setText(out, umsatz, QLatin1Char('+'));
}

// "11900" → "+11900"; fractions of a cent cannot be written.
QString datevAmount(const QString& umsatz)
{
    // The usual form: a sign or none, digits without leading zeros.
    {
        const char16_t* u = reinterpret_cast<const char16_t*>(umsatz.constData());
        const qsizetype n = umsatz.size();
        const qsizetype d = n > 0 && (u[0] == u'-' || u[0] == u'+') ? 1 : 0;
        bool plain = n > d && u[d] >= u'1' && u[d] <= u'9';
        for (qsizetype i = d + 1; plain && i < n; ++i)
            plain = u[i] >= u'0' && u[i] <= u'9';
        if (plain)
            return d == 1 ? umsatz : QLatin1Char('+') + umsatz;
    }
    QString t = umsatz.trimmed();
    bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool ok = !t.isEmpty();
    for (QChar c : t)
        ok = ok && c.isDigit();
    if (!ok)
        throw DatevError(QStringLiteral("Umsatz \"%1\" ist kein Betrag in ganzen Cent").arg(umsatz));
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')))
        t.remove(0, 1);
    if (t == QLatin1String("0"))
        negative = false;
    return (negative ? QLatin1Char('-') : QLatin1Char('+')) + t;
}

bool convertedMasterField(int number) { return number == 103 || number == 107 || number == 108 || number == 130 || number == 203; }
bool requiredMasterField(int number) { return number == 101 || number == 102 || number == 103 || number == 107 || number == 108; }

} // namespace

void KneRecordWriter::writeRecord(int&)
{
    Impl& x = *d;
    if (x.version.isEmpty())
        x.version = kne::versionText(x.accountLength);
    const QString& version = x.version;
    switch (x.rec) {
    case Rec::None:
        throw DatevError(QStringLiteral("Satz ohne Satzart"));
    case Rec::Kurzvorlauf: {
        if (x.masterHeader)
            throw DatevError(QStringLiteral("Vorlauf doppelt"));
        x.masterHead = {x.field(FDfv), trimmedText(x.field(FBerater)), trimmedText(x.field(FMandant)),
                        x.field(FAbrechnung), {}, {}};
        // Header and version record go out together.
        x.master->WriteHeader(x.masterHead.dfv, x.masterHead.berater, x.masterHead.mandant,
                              x.masterHead.abrechnung.right(2), version);
        x.masterHeader = true;
        break;
    }
    case Rec::Versionssatz:
        if (!x.masterHeader)
            throw DatevError(QStringLiteral("Versionssatz ohne Vorlauf"));
        break;
    case Rec::Stammsatz: {
        if (!x.masterHeader)
            throw DatevError(QStringLiteral("Stammsatz ohne Vorlauf"));
        const QString kz = trimmedText(x.field(FKennziffer));
        bool ok = false;
        const int number = kz.toInt(&ok);
        if (!ok || number <= 0)
            throw DatevError(QStringLiteral("Kennziffer \"%1\" ungültig").arg(kz));
        if (number == 101)
            x.flushMaster();
        const QString wert = x.field(FWert);
        if (!requiredMasterField(number) && wert.trimmed().isEmpty())
            break;
        const QByteArray bytes = convertedMasterField(number)
                                     ? kne::convertText(number == 103 || number == 203 ? wert.trimmed() : wert,
                                                        x.master->ansi(), true)
                                     : kh::encode(wert, x.master->ansi() ? Codepage::Windows1252 : Codepage::Cp850);
        x.pendingMaster << qMakePair(number, bytes);
        break;
    }
    case Rec::Vollvorlauf: {
        if (x.bookingHeader)
            throw DatevError(QStringLiteral("Vorlauf doppelt"));
        x.bookingHead = {x.field(FDfv), trimmedText(x.field(FBerater)), trimmedText(x.field(FMandant)),
                         x.field(FAbrechnung), x.field(FVon), x.field(FBis)};
        x.bookings->WriteHeader(x.bookingHead.dfv, x.bookingHead.berater, x.bookingHead.mandant,
                                x.bookingHead.abrechnung, x.bookingHead.von, x.bookingHead.bis, version);
        x.bookingHeader = true;
        break;
    }
    case Rec::Buchungssatz: {
        if (!x.bookingHeader)
            throw DatevError(QStringLiteral("Buchungssatz ohne Vorlauf"));
        kne::KneBooking b;
        datevAmountInto(x.amount, x.field(FUmsatz));
        b.amount = x.amount;
        // The record's fields are used up here: taken over, not copied.
        b.bookingAccount = x.takeTrimmed(FKonto);
        b.account = x.takeTrimmed(FGegenkonto);
        b.documentNumber = x.takeTrimmed(FBelegfeld1);
        // The supplier's document number, kept as it is (leading zeros too).
        b.documentField2 = x.takeTrimmed(FBelegfeld2);
        b.date = x.takeTrimmed(FDatum);
        b.text = std::move(x.values[FText]);
        b.currency = x.takeTrimmed(FWaehrung);
        x.bookings->WriteRecord(b);
        break;
    }
    }
    // Fields belong to one record; "Kennziffer"/"Wert" are set anew for each.
    x.clearFields();
}

void KneRecordWriter::close()
{
    if (!d->open)
        return;
    if (!d->bookingPass)
        d->flushMaster();
    d->open = false;
    d->rec = Rec::None;
}

void KneRecordWriter::finishRun()
{
    Impl& x = *d;
    if (x.open)
        close();
    if (!x.bookings || !x.bookingHeader)
        throw DatevError(QStringLiteral("Keine Buchungsdaten geschrieben"));
    const QString version = kne::versionText(x.accountLength);
    if (!x.master) {
        // No person account: the master-data file without records.
        x.master = std::make_unique<kne::TKNEStammdatenfile>(x.outDir + QStringLiteral("ED00001"));
        if (m_ansi)
            x.master->SetAnsi();
        x.masterHead = x.bookingHead;
        x.masterHead.abrechnung = QStringLiteral("0189") + x.bookingHead.abrechnung.right(2);
        x.master->WriteHeader(x.masterHead.dfv, x.masterHead.berater, x.masterHead.mandant,
                              x.masterHead.abrechnung.right(2), version);
        x.masterHeader = true;
    } else if (!x.masterHeader) {
        throw DatevError(QStringLiteral("Stammdaten ohne Vorlauf"));
    }
    x.master->Finish();
    x.bookings->Finish();
    kne::TKNEControlfile ev(x.outDir + QStringLiteral("EV01"), x.bookingHead.berater, x.bookingHead.berater, 2, 2);
    ev.WriteHeader();
    ev.WriteEntry(1, x.master->ApplicationNumber(), x.master->BlockCount(), x.master->PeriodFrom(),
                  x.master->PeriodTo(), x.masterHead.dfv, x.masterHead.mandant,
                  QStringLiteral("189") + x.masterHead.abrechnung.right(2), version);
    ev.WriteEntry(2, x.bookings->ApplicationNumber(), x.bookings->BlockCount(), x.bookings->PeriodFrom(),
                  x.bookings->PeriodTo(), x.bookingHead.dfv, x.bookingHead.mandant, x.bookingHead.abrechnung,
                  version);
    // All three take their final names, or none stays.
    QStringList committed;
    try {
        if (beforeCommit)
            beforeCommit(QStringLiteral("ED00001"));
        x.master->commit();
        committed << x.outDir + QStringLiteral("ED00001");
        if (beforeCommit)
            beforeCommit(QStringLiteral("ED00002"));
        x.bookings->commit();
        committed << x.outDir + QStringLiteral("ED00002");
        if (beforeCommit)
            beforeCommit(QStringLiteral("EV01"));
        ev.commit();
    } catch (...) {
        for (const QString& f : committed)
            QFile::remove(f);
        throw;
    }
}

// ---- the run ---------------------------------------------------------------------

DatevRunResult DatevRun::execute()
{
    auto prot = [&](const QString& l) {
        if (hooks.protocol)
            hooks.protocol(l);
    };
    auto msg = [&](const QString& l) {
        if (hooks.message)
            hooks.message(l);
    };
    bool tookLock = false;
    if (lock) {
        const bool before = lock->held();
        if (!lock->acquire()) {
            msg(lockMessage);
            return DatevRunResult::Refused;
        }
        tookLock = !before;
    }
    struct Release
    {
        kh::RunLock* l;
        bool on;
        ~Release()
        {
            if (on)
                l->release();
        }
    } release{lock, tookLock};

    QString fehler, tag;
    try {
        tables.clear();
        prot(QStringLiteral("Start Konvertierung"));
        QuelleLesen(sourcePath, tables);
        prot(QStringLiteral("Daten aus Datei eingelesen"));
        const std::optional<Zeitraum> z = ZeitraumBestimmen(tables.mdDAT);
        if (!z) {
            msg(S(NoDateText));
            return DatevRunResult::NoBookings;
        }
        const QString out = outDirOf(settings);
        if (!QFileInfo(out).isDir())
            throw DatevError(QStringLiteral("Ausgabepfad %1 nicht vorhanden").arg(QDir::toNativeSeparators(out)));
        if (!kne::CheckDestPath(out, [&](const QString& q) { return hooks.ask && hooks.ask(q); }))
            return DatevRunResult::Declined;
        IniFile ini(iniPath);
        const TFelder felder = FelderLesen(ini);
        std::unique_ptr<DatevRecordWriter> w;
        if (makeWriter)
            w = makeWriter();
        if (!w) {
            bool ok = false;
            const int len = settings.skl.trimmed().toInt(&ok);
            w = std::make_unique<KneRecordWriter>(ok && len > 0 ? len : 4);
        }
        if (auto* kne = dynamic_cast<KneRecordWriter*>(w.get()))
            kne->setAnsi(tables.ansi);
        if (tables.mdPK.rowCount() > 0) {
            StammdatenSchreiben(*w, tables, felder, settings, *z, programDir,
                                wizard ? std::function<void(const QString&)>(msg) : std::function<void(const QString&)>());
            prot(QStringLiteral("Personenkonten geschrieben"));
        }
        BuchungenSchreiben(*w, tables, settings, *z, programDir);
        if (auto* kne = dynamic_cast<KneRecordWriter*>(w.get()))
            kne->finishRun();
        prot(QStringLiteral("Buchungsdaten geschrieben"));
        // The batch is used up: its number is stored at once.
        if (!ini.writeString(QStringLiteral("Userdata"), QStringLiteral("edANum_Text"), settings.laufendeNr)
            || !ini.saveAs(iniPath)) {
            msg(QStringLiteral("Fehler beim Erzeugen der KHDatev.ini"));
            return DatevRunResult::Failed;
        }
        prot(QStringLiteral("Konvertierung abgeschlossen."));
        msg(QStringLiteral("Konvertierung erfolgreich!"));
        return DatevRunResult::Success;
    } catch (const DatevError& e) {
        fehler = e.message();
        if (e.where() == DatevError::Where::SourceFile)
            tag = QStringLiteral("FIBU-(208) ");
        else if (e.where() == DatevError::Where::SourceLine)
            tag = QStringLiteral("FIBU-(210) ");
    } catch (const kne::KneError& e) {
        fehler = e.message();
    } catch (const std::exception& e) {
        fehler = QString::fromUtf8(e.what());
    }
    prot(fehler);
    prot(S(FailedText));
    if (wizard)
        throw kh::TaggedError(S(FailedText) + QLatin1Char('\n') + QStringLiteral("FIBU-(200) ") + tag + fehler);
    msg(fehler);
    msg(S(FailedText));
    return DatevRunResult::Failed;
}

} // namespace kh::datev
