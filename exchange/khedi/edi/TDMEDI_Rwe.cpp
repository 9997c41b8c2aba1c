// RWE: semicolon records for the TRUedx Connect service.
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/Codepage.h"
#include "core/base/GlobalRounding.h"
#include "core/base/RecordLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kh::khedi {

namespace {

// The delimited table of a record of n fields, named "1".."n"; made once.
const RecordLayout& rweLayout(int n)
{
    static const std::vector<RecordLayout> tables = [] {
        std::vector<RecordLayout> t;
        QList<LayoutField> fields;
        for (int i = 0; i <= 44; ++i) {
            t.push_back(RecordLayout::delimited(QLatin1Char(';'), fields));
            LayoutField f;
            f.name = QString::number(i + 1);
            fields.append(f);
        }
        return t;
    }();
    return tables.at(size_t(n));
}

// A record of n fields written straight into the export buffer after its
// prefix: the fields are set in their order, each value trimmed and cut; a
// value holding the separator is an error (the record is then given up).
class RweRecord
{
public:
    RweRecord(EdiBuffer& out, int count, const TDMEDI& dm, QLatin1StringView satzart, const EdiBeleg& b)
        : m_out(out), m_layout(rweLayout(count)), m_start(out.byteCount())
    {
        dm.RWEPrefix(out, satzart, b);
    }
    void set(int field, QStringView value, int maxLength = -1)
    {
        QStringView v = trimmedText(value);
        if (maxLength >= 0)
            v.truncate(std::min<qsizetype>(v.size(), maxLength));
        if (field <= m_field || field > m_layout.fields().size())
            throw std::logic_error("RWE-Feld außer der Reihe");
        // The separators up to the field, then its value (the separator is
        // ASCII: its byte stands for it alone).
        const char sep = m_layout.separator().toLatin1();
        m_out.fill(sep, m_field == 0 ? field - 1 : field - m_field);
        const qsizetype at = m_out.byteCount();
        m_out.append(v);
        if (const char* written = m_out.at(at); std::find(written, written + v.size(), sep) != written + v.size()) {
            m_out.truncate(m_start);
            throw LayoutError("Trennzeichen im Wert des Feldes " + m_layout.fields()[field - 1].name.toStdString());
        }
        m_field = field;
    }
    // A number's text (ASCII, no separator in it).
    void set(int field, QLatin1StringView value, int maxLength = -1)
    {
        QLatin1StringView v = trimmedText(value);
        if (maxLength >= 0)
            v.truncate(std::min<qsizetype>(v.size(), maxLength));
        if (field <= m_field || field > m_layout.fields().size())
            throw std::logic_error("RWE-Feld außer der Reihe");
        m_out.fill(m_layout.separator().toLatin1(), m_field == 0 ? field - 1 : field - m_field);
        m_out.append(v);
        m_field = field;
    }
    // The separators of the fields left empty and the line end.
    void end()
    {
        const qsizetype n = m_layout.fields().size();
        m_out.fill(m_layout.separator().toLatin1(), m_field == 0 ? std::max<qsizetype>(0, n - 1) : n - m_field);
        m_out.endEntry();
    }

private:
    EdiBuffer& m_out;
    const RecordLayout& m_layout;
    qsizetype m_start;
    int m_field = 0;   // the last field set
};

// The formats of the records, each read once.
const NumberFormat kL10_2 = numberFormat(QStringLiteral("%-10.2f"));
const NumberFormat kL11_2 = numberFormat(QStringLiteral("%-11.2f"));
const NumberFormat kL4_2 = numberFormat(QStringLiteral("%-4.2f"));
const NumberFormat kL8_4 = numberFormat(QStringLiteral("%-8.4f"));
const NumberFormat kL9_5 = numberFormat(QStringLiteral("%-9.5f"));
// ZahlText of the format: unpadded, decimal comma.
template<typename T> NumberText zahl(const NumberFormat& f, T v) { return fixedNumber(f, v, true); }

// Rate classes of the discount totals, in their order.
constexpr double kRabattKlassen[4] = {0, 7, 19, 10.7};

QString rateKey(double r) { return QString::number(std::round(r * 10000.0) / 10000.0, 'f', 4); }

} // namespace

// "<record type>;<document type>;<issuer's ILN>;<list receiver's ILN>;<number>;":
// all but the record type the same for every record of a document, made
// once per document (at its header record).
void TDMEDI::RWEPrefix(EdiBuffer& out, QLatin1StringView satzart, const EdiBeleg& b) const
{
    if (m_rwePrefixNummer != b.nummer || m_rwePrefixGutschrift != b.gutschrift() || m_rwePrefix.isEmpty()) {
        m_rwePrefix.clear();
        m_rwePrefix.append(b.gutschrift() ? ";381;" : ";380;");
        m_rwePrefix.append(kh::toAnsi(QStringView(params.ilnRES).trimmed().left(13).toString()));
        m_rwePrefix.append(';');
        m_rwePrefix.append(kh::toAnsi(QStringView(params.ilnREE).trimmed().left(13).toString()));
        m_rwePrefix.append(';');
        m_rwePrefix.append(integerText(b.nummer).view().left(10));
        m_rwePrefix.append(';');
        m_rwePrefixNummer = b.nummer;
        m_rwePrefixGutschrift = b.gutschrift();
    }
    out.append(satzart);
    out.appendBytes(m_rwePrefix.constData(), m_rwePrefix.size());
}

void TDMEDI::RWEKopf(const EdiBeleg& b)
{
    m_rweRabatt = {};
    m_rwePrefix.clear();
    RweRecord k(SH_EDI, 40, *this, QLatin1StringView("100"), b);
    k.set(2, b.iln, 13);
    k.set(5, b.lIln, 13);
    k.set(8, DatumText(b.datum), 10);
    k.set(9, b.auftrag, 20);
    k.set(11, b.urbeleg, 20);
    k.set(13, DatumText(b.liefdat), 10);
    k.set(15, QStringLiteral("EUR"));
    k.set(19, m_firma.steuerNummer, 35);
    k.set(20, m_firma.ustId, 14);
    k.set(22, integerText(b.adressnr), 8);
    k.set(30, QStringLiteral("4388410000008"));
    k.set(31, QStringLiteral("RWE"));
    k.end();

    RweRecord d(SH_EDI, 13, *this, QLatin1StringView("120"), b);
    d.set(1, QStringLiteral("DP"));
    d.set(2, b.lIln, 13);
    d.set(3, b.lName1, 35);
    d.set(6, b.lStrasse, 35);
    d.set(7, b.lPlz, 9);
    d.set(8, b.lOrt, 35);
    d.end();
}

void TDMEDI::RWEPosition(const EdiPosition& p, const EdiBeleg& b)
{
    QString einheit;
    if (p.preisart == 0 || p.preisart == 2 || p.preisart == 3)
        einheit = QStringLiteral("STK");
    else if (p.preisart == 1)
        einheit = QStringLiteral("KG");
    RweRecord r(SH_EDI, 44, *this, QLatin1StringView("200"), b);
    r.set(1, integerText(p.posnr), 4);
    r.set(2, p.aaFound && !p.aaEan.isEmpty() ? p.aaEan : p.eancode, 14);
    r.set(3, p.bezeichnung, 30);
    r.set(4, p.hauptartikel, 35);
    r.set(7, zahl(kL9_5, p.menge), 13);
    r.set(8, einheit);
    r.set(9, zahl(kL8_4, p.einzelpreis), 10);
    r.set(10, zahl(kL11_2, p.warenwert), 10);
    r.set(17, QStringLiteral("1"));
    r.set(18, zahl(kL4_2, p.stsatz), 7);
    r.set(34, einheit);
    r.set(35, QStringLiteral("J"));
    r.end();

    if (p.rabatt > 0) {
        const double abzug = p.warenwert.toDouble() * p.rabatt / 100.0;
        RweRecord z(SH_EDI, 7, *this, QLatin1StringView("220"), b);
        z.set(1, integerText(p.posnr), 4);
        z.set(2, QStringLiteral("1"));
        z.set(4, zahl(kL8_4, p.rabatt), 13);
        z.set(5, zahl(kL8_4, -abzug), 13);
        z.end();
        // The four rate classes compare the rate at four decimals.
        static const std::array<QString, 4> klassen = {rateKey(kRabattKlassen[0]), rateKey(kRabattKlassen[1]),
                                                       rateKey(kRabattKlassen[2]), rateKey(kRabattKlassen[3])};
        const QString key = rateKey(p.stsatz);
        for (size_t i = 0; i < 4; ++i)
            if (key == klassen[i])
                m_rweRabatt[i] += abzug;
    }
}

void TDMEDI::RWEBelegende(const EdiBeleg& b)
{
    for (size_t i = 0; i < 4; ++i) {
        if (b.nettoSlot[i].isZero())
            continue;
        RweRecord r(SH_EDI, 17, *this, QLatin1StringView("300"), b);
        r.set(1, zahl(kL11_2, b.nettoSlot[0]), 13);
        r.set(2, zahl(kL11_2, b.nettoSlot[1]), 13);
        r.set(3, zahl(kL11_2, b.nettoSlot[2]), 13);
        r.set(4, zahl(kL11_2, b.nettoSlot[3]), 13);
        r.set(11, zahl(kL11_2, b.nettoSlot[i]), 13);
        r.set(12, zahl(kL11_2, b.stsatz[i]), 7);
        r.set(13, zahl(kL11_2, Bereinigt2NK(b.steuer[i])), 13);
        r.set(14, zahl(kL11_2, b.brutto), 13);
        r.end();
    }
    for (size_t i = 0; i < 4; ++i) {
        if (m_rweRabatt[i] == 0)
            continue;
        RweRecord r(SH_EDI, 8, *this, QLatin1StringView("310"), b);
        r.set(1, zahl(kL4_2, kRabattKlassen[i]), 7);
        r.set(2, QStringLiteral("1"));
        r.set(5, zahl(kL4_2, -m_rweRabatt[i]), 13);
        r.end();
    }
}

void TDMEDI::RWEBelegsumme(const EdiBeleg& b)
{
    Currency steuer;
    for (const Currency& s : b.steuer)
        steuer += Bereinigt2NK(s);
    RweRecord r(SH_EDI, 15, *this, QLatin1StringView("400"), b);
    r.set(1, zahl(kL11_2, b.warenwert), 13);
    r.set(8, zahl(kL10_2, b.netto), 13);
    r.set(9, zahl(kL10_2, steuer), 13);
    r.set(10, zahl(kL10_2, b.brutto), 13);
    r.set(11, QStringLiteral("EGM"));
    r.end();
}

} // namespace kh::khedi
