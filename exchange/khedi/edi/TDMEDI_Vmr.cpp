// VMR: the in-house segment lines (level digit, tag padded to seven, value).
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/GlobalRounding.h"

#include <algorithm>

namespace kh::khedi {

namespace {

// The lines of one group, written straight into the export buffer: each line
// the tag (padded to seven, a longer tag uncut) followed by its value. The
// group is one entry of the buffer, its lines joined by CR LF.
class VmrGroup
{
public:
    explicit VmrGroup(EdiBuffer& out) : m_out(out) {}
    // Starts a line with its tag; the value follows through <<.
    VmrGroup& line(QLatin1StringView tag, bool padTag = true)
    {
        if (m_lines++ > 0)
            m_out.append(QLatin1StringView("\r\n"));
        m_out.append(tag);
        if (padTag && tag.size() < 7)
            m_out.fill(' ', 7 - tag.size());
        return *this;
    }
    VmrGroup& add(QLatin1StringView tag, QStringView value, bool padTag = true) { return line(tag, padTag) << value; }
    VmrGroup& add(QLatin1StringView tag, QLatin1StringView value, bool padTag = true) { return line(tag, padTag) << value; }
    VmrGroup& operator<<(QStringView text)
    {
        m_out.append(text);
        return *this;
    }
    VmrGroup& operator<<(QLatin1StringView text)
    {
        m_out.append(text);
        return *this;
    }
    // The text cut to at most n characters, then padded with blanks to at
    // least width on the left (right-justified) or on the right.
    VmrGroup& justified(QStringView text, qsizetype n, qsizetype width, bool right)
    {
        const QStringView v = text.left(n);
        const qsizetype pad = std::max<qsizetype>(0, width - v.size());
        if (right)
            m_out.fill(' ', pad);
        m_out.append(v);
        if (!right)
            m_out.fill(' ', pad);
        return *this;
    }
    void end() { m_out.endEntry(); }

private:
    EdiBuffer& m_out;
    int m_lines = 0;
};

// The formats of the segments, each read once.
const NumberFormat kBetrag = numberFormat(QStringLiteral("%-10.3f"));
const NumberFormat kSatz = numberFormat(QStringLiteral("%-4.2f"));

// ZahlPunkt of the format: unpadded, decimal point, NullLinks to n.
template<typename T> NumberText zahlPunkt(const NumberFormat& f, int n, T v) { return nullLinksNumber(fixedNumber(f, v, true, '.'), n); }
NumberText betrag(double v) { return zahlPunkt(kBetrag, 13, v); }
NumberText betrag(Currency v) { return zahlPunkt(kBetrag, 13, v); }
NumberText satz(double v) { return zahlPunkt(kSatz, 5, v); }
QString joinBlank(QStringList parts)
{
    for (QString& p : parts)
        p = p.trimmed();
    return parts.join(QLatin1Char(' '));
}
// Days as three digits at least.
QString tage(int n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); }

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
    line.replace(68, 2, QStringLiteral("\r\n"));
    SH_EDI.append(line);
    SH_EDI.endEntry();
}

void TDMEDI::VMRKopf(const EdiBeleg& b)
{
    VmrGroup g(SH_EDI);
    const auto opt = [&g](QLatin1StringView tag, QStringView value) {
        const QStringView v = value.trimmed();
        if (!v.isEmpty())
            g.add(tag, v);
    };
    // 1BGM carries its value without padding.
    g.line(QLatin1StringView("1BGM"), false) << b.belegTyp() << integerText(b.nummer).view().left(20)
                                             << QLatin1StringView(",RX UNION");
    g.line(QLatin1StringView("1DTM137")) << DatumKurz(b.datum) << QLatin1StringView("  2");
    if (b.verguetung != 0)
        g.line(QLatin1StringView("1FTXAAK"))
            << QLatin1StringView("Es ergeben sich Entgelt-Minderungen auf Grund von Rabatt- oder Bonusvereinbarungen.");
    opt(QLatin1StringView("1RFFDQ"), QStringView(b.urbeleg.trimmed().isEmpty() ? b.nummerLieferant : b.urbeleg).trimmed().left(20));
    if (b.liefdat.isValid())
        g.line(QLatin1StringView("1DTM171")) << DatumKurz(b.liefdat) << QLatin1StringView("  2");
    if (!m_firma.iln.trimmed().isEmpty())
        g.line(QLatin1StringView("1NADSU")) << QStringView(m_firma.iln).trimmed() << QLatin1StringView(" ")
                                            << m_firma.adresse;
    opt(QLatin1StringView("1RFFFC"), m_firma.steuerNummer);
    if (!b.lIln.trimmed().isEmpty())
        g.line(QLatin1StringView("1NADDP")) << QStringView(b.lIln).trimmed().left(20) << QLatin1StringView(" ")
                                            << QStringView(joinBlank({b.lName1, b.lPlz, b.lOrt, b.lStrasse})).trimmed();
    if (!b.iln.trimmed().isEmpty())
        g.line(QLatin1StringView("1NADBY")) << QStringView(b.iln).trimmed().left(20) << QLatin1StringView(" ")
                                            << QStringView(joinBlank({b.name1, b.plz, b.ort, b.strasse})).trimmed();
    if (const NumberText kunde = integerText(params.kundenNr); kunde.size() > 0)
        g.add(QLatin1StringView("1RFFAPI"), kunde.view().left(10));
    if (b.zb != 0) {
        g.line(QLatin1StringView("1PAT22")) << tage(b.zbTage1) << QLatin1StringView("D");
        g.add(QLatin1StringView("1PAT12"), zahlPunkt(kBetrag, 5, b.zbSk1));
        g.line(QLatin1StringView("1PAT22")) << tage(b.zbTage) << QLatin1StringView("D");
    }
    if (b.rabatt != 0) {
        g.add(QLatin1StringView("1ALCA"), QLatin1StringView("001"));
        g.add(QLatin1StringView("1PCDA"), QString::number(b.rabatt, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))
                                             .leftJustified(4, QLatin1Char(' ')));
    }
    g.add(QLatin1StringView("1CUX"), QLatin1StringView("EUR00010001.000"));
    g.end();
}

void TDMEDI::VMRPosition(const EdiPosition& p)
{
    VmrGroup g(SH_EDI);
    g.line(QLatin1StringView("3LIN")).justified(trimmedText(p.eancode), 13, 10, true) << QLatin1StringView("EN   ");
    g.line(QLatin1StringView("3PIA")).justified(trimmedText(p.hauptartikel), 30, 20, false)
        << QLatin1StringView("00000SA");
    g.add(p.posart == QLatin1String("P") ? QLatin1StringView("3IMDC") : QLatin1StringView("3IMD"),
          trimmedText(p.bezeichnung).left(40));
    g.add(QLatin1StringView("3QTYE"), betrag(p.preisart == 0 ? p.kartAnzahl : p.menge));
    g.add(QLatin1StringView("3MOA"), betrag(p.netto));
    g.add(QLatin1StringView("3PRIAAA"), betrag(p.einzelpreis));
    g.add(QLatin1StringView("3TAX"), satz(p.stsatz));
    g.end();
}

void TDMEDI::VMRBelegende(const EdiBeleg& b)
{
    VmrGroup g(SH_EDI);
    g.add(QLatin1StringView("5MOA"), betrag(b.brutto));
    for (size_t i = 0; i < 2; ++i) {
        if (i == 1 && b.stsatz[1] == 0)
            break;
        g.add(QLatin1StringView("5TAX"), satz(b.stsatz[i]));
        g.add(QLatin1StringView("5MOS79"), betrag(b.nettoSlot[i]));
        g.add(QLatin1StringView("5MOS176"), betrag(Bereinigt2NK(b.nettoSlot[i].percent(b.stsatz[i], Rounding::HalfAway, 4))));
    }
    g.end();
}

} // namespace kh::khedi
