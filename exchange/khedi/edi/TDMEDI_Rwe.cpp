// RWE: semicolon records for the TRUedx Connect service.
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/Codepage.h"
#include "core/base/GlobalRounding.h"
#include "core/base/RecordLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kh::khedi {

namespace {

// The separator of the records.
constexpr char kSeparator = ';';

// The delimited table of a record of n fields, named "1".."n"; made once.
const RecordLayout& rweLayout(int n)
{
    static const std::vector<RecordLayout> tables = [] {
        std::vector<RecordLayout> t;
        QList<LayoutField> fields;
        for (int i = 0; i <= 44; ++i) {
            t.push_back(RecordLayout::delimited(QLatin1Char(kSeparator), fields));
            LayoutField f;
            f.name = QString::number(i + 1);
            fields.append(f);
        }
        return t;
    }();
    return tables.at(size_t(n));
}

// A record of n fields (the fields of its table, rweLayout(n)) written
// straight into the export buffer after its prefix: the fields are set in
// their order, each value trimmed and cut; a value holding the separator is
// an error (the record is then given up).
// The record keeps its own write position in room it took from the buffer,
// and its steps are inlined into the writer. The record's address is never
// taken (what is not inlined gets its values and hands back new ones), so
// the compiler keeps its state in registers and, the fields being constants,
// counts the separators between them while compiling; the buffer learns the
// record's end at the line end.
#define KH_RWE_STEP [[gnu::always_inline]] inline
class RweRecord
{
public:
    KH_RWE_STEP RweRecord(EdiBuffer& out, int count, const TDMEDI& dm, QLatin1StringView satzart, const EdiBeleg& b)
        : m_out(out), m_count(count), m_start(out.byteCount())
    {
        m_at = out.reserve(kRoom);
        m_limit = m_at + kRoom;
        m_at = dm.RWEPrefix(m_at, satzart, b);
    }
    KH_RWE_STEP void set(int field, QStringView value, int maxLength = -1)
    {
        const QStringView v = cut(trimmedText(value), maxLength);
        char* out = separators(field, v.size());
        bool separator = false;
        m_at = toAnsiAtFinding(v, out, kSeparator, separator);
        if (separator)
            refuse(m_out, m_start, m_count, field);
    }
    // A text of ASCII without the separator (a constant, a number's text).
    KH_RWE_STEP void set(int field, QLatin1StringView value, int maxLength = -1)
    {
        const QLatin1StringView v = cut(trimmedText(value), maxLength);
        char* out = separators(field, v.size());
        copyBytes(out, v.data(), v.size());
        m_at = out + v.size();
    }
    // Where a field's bytes lie in the buffer, for later records of the
    // same values to copy them.
    struct Place
    {
        qsizetype offset = 0, size = 0;
    };
    // number(), and where its bytes lie.
    template<typename T> KH_RWE_STEP Place numberKept(int field, const NumberFormat& f, T value, int maxLength)
    {
        if (maxLength > kBareNumberRoom)
            tooLong();
        char* out = separators(field, kBareNumberRoom);
        char* end = bareNumberInlineAt(f, value, ',', out);
        if (!end)
            end = slowNumberAt(f, value, maxLength, out);
        m_at = std::min(end, out + maxLength);
        return {out - m_out.at(0), m_at - out};
    }
    // A number by the format, unpadded (ZahlText), cut to maxLength (at most
    // kBareNumberRoom).
    template<typename T> KH_RWE_STEP void number(int field, const NumberFormat& f, T value, int maxLength)
    {
        (void)numberKept(field, f, value, maxLength);
    }
    // The bytes of a field of an earlier record (long written, so read
    // back at no cost).
    KH_RWE_STEP void copyOf(int field, Place place)
    {
        char* out = separators(field, place.size);
        copyBytes(out, m_out.at(place.offset), place.size);
        m_at = out + place.size;
    }
    // A whole number, cut to maxLength.
    KH_RWE_STEP void integer(int field, qint64 value, int maxLength)
    {
        char* out = separators(field, 20);
        m_at = std::min(integerAt(value, out), out + maxLength);
    }
    // A date in the run's date format (TDMEDI::DatumText), cut to maxLength
    // (at most ten).
    KH_RWE_STEP void date(int field, const QDate& d, const TDMEDI& dm, int maxLength)
    {
        if (maxLength > 10)
            tooLong();
        char* out = separators(field, 10);
        char* end = dm.params.dateFormat.isEmpty() ? nullptr : dateAt(d, dm.params.dateFormat, out);
        if (end) {
            m_at = std::min(end, out + maxLength);
            return;
        }
        m_at = slowDateAt(d, dm, maxLength, out);
        if (!m_at)
            refuse(m_out, m_start, m_count, field);
    }
    // The separators of the fields left empty and the line end.
    KH_RWE_STEP void end()
    {
        const int n = m_field == 0 ? std::max(0, m_count - 1) : m_count - m_field;
        // Mostly a few: sixteen stored at once, then the line end.
        char* out = room(std::max(n, 16) + 2);
        if (n <= 16)
            std::memset(out, kSeparator, 16);
        else
            std::memset(out, kSeparator, size_t(n));
        std::memcpy(out + n, "\r\n", 2);
        m_out.endEntryAt(out + n + 2);
    }

private:
    static constexpr qsizetype kRoom = 512;

    template<typename View> static View cut(View v, int maxLength)
    {
        if (maxLength >= 0)
            v.truncate(std::min<qsizetype>(v.size(), maxLength));
        return v;
    }
    // Room for n bytes at the write position.
    KH_RWE_STEP char* room(qsizetype n)
    {
        if (m_limit - m_at < n) [[unlikely]] {
            m_limit = more(m_out, m_at, n);
            m_at = m_limit - n - kRoom;
        }
        return m_at;
    }
    // New room for n bytes and more after the bytes up to at; its end.
    [[gnu::noinline]] static char* more(EdiBuffer& out, char* at, qsizetype n)
    {
        out.written(at);
        return out.reserve(n + kRoom) + n + kRoom;
    }
    // The number's text of the full routine at out, cut to maxLength; the end.
    template<typename T> [[gnu::noinline]] static char* slowNumberAt(const NumberFormat& f, T value, int maxLength, char* out)
    {
        const NumberText text = fixedNumber(f, value, true);
        const QLatin1StringView v = cut(trimmedText(text.view()), maxLength);
        copyBytes(out, v.data(), v.size());
        return out + v.size();
    }
    // TDMEDI::DatumText at out, trimmed and cut to maxLength; the end, or
    // nullptr when it holds the separator.
    [[gnu::noinline]] static char* slowDateAt(const QDate& d, const TDMEDI& dm, int maxLength, char* out)
    {
        const QString text = dm.DatumText(d);
        bool separator = false;
        char* end = toAnsiAtFinding(cut(trimmedText(text), maxLength), out, kSeparator, separator);
        return separator ? nullptr : end;
    }
    [[noreturn, gnu::noinline]] static void refuse(EdiBuffer& out, qsizetype start, int count, int field)
    {
        out.truncate(start);
        throw LayoutError("Trennzeichen im Wert des Feldes " + rweLayout(count).fields()[field - 1].name.toStdString());
    }
    // The separators up to the field written, with room for n bytes of its
    // value after them; where the value goes.
    KH_RWE_STEP char* separators(int field, qsizetype n)
    {
        if (field <= m_field || field > m_count)
            outOfOrder();
        const int count = m_field == 0 ? field - 1 : field - m_field;
        // Mostly a few separators: eight stored at once (room made for them).
        char* out = room(count + n + 8);
        if (count <= 8)
            std::memcpy(out, kEightSeparators, 8);
        else
            std::memset(out, kSeparator, size_t(count));
        m_field = field;
        return out + count;
    }
    [[noreturn, gnu::noinline]] static void outOfOrder() { throw std::logic_error("RWE-Feld außer der Reihe"); }
    [[noreturn, gnu::noinline]] static void tooLong() { throw std::logic_error("RWE-Feld zu lang für seinen Platz"); }

    static constexpr char kEightSeparators[8] = {kSeparator, kSeparator, kSeparator, kSeparator,
                                                 kSeparator, kSeparator, kSeparator, kSeparator};

    EdiBuffer& m_out;
    int m_count;   // the number of fields
    qsizetype m_start;
    int m_field = 0;   // the last field set
    char* m_at = nullptr;      // the write position
    char* m_limit = nullptr;   // the end of the room taken
};
#undef KH_RWE_STEP

// The formats of the records, read while compiling.
constexpr NumberFormat kL10_2 = fixedFormat("%-10.2f");
constexpr NumberFormat kL11_2 = fixedFormat("%-11.2f");
constexpr NumberFormat kL4_2 = fixedFormat("%-4.2f");
constexpr NumberFormat kL8_4 = fixedFormat("%-8.4f");
constexpr NumberFormat kL9_5 = fixedFormat("%-9.5f");
// Rate classes of the discount totals, in their order.
constexpr double kRabattKlassen[4] = {0, 7, 19, 10.7};

// The rate class of a rate, -1 for none: the rates are compared at four
// decimals, as their texts "%.4f" of the rounded value would be.
int rateClass(double r)
{
    static const std::array<double, 4> classKeys = {rateKey(kRabattKlassen[0]), rateKey(kRabattKlassen[1]),
                                                    rateKey(kRabattKlassen[2]), rateKey(kRabattKlassen[3])};
    const double key = rateKey(r);
    // A negative zero's text carries its sign: it matches no class.
    if (key == 0 && std::signbit(key))
        return QString::number(key, 'f', 4) == QLatin1StringView("0.0000") ? 0 : -1;
    for (int i = 0; i < 4; ++i)
        if (key == classKeys[size_t(i)])
            return i;
    return -1;
}

} // namespace

// "<record type>;<document type>;<issuer's ILN>;<list receiver's ILN>;<number>;":
// all but the record type the same for every record of a document, made
// once per document (at its header record) and copied whole (RWEPrefix).
void TDMEDI::makeRWEPrefix(const EdiBeleg& b) const
{
    // At most 5 + 13 + 1 + 13 + 1 + 10 + 1 bytes.
    char* at = m_rwePrefix.data();
    std::memcpy(at, b.gutschrift() ? ";381;" : ";380;", 5);
    at = toAnsiAt(QStringView(params.ilnRES).trimmed().left(13), at + 5);
    *at++ = ';';
    at = toAnsiAt(QStringView(params.ilnREE).trimmed().left(13), at);
    *at++ = ';';
    char number[20];
    const qsizetype digits = std::min<qsizetype>(integerAt(b.nummer, number) - number, 10);
    std::memcpy(at, number, size_t(digits));
    at += digits;
    *at++ = ';';
    m_rwePrefixSize = at - m_rwePrefix.data();
    m_rwePrefixNummer = b.nummer;
    m_rwePrefixGutschrift = b.gutschrift();
}

void TDMEDI::rweSatzartTooLong()
{
    throw std::logic_error("RWE-Satzart zu lang");
}

void TDMEDI::RWEKopf(const EdiBeleg& b)
{
    m_rweRabatt = {};
    m_rwePrefixSize = 0;
    RweRecord k(SH_EDI, 40, *this, QLatin1StringView("100"), b);
    k.set(2, b.iln, 13);
    k.set(5, b.lIln, 13);
    k.date(8, b.datum, *this, 10);
    k.set(9, b.auftrag, 20);
    k.set(11, b.urbeleg, 20);
    k.date(13, b.liefdat, *this, 10);
    k.set(15, QLatin1StringView("EUR"));
    k.set(19, m_firma.steuerNummer, 35);
    k.set(20, m_firma.ustId, 14);
    k.integer(22, b.adressnr, 8);
    k.set(30, QLatin1StringView("4388410000008"));
    k.set(31, QLatin1StringView("RWE"));
    k.end();

    RweRecord d(SH_EDI, 13, *this, QLatin1StringView("120"), b);
    d.set(1, QLatin1StringView("DP"));
    d.set(2, b.lIln, 13);
    d.set(3, b.lName1, 35);
    d.set(6, b.lStrasse, 35);
    d.set(7, b.lPlz, 9);
    d.set(8, b.lOrt, 35);
    d.end();
}

void TDMEDI::RWEPosition(const EdiPosition& p, const EdiBeleg& b)
{
    QLatin1StringView einheit;
    if (p.preisart == 0 || p.preisart == 2 || p.preisart == 3)
        einheit = QLatin1StringView("STK");
    else if (p.preisart == 1)
        einheit = QLatin1StringView("KG");
    RweRecord r(SH_EDI, 44, *this, QLatin1StringView("200"), b);
    r.integer(1, p.posnr, 4);
    r.set(2, p.aaFound && !p.aaEan.isEmpty() ? p.aaEan : p.eancode, 14);
    r.set(3, p.bezeichnung, 30);
    r.set(4, p.hauptartikel, 35);
    r.number(7, kL9_5, p.menge, 13);
    r.set(8, einheit);
    r.number(9, kL8_4, p.einzelpreis, 10);
    r.number(10, kL11_2, p.warenwert, 10);
    r.set(17, QLatin1StringView("1"));
    r.number(18, kL4_2, p.stsatz, 7);
    r.set(34, einheit);
    r.set(35, QLatin1StringView("J"));
    r.end();

    if (p.rabatt > 0) {
        const double abzug = p.warenwert.toDouble() * p.rabatt / 100.0;
        RweRecord z(SH_EDI, 7, *this, QLatin1StringView("220"), b);
        z.integer(1, p.posnr, 4);
        z.set(2, QLatin1StringView("1"));
        z.number(4, kL8_4, p.rabatt, 13);
        z.number(5, kL8_4, -abzug, 13);
        z.end();
        if (const int klasse = rateClass(p.stsatz); klasse >= 0)
            m_rweRabatt[size_t(klasse)] += abzug;
    }
}

void TDMEDI::RWEBelegende(const EdiBeleg& b)
{
    // The document's four nets and its gross, the same in each of its "300"
    // records: written in the first, copied from there into the others.
    std::array<RweRecord::Place, 4> netze;
    RweRecord::Place brutto;
    bool first = true;
    for (size_t i = 0; i < 4; ++i) {
        if (b.nettoSlot[i].isZero())
            continue;
        RweRecord r(SH_EDI, 17, *this, QLatin1StringView("300"), b);
        if (first) {
            netze[0] = r.numberKept(1, kL11_2, b.nettoSlot[0], 13);
            netze[1] = r.numberKept(2, kL11_2, b.nettoSlot[1], 13);
            netze[2] = r.numberKept(3, kL11_2, b.nettoSlot[2], 13);
            netze[3] = r.numberKept(4, kL11_2, b.nettoSlot[3], 13);
        } else {
            r.copyOf(1, netze[0]);
            r.copyOf(2, netze[1]);
            r.copyOf(3, netze[2]);
            r.copyOf(4, netze[3]);
        }
        if (first)
            r.number(11, kL11_2, b.nettoSlot[i], 13);
        else
            r.copyOf(11, netze[i]);
        r.number(12, kL11_2, b.stsatz[i], 7);
        r.number(13, kL11_2, Bereinigt2NK(b.steuer[i]), 13);
        if (first)
            brutto = r.numberKept(14, kL11_2, b.brutto, 13);
        else
            r.copyOf(14, brutto);
        first = false;
        r.end();
    }
    for (size_t i = 0; i < 4; ++i) {
        if (m_rweRabatt[i] == 0)
            continue;
        RweRecord r(SH_EDI, 8, *this, QLatin1StringView("310"), b);
        r.number(1, kL4_2, kRabattKlassen[i], 7);
        r.set(2, QLatin1StringView("1"));
        r.number(5, kL4_2, -m_rweRabatt[i], 13);
        r.end();
    }
}

void TDMEDI::RWEBelegsumme(const EdiBeleg& b)
{
    Currency steuer;
    for (const Currency& s : b.steuer)
        steuer += Bereinigt2NK(s);
    RweRecord r(SH_EDI, 15, *this, QLatin1StringView("400"), b);
    r.number(1, kL11_2, b.warenwert, 13);
    r.number(8, kL10_2, b.netto, 13);
    r.number(9, kL10_2, steuer, 13);
    r.number(10, kL10_2, b.brutto, 13);
    r.set(11, QLatin1StringView("EGM"));
    r.end();
}

} // namespace kh::khedi
