// RWE: semicolon records for the TRUedx Connect service.
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/GlobalRounding.h"
#include "core/base/RecordLayout.h"

#include <array>
#include <cmath>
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

// A record of n fields; the line is the prefix followed by the fields.
class RweRecord
{
public:
    explicit RweRecord(int count) : m_line(rweLayout(count)) {}
    void set(int field, const QString& value, int maxLength = -1)
    {
        QString v = value.trimmed();
        if (maxLength >= 0)
            v.truncate(maxLength);
        m_line.set(field - 1, std::move(v));
    }
    QString line(const QString& prefix) const { return m_line.text(prefix); }

private:
    DelimitedLine m_line;
};

// Rate classes of the discount totals, in their order.
constexpr double kRabattKlassen[4] = {0, 7, 19, 10.7};

QString rateKey(double r) { return QString::number(std::round(r * 10000.0) / 10000.0, 'f', 4); }

} // namespace

QString TDMEDI::RWEPrefix(const QString& satzart, const EdiBeleg& b) const
{
    const QStringView res = QStringView(params.ilnRES).trimmed().left(13);
    const QStringView ree = QStringView(params.ilnREE).trimmed().left(13);
    const QString nummer = QString::number(b.nummer).left(10);
    const QLatin1StringView typ(b.gutschrift() ? "381" : "380");
    QString prefix;
    prefix.reserve(satzart.size() + typ.size() + res.size() + ree.size() + nummer.size() + 5);
    prefix.append(satzart).append(QLatin1Char(';')).append(typ).append(QLatin1Char(';')).append(res);
    prefix.append(QLatin1Char(';')).append(ree).append(QLatin1Char(';')).append(nummer).append(QLatin1Char(';'));
    return prefix;
}

void TDMEDI::RWEKopf(const EdiBeleg& b)
{
    m_rweRabatt = {};
    RweRecord k(40);
    k.set(2, b.iln, 13);
    k.set(5, b.lIln, 13);
    k.set(8, DatumText(b.datum), 10);
    k.set(9, b.auftrag, 20);
    k.set(11, b.urbeleg, 20);
    k.set(13, DatumText(b.liefdat), 10);
    k.set(15, QStringLiteral("EUR"));
    k.set(19, m_firma.steuerNummer, 35);
    k.set(20, m_firma.ustId, 14);
    k.set(22, QString::number(b.adressnr), 8);
    k.set(30, QStringLiteral("4388410000008"));
    k.set(31, QStringLiteral("RWE"));
    SH_EDI << k.line(RWEPrefix(QStringLiteral("100"), b));

    RweRecord d(13);
    d.set(1, QStringLiteral("DP"));
    d.set(2, b.lIln, 13);
    d.set(3, b.lName1, 35);
    d.set(6, b.lStrasse, 35);
    d.set(7, b.lPlz, 9);
    d.set(8, b.lOrt, 35);
    SH_EDI << d.line(RWEPrefix(QStringLiteral("120"), b));
}

void TDMEDI::RWEPosition(const EdiPosition& p, const EdiBeleg& b)
{
    QString einheit;
    if (p.preisart == 0 || p.preisart == 2 || p.preisart == 3)
        einheit = QStringLiteral("STK");
    else if (p.preisart == 1)
        einheit = QStringLiteral("KG");
    RweRecord r(44);
    r.set(1, QString::number(p.posnr), 4);
    r.set(2, p.aaFound && !p.aaEan.isEmpty() ? p.aaEan : p.eancode, 14);
    r.set(3, p.bezeichnung, 30);
    r.set(4, p.hauptartikel, 35);
    r.set(7, ZahlText(QStringLiteral("%-9.5f"), p.menge), 13);
    r.set(8, einheit);
    r.set(9, ZahlText(QStringLiteral("%-8.4f"), p.einzelpreis), 10);
    r.set(10, ZahlText(QStringLiteral("%-11.2f"), p.warenwert), 10);
    r.set(17, QStringLiteral("1"));
    r.set(18, ZahlText(QStringLiteral("%-4.2f"), p.stsatz), 7);
    r.set(34, einheit);
    r.set(35, QStringLiteral("J"));
    SH_EDI << r.line(RWEPrefix(QStringLiteral("200"), b));

    if (p.rabatt > 0) {
        const double abzug = p.warenwert.toDouble() * p.rabatt / 100.0;
        RweRecord z(7);
        z.set(1, QString::number(p.posnr), 4);
        z.set(2, QStringLiteral("1"));
        z.set(4, ZahlText(QStringLiteral("%-8.4f"), p.rabatt), 13);
        z.set(5, ZahlText(QStringLiteral("%-8.4f"), -abzug), 13);
        SH_EDI << z.line(RWEPrefix(QStringLiteral("220"), b));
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
        RweRecord r(17);
        r.set(1, ZahlText(QStringLiteral("%-11.2f"), b.nettoSlot[0]), 13);
        r.set(2, ZahlText(QStringLiteral("%-11.2f"), b.nettoSlot[1]), 13);
        r.set(3, ZahlText(QStringLiteral("%-11.2f"), b.nettoSlot[2]), 13);
        r.set(4, ZahlText(QStringLiteral("%-11.2f"), b.nettoSlot[3]), 13);
        r.set(11, ZahlText(QStringLiteral("%-11.2f"), b.nettoSlot[i]), 13);
        r.set(12, ZahlText(QStringLiteral("%-11.2f"), b.stsatz[i]), 7);
        r.set(13, ZahlText(QStringLiteral("%-11.2f"), Bereinigt2NK(b.steuer[i])), 13);
        r.set(14, ZahlText(QStringLiteral("%-11.2f"), b.brutto), 13);
        SH_EDI << r.line(RWEPrefix(QStringLiteral("300"), b));
    }
    for (size_t i = 0; i < 4; ++i) {
        if (m_rweRabatt[i] == 0)
            continue;
        RweRecord r(8);
        r.set(1, ZahlText(QStringLiteral("%-4.2f"), kRabattKlassen[i]), 7);
        r.set(2, QStringLiteral("1"));
        r.set(5, ZahlText(QStringLiteral("%-4.2f"), -m_rweRabatt[i]), 13);
        SH_EDI << r.line(RWEPrefix(QStringLiteral("310"), b));
    }
}

void TDMEDI::RWEBelegsumme(const EdiBeleg& b)
{
    Currency steuer;
    for (const Currency& s : b.steuer)
        steuer += Bereinigt2NK(s);
    RweRecord r(15);
    r.set(1, ZahlText(QStringLiteral("%-11.2f"), b.warenwert), 13);
    r.set(8, ZahlText(QStringLiteral("%-10.2f"), b.netto), 13);
    r.set(9, ZahlText(QStringLiteral("%-10.2f"), steuer), 13);
    r.set(10, ZahlText(QStringLiteral("%-10.2f"), b.brutto), 13);
    r.set(11, QStringLiteral("EGM"));
    SH_EDI << r.line(RWEPrefix(QStringLiteral("400"), b));
}

} // namespace kh::khedi
