// VMR: the in-house segment lines (level digit, tag padded to seven, value).
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/GlobalRounding.h"

#include <algorithm>

namespace kh::khedi {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The lines of one group, written straight into the group's text: each line
// the tag (padded to seven, a longer tag uncut) followed by the value.
class VmrGroup
{
public:
    VmrGroup() { m_text.reserve(512); }
    void add(const QString& tag, QStringView value, bool padTag = true)
    {
        if (!m_text.isEmpty())
            m_text += kCrLf;
        m_text += tag;
        if (padTag && tag.size() < 7)
            m_text.append(QLatin1StringView("       ", 7 - tag.size()));
        m_text += value;
    }
    // The group is one entry of the export buffer, its lines joined by CR LF.
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

ShortText betrag(double v) { return ZahlPunktText(QStringLiteral("%-10.3f"), 13, v); }
ShortText betrag(Currency v) { return ZahlPunktText(QStringLiteral("%-10.3f"), 13, v); }
ShortText satz(double v) { return ZahlPunktText(QStringLiteral("%-4.2f"), 5, v); }
QString joinBlank(QStringList parts)
{
    for (QString& p : parts)
        p = p.trimmed();
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TDMEDI::VMRStart()
{
    QString line(100, QLatin1Char(' '));
    const auto place = [&line](int pos, const QString& value) {
        const QString v = value.trimmed();
        if (pos + v.size() <= 100)
            line.replace(pos - 1, v.size(), v);
    };
    place(1, QStringLiteral("0UNB"));
    place(43, QStringLiteral("ZOZ"));
    place(46, params.kdNummer.trimmed().left(11) + QString::number(params.lastRL).rightJustified(5, QLatin1Char('0')));
    place(57, QStringLiteral("INVOICD  93A"));
    line.replace(68, 2, kCrLf);
    SH_EDI << line;
}

void TDMEDI::VMRKopf(const EdiBeleg& b)
{
    VmrGroup g;
    const auto opt = [&g](const QString& tag, const QString& value) {
        if (!value.trimmed().isEmpty())
            g.add(tag, value.trimmed());
    };
    // 1BGM carries its value without padding.
    g.add(QStringLiteral("1BGM"), b.belegTyp() + QString::number(b.nummer).left(20) + QStringLiteral(",RX UNION"), false);
    g.add(QStringLiteral("1DTM137"), DatumKurz(b.datum) + QStringLiteral("  2"));
    if (b.verguetung != 0)
        g.add(QStringLiteral("1FTXAAK"), QStringLiteral("Es ergeben sich Entgelt-Minderungen auf Grund von Rabatt- oder Bonusvereinbarungen."));
    opt(QStringLiteral("1RFFDQ"), (b.urbeleg.trimmed().isEmpty() ? b.nummerLieferant : b.urbeleg).trimmed().left(20));
    if (b.liefdat.isValid())
        g.add(QStringLiteral("1DTM171"), DatumKurz(b.liefdat) + QStringLiteral("  2"));
    if (!m_firma.iln.trimmed().isEmpty())
        g.add(QStringLiteral("1NADSU"), m_firma.iln.trimmed() + QLatin1Char(' ') + m_firma.adresse);
    opt(QStringLiteral("1RFFFC"), m_firma.steuerNummer);
    if (!b.lIln.trimmed().isEmpty())
        g.add(QStringLiteral("1NADDP"), b.lIln.trimmed().left(20) + QLatin1Char(' ')
                                           + joinBlank({b.lName1, b.lPlz, b.lOrt, b.lStrasse}).trimmed());
    if (!b.iln.trimmed().isEmpty())
        g.add(QStringLiteral("1NADBY"), b.iln.trimmed().left(20) + QLatin1Char(' ')
                                           + joinBlank({b.name1, b.plz, b.ort, b.strasse}).trimmed());
    opt(QStringLiteral("1RFFAPI"), QString::number(params.kundenNr).left(10));
    if (b.zb != 0) {
        g.add(QStringLiteral("1PAT22"), QString::number(b.zbTage1).rightJustified(3, QLatin1Char('0')) + QLatin1Char('D'));
        g.add(QStringLiteral("1PAT12"), ZahlPunkt(QStringLiteral("%-10.3f"), 5, b.zbSk1));
        g.add(QStringLiteral("1PAT22"), QString::number(b.zbTage).rightJustified(3, QLatin1Char('0')) + QLatin1Char('D'));
    }
    if (b.rabatt != 0) {
        g.add(QStringLiteral("1ALCA"), QStringLiteral("001"));
        g.add(QStringLiteral("1PCDA"), QString::number(b.rabatt, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))
                                           .leftJustified(4, QLatin1Char(' ')));
    }
    g.add(QStringLiteral("1CUX"), QStringLiteral("EUR00010001.000"));
    SH_EDI << g.text();
}

void TDMEDI::VMRPosition(const EdiPosition& p)
{
    VmrGroup g;
    g.add(QStringLiteral("3LIN"), p.eancode.trimmed().left(13).rightJustified(10, QLatin1Char(' '))
                                      + QStringLiteral("EN").leftJustified(5, QLatin1Char(' ')));
    g.add(QStringLiteral("3PIA"), p.hauptartikel.trimmed().left(30).leftJustified(20, QLatin1Char(' ')) + QStringLiteral("00000SA"));
    g.add(p.posart == QLatin1String("P") ? QStringLiteral("3IMDC") : QStringLiteral("3IMD"), p.bezeichnung.trimmed().left(40));
    g.add(QStringLiteral("3QTYE"), betrag(p.preisart == 0 ? p.kartAnzahl : p.menge));
    g.add(QStringLiteral("3MOA"), betrag(p.netto));
    g.add(QStringLiteral("3PRIAAA"), betrag(p.einzelpreis));
    g.add(QStringLiteral("3TAX"), satz(p.stsatz));
    SH_EDI << g.text();
}

void TDMEDI::VMRBelegende(const EdiBeleg& b)
{
    VmrGroup g;
    g.add(QStringLiteral("5MOA"), betrag(b.brutto));
    for (size_t i = 0; i < 2; ++i) {
        if (i == 1 && b.stsatz[1] == 0)
            break;
        g.add(QStringLiteral("5TAX"), satz(b.stsatz[i]));
        g.add(QStringLiteral("5MOS79"), betrag(b.nettoSlot[i]));
        g.add(QStringLiteral("5MOS176"), betrag(Bereinigt2NK(b.nettoSlot[i].percent(b.stsatz[i], Rounding::HalfAway, 4))));
    }
    SH_EDI << g.text();
}

} // namespace kh::khedi
