// VMR: the in-house segment lines (level digit, tag padded to seven, value).
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/GlobalRounding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace kh::khedi {

namespace {

// The lines of one group, written straight into the export buffer: each line
// the tag (padded to seven, a longer tag uncut) followed by its value. The
// group is one entry of the buffer, its lines joined by CR LF. The group
// keeps its own write position in room it took from the buffer (the buffer
// learns the group's end at end()).
#define KH_VMR_STEP [[gnu::always_inline]] inline
class VmrGroup
{
public:
    KH_VMR_STEP explicit VmrGroup(EdiBuffer& out) : m_out(out)
    {
        m_at = out.reserve(kRoom);
        m_limit = m_at + kRoom;
    }
    // Starts a line with its tag; the value follows through <<.
    KH_VMR_STEP VmrGroup& line(QLatin1StringView tag, bool padTag = true)
    {
        // The line end before, the tag and eight blanks stored at once, of
        // which the padding stays.
        char* out = room(2 + tag.size() + 8);
        if (m_lines++ > 0) {
            std::memcpy(out, "\r\n", 2);
            out += 2;
        }
        copyBytes(out, tag.data(), tag.size());
        out += tag.size();
        std::memcpy(out, "        ", 8);
        m_at = out + (padTag && tag.size() < 7 ? 7 - tag.size() : 0);
        return *this;
    }
    KH_VMR_STEP VmrGroup& add(QLatin1StringView tag, QStringView value, bool padTag = true) { return line(tag, padTag) << value; }
    KH_VMR_STEP VmrGroup& add(QLatin1StringView tag, QLatin1StringView value, bool padTag = true)
    {
        return line(tag, padTag) << value;
    }
    KH_VMR_STEP VmrGroup& operator<<(QStringView text)
    {
        m_at = toAnsiAt(text, room(text.size()));
        return *this;
    }
    KH_VMR_STEP VmrGroup& operator<<(QLatin1StringView text)
    {
        copyBytes(room(text.size()), text.data(), text.size());
        m_at += text.size();
        return *this;
    }
    // The text cut to at most n characters, then padded with blanks to at
    // least width on the left (right-justified) or on the right.
    KH_VMR_STEP VmrGroup& justified(QStringView text, qsizetype n, qsizetype width, bool right)
    {
        const QStringView v = text.left(n);
        const qsizetype pad = std::max<qsizetype>(0, width - v.size());
        if (right)
            padding(' ', pad);
        *this << v;
        if (!right)
            padding(' ', pad);
        return *this;
    }
    // ZahlPunkt of the format: the number unpadded with a decimal point,
    // NullLinks to n.
    template<typename T> KH_VMR_STEP VmrGroup& number(const NumberFormat& f, int n, T value)
    {
        // Mostly straight into its place.
        if (char* end = zeroPaddedNumberAt(f, value, '.', n, room(n + kBareNumberRoom))) {
            m_at = end;
            return *this;
        }
        char text[kBareNumberRoom];
        const char* end = bareNumberAt(f, value, '.', text);
        if (!end)
            return *this << nullLinksNumber(fixedNumber(f, value, true, '.'), n).view();
        const qsizetype size = end - text;
        if (size >= n) {
            copyBytes(room(n), end - n, n);
            m_at += n;
        } else {
            padding('0', n - size);
            copyBytes(room(size), text, size);
            m_at += size;
        }
        return *this;
    }
    // "ddmmyy" (DatumKurz).
    KH_VMR_STEP VmrGroup& dateShort(const QDate& d)
    {
        // Written in place (room for ten bytes made).
        if (char* end = dateAt(d, u"ddMMyy", room(10))) {
            m_at = end;
            return *this;
        }
        return *this << DatumKurz(d);
    }
    // Days as three digits at least.
    KH_VMR_STEP VmrGroup& days(int n)
    {
        if (n < 0)
            return *this << QString::number(n).rightJustified(3, QLatin1Char('0'));
        char text[20];
        const qsizetype size = integerAt(n, text) - text;
        padding('0', std::max<qsizetype>(0, 3 - size));
        // A plain copy: the compiler cannot see that an int's digits stay
        // below the fixed stores' sizes.
        std::memcpy(room(size), text, size_t(size));
        m_at += size;
        return *this;
    }
    // The parts, each trimmed, joined by a blank; blanks at both ends (of
    // empty parts there) dropped.
    KH_VMR_STEP VmrGroup& joinedBlank(std::initializer_list<QStringView> parts)
    {
        const QStringView* first = parts.begin();
        const QStringView* last = parts.end();
        while (first != last && trimmedText(*first).isEmpty())
            ++first;
        while (last != first && trimmedText(*(last - 1)).isEmpty())
            --last;
        for (const QStringView* p = first; p != last; ++p) {
            if (p != first)
                *this << QLatin1StringView(" ");
            *this << trimmedText(*p);
        }
        return *this;
    }
    KH_VMR_STEP void end()
    {
        m_out.written(m_at);
        m_out.endEntry();
    }

private:
    static constexpr qsizetype kRoom = 1024;

    // Room for n bytes at the write position.
    KH_VMR_STEP char* room(qsizetype n)
    {
        if (m_limit - m_at < n) [[unlikely]] {
            m_limit = more(m_out, m_at, n);
            m_at = m_limit - n - kRoom;
        }
        return m_at;
    }
    // New room for n bytes and more after the bytes up to at; its end. It
    // gets and hands back values, so that the group's address is never
    // taken and its state stays in registers.
    [[gnu::noinline]] static char* more(EdiBuffer& out, char* at, qsizetype n)
    {
        out.written(at);
        return out.reserve(n + kRoom) + n + kRoom;
    }
    // n pad characters; up to sixteen stored at once (room made for them).
    KH_VMR_STEP void padding(char c, qsizetype n)
    {
        char* out = room(std::max<qsizetype>(n, 16));
        if (n <= 16)
            std::memset(out, c, 16);
        else
            std::memset(out, c, size_t(n));
        m_at = out + n;
    }

    EdiBuffer& m_out;
    int m_lines = 0;
    char* m_at = nullptr;      // the write position
    char* m_limit = nullptr;   // the end of the room taken
};
#undef KH_VMR_STEP

// The formats of the segments, read while compiling.
constexpr NumberFormat kBetrag = fixedFormat("%-10.3f");
constexpr NumberFormat kSatz = fixedFormat("%-4.2f");

// The segments' numbers: ZahlPunkt to 13 and 5.
// Inlined, as the group's steps are, so that its state stays in registers.
template<typename T> [[gnu::always_inline]] inline VmrGroup& betrag(VmrGroup& g, QLatin1StringView tag, T v)
{
    return g.line(tag).number(kBetrag, 13, v);
}
[[gnu::always_inline]] inline VmrGroup& satz(VmrGroup& g, QLatin1StringView tag, double v)
{
    return g.line(tag).number(kSatz, 5, v);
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
    line.replace(68, 2, QStringLiteral("\r\n"));
    SH_EDI.append(line);
    SH_EDI.endEntry();
}

void TDMEDI::VMRKopf(const EdiBeleg& b)
{
    VmrGroup g(SH_EDI);
    // Inlined as the group's steps are.
    const auto opt = [&g](QLatin1StringView tag, QStringView value) __attribute__((always_inline)) {
        const QStringView v = trimmedText(value);
        if (!v.isEmpty())
            g.add(tag, v);
    };
    // 1BGM carries its value without padding.
    g.line(QLatin1StringView("1BGM"), false) << b.belegTyp() << integerText(b.nummer).view().left(20)
                                             << QLatin1StringView(",RX UNION");
    g.line(QLatin1StringView("1DTM137")).dateShort(b.datum) << QLatin1StringView("  2");
    if (b.verguetung != 0)
        g.line(QLatin1StringView("1FTXAAK"))
            << QLatin1StringView("Es ergeben sich Entgelt-Minderungen auf Grund von Rabatt- oder Bonusvereinbarungen.");
    opt(QLatin1StringView("1RFFDQ"), trimmedText(trimmedText(b.urbeleg).isEmpty() ? b.nummerLieferant : b.urbeleg).left(20));
    if (b.liefdat.isValid())
        g.line(QLatin1StringView("1DTM171")).dateShort(b.liefdat) << QLatin1StringView("  2");
    if (!trimmedText(m_firma.iln).isEmpty())
        g.line(QLatin1StringView("1NADSU")) << trimmedText(m_firma.iln) << QLatin1StringView(" ")
                                            << m_firma.adresse;
    opt(QLatin1StringView("1RFFFC"), m_firma.steuerNummer);
    if (!trimmedText(b.lIln).isEmpty())
        (g.line(QLatin1StringView("1NADDP")) << trimmedText(b.lIln).left(20) << QLatin1StringView(" "))
            .joinedBlank({b.lName1, b.lPlz, b.lOrt, b.lStrasse});
    if (!trimmedText(b.iln).isEmpty())
        (g.line(QLatin1StringView("1NADBY")) << trimmedText(b.iln).left(20) << QLatin1StringView(" "))
            .joinedBlank({b.name1, b.plz, b.ort, b.strasse});
    if (const NumberText kunde = integerText(params.kundenNr); kunde.size() > 0)
        g.add(QLatin1StringView("1RFFAPI"), kunde.view().left(10));
    if (b.zb != 0) {
        g.line(QLatin1StringView("1PAT22")).days(b.zbTage1) << QLatin1StringView("D");
        g.line(QLatin1StringView("1PAT12")).number(kBetrag, 5, b.zbSk1);
        g.line(QLatin1StringView("1PAT22")).days(b.zbTage) << QLatin1StringView("D");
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
    g.add(isCode(p.posart, 'P') ? QLatin1StringView("3IMDC") : QLatin1StringView("3IMD"),
          trimmedText(p.bezeichnung).left(40));
    betrag(g, QLatin1StringView("3QTYE"), p.preisart == 0 ? p.kartAnzahl : p.menge);
    betrag(g, QLatin1StringView("3MOA"), p.netto);
    betrag(g, QLatin1StringView("3PRIAAA"), p.einzelpreis);
    satz(g, QLatin1StringView("3TAX"), p.stsatz);
    g.end();
}

void TDMEDI::VMRBelegende(const EdiBeleg& b)
{
    VmrGroup g(SH_EDI);
    betrag(g, QLatin1StringView("5MOA"), b.brutto);
    for (size_t i = 0; i < 2; ++i) {
        if (i == 1 && b.stsatz[1] == 0)
            break;
        satz(g, QLatin1StringView("5TAX"), b.stsatz[i]);
        betrag(g, QLatin1StringView("5MOS79"), b.nettoSlot[i]);
        betrag(g, QLatin1StringView("5MOS176"), Bereinigt2NK(b.nettoSlot[i].percent(b.stsatz[i], Rounding::HalfAway, 4)));
    }
    g.end();
}

} // namespace kh::khedi
