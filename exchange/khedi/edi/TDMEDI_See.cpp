// SEE: fixed-position records of 800 characters for the Seeburger converter.
#include "exchange/khedi/edi/TDMEDI.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/base/GlobalRounding.h"
#include "core/base/RecordLayout.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kh::khedi {

namespace {

// Positions count from 1, so byte offsets are position - 1, and arrays indexed by position need
// kSeeLength + 1 entries, with entry 0 left unused.
constexpr int kSeeLength = 800;

// Field names are their positions; made once.
const QString& fieldKey(int position)
{
    // Runs up to and including kSeeLength so that position 800 has a key too. The list is static,
    // so the returned reference stays valid.
    static const QList<QString> keys = [] {
        QList<QString> k;
        for (int i = 0; i <= kSeeLength; ++i)
            k.append(QString::number(i));
        return k;
    }();
    return keys.at(position);
}

// The field table of a record type: (position, width) of every field, the
// field index of every position (-1 where no field starts) and the record
// without values (every field padded, the gaps blank) in the file's bytes.
struct SeeLayout
{
    RecordLayout layout;
    // Looked up by position, giving an index into layout.fields(); SeeRecord::set uses it to find
    // a field without searching.
    std::array<int, kSeeLength + 1> index;
    std::array<char, kSeeLength> blank;
};

// Builds the three parts of a SeeLayout from one list, so they agree with each other. Positions
// must lie in 1..800 and position - 1 + width must not pass 800, because neither the index nor the
// blank record is bounds-checked here. For example, {7, 17} covers bytes 6 to 22.
SeeLayout seeLayout(std::initializer_list<std::pair<int, int>> fields)
{
    QList<LayoutField> list;
    std::array<int, kSeeLength + 1> index;
    // -1 has to be there before the loop, since 0 is the valid index of the first field.
    index.fill(-1);
    for (const auto& [pos, width] : fields) {
        LayoutField f;
        f.name = fieldKey(pos);
        f.position = pos;
        f.length = width;
        // Taken before the append, when the list's size is still the index this field is about to
        // get.
        index[size_t(pos)] = int(list.size());
        list.append(f);
    }
    std::array<char, kSeeLength> blank;
    blank.fill(' ');
    for (const LayoutField& f : list) {
        // Only name, position and length are set above, so the pad character and the alignment are
        // LayoutField's defaults.
        const QString pad(f.length, f.pad);
        toAnsiAt(pad, blank.data() + f.position - 1);
    }
    return {RecordLayout::fixed(list, kSeeLength), index, blank};
}

const SeeLayout& see100()
{
    // Static because SeeRecord holds a reference to the layout; the table is built on the first
    // call.
    static const SeeLayout l = seeLayout({{1, 3}, {4, 3}, {7, 17}, {24, 8}, {32, 8}, {43, 17}, {60, 8}, {68, 17}, {85, 8},
                                             {93, 3}, {96, 17}, {113, 8}, {121, 1}, {219, 3}, {237, 3}, {418, 17}});
    return l;
}
const SeeLayout& see120()
{
    static const SeeLayout l = seeLayout({{1, 3}, {4, 13}, {34, 14}, {61, 13}, {74, 13}, {100, 3}, {103, 17}, {120, 35},
                                             {225, 35}, {330, 35}, {365, 35}});
    return l;
}
// The line record; its customer-article sub-line uses a part of the same fields.
const SeeLayout& see200()
{
    // 202 and 212 are alternatives for the quantity: SEEPosition fills one of them, depending on
    // whether the line has a price, and the other stays as padding.
    static const SeeLayout l = seeLayout({{1, 3}, {4, 6}, {10, 1}, {11, 13}, {24, 17}, {90, 20}, {116, 30}, {146, 10},
                                             {156, 3}, {179, 3}, {202, 10}, {212, 10}, {222, 3}, {225, 4}, {276, 1},
                                             {310, 10}, {330, 5}, {335, 10}, {345, 9}, {463, 10}, {473, 10}, {493, 1}});
    return l;
}
const SeeLayout& see220()
{
    static const SeeLayout l = seeLayout({{1, 3}, {4, 10}, {14, 10}, {24, 4}, {28, 3}});
    return l;
}
const SeeLayout& see230()
{
    static const SeeLayout l =
        seeLayout({{1, 3}, {4, 3}, {7, 1}, {8, 1}, {9, 4}, {13, 4}, {17, 10}, {37, 35}, {81, 3}, {144, 3}});
    return l;
}
const SeeLayout& see300()
{
    static const SeeLayout l = seeLayout({{1, 3}, {4, 5}, {9, 10}, {19, 10}, {214, 10}, {224, 10}, {244, 10}, {264, 10}});
    return l;
}
const SeeLayout& see500()
{
    static const SeeLayout l = seeLayout({{1, 3}, {4, 3}, {7, 17}, {24, 8}, {33, 13}, {46, 13}, {59, 13}, {72, 13},
                                             {85, 10}, {95, 4}, {99, 10}, {109, 10}, {119, 4}, {123, 10}, {133, 10},
                                             {143, 4}, {147, 10}, {157, 10}, {167, 3}, {236, 10}, {246, 10}, {263, 10},
                                             {273, 10}, {283, 10}, {293, 10}, {303, 10}});
    return l;
}

// One record under construction over its type's field table, in the file's
// bytes at the end of the buffer (one record at a time): a value is trimmed
// and cut to its width; an empty one, or one that would run past the
// record's end, leaves the field as it is; a position where no field of the
// type starts takes nothing. A value longer than its field is an error, as
// for every fixed line.
class SeeRecord
{
public:
    // The record starts as its type's record without values at the end of the buffer.
    SeeRecord(EdiBuffer& out, const SeeLayout& layout) : m_out(out), m_layout(layout), m_offset(out.byteCount())
    {
        // Since the whole padded record is in the buffer from the start, fields may be set in any
        // order and unset ones need no further step.
        out.appendBytes(layout.blank.data(), kSeeLength);
    }
    void set(int position, int width, QStringView value)
    {
        // Cutting to the caller's width comes first, so the LayoutError below can arise only when
        // the caller passes a width greater than the table's.
        const QStringView v = trimmedText(value).left(width);
        // This check must precede the index lookup: with at least one character it also limits
        // position to 800, the last entry of the index. For example, nine characters at 793 would
        // end at 801 and are dropped.
        if (v.isEmpty() || position - 1 + v.size() > kSeeLength)
            return;
        const int field = m_layout.index[size_t(position)];
        if (field < 0)
            return;
        const LayoutField& f = m_layout.layout.fields().at(field);
        if (v.size() > f.length)
            throw LayoutError("Wert zu lang für Feld " + f.name.toStdString());
        // The address is worked out anew from the offset for each value instead of being kept as a
        // pointer.
        char* at = m_out.at(m_offset) + (f.position - 1);
        // Counts on toAnsiAt writing one byte per UTF-16 unit; otherwise value and padding
        // together would not match the field's length.
        const qsizetype fill = f.length - v.size();
        // The padding is written as single bytes, so a pad character outside ASCII is replaced by
        // '?'.
        const char pad = f.pad.unicode() < 0x80 ? char(f.pad.unicode()) : '?';
        // Either way the full field is rewritten, value and padding, so setting a field a second
        // time leaves nothing of the first value behind.
        if (f.align == FieldAlign::Left) {
            fillBytes(toAnsiAt(v, at), pad, fill);
        } else {
            fillBytes(at, pad, fill);
            toAnsiAt(v, at + fill);
        }
    }
    // A number's text: ASCII, without blanks.
    void set(int position, int width, QLatin1StringView value)
    {
        // Same rules as the overload above, but the characters are copied as bytes without
        // conversion, which is why the text has to be ASCII.
        const QLatin1StringView v = trimmedText(value).left(width);
        if (v.isEmpty() || position - 1 + v.size() > kSeeLength)
            return;
        const int field = m_layout.index[size_t(position)];
        if (field < 0)
            return;
        const LayoutField& f = m_layout.layout.fields().at(field);
        if (v.size() > f.length)
            throw LayoutError("Wert zu lang für Feld " + f.name.toStdString());
        char* at = m_out.at(m_offset) + (f.position - 1);
        const qsizetype fill = f.length - v.size();
        const char pad = f.pad.unicode() < 0x80 ? char(f.pad.unicode()) : '?';
        if (f.align == FieldAlign::Left) {
            copyBytes(at, v.data(), v.size());
            fillBytes(at + v.size(), pad, fill);
        } else {
            fillBytes(at, pad, fill);
            copyBytes(at + fill, v.data(), v.size());
        }
    }
    // NullLinks(formatFixed(f, value), n): the unpadded number written
    // straight for the values that need no slow rounding.
    template<typename T> void number(int position, int width, const NumberFormat& f, T value, int n);
    // A rate as "%4.2f" ("7,00", "19,00"), its first `first` characters.
    void rate(int position, int width, double r, int first = kBareNumberRoom);
    // The date in the run's date format (TDMEDI::DatumText).
    void date(int position, int width, const QDate& d, const TDMEDI& dm)
    {
        // Room for ten characters, which the text of dateAt must not exceed. With an empty format,
        // or when dateAt returns null, DatumText supplies the text instead.
        char text[10];
        if (!dm.params.dateFormat.isEmpty())
            if (const char* end = dateAt(d, dm.params.dateFormat, text)) {
                set(position, width, QLatin1StringView(text, end - text));
                return;
            }
        set(position, width, dm.DatumText(d));
    }
    // The record complete: its line end.
    void end() { m_out.endEntry(); }

private:
    EdiBuffer& m_out;
    const SeeLayout& m_layout;
    // Offset of the record's first byte in the buffer.
    qsizetype m_offset;
};

// The formats of the records, each read once.
const NumberFormat k10_2 = numberFormat(QStringLiteral("%10.2f"));
const NumberFormat k10_3 = numberFormat(QStringLiteral("%10.3f"));
const NumberFormat k4_0 = numberFormat(QStringLiteral("%4.0f"));
const NumberFormat k9_2 = numberFormat(QStringLiteral("%9.2f"));
const NumberFormat k4_2 = numberFormat(QStringLiteral("%4.2f"));

// NullLinks(formatFixed(format, v), n).
template<typename T> NumberText nullLinks(const NumberFormat& f, T v, int n) { return nullLinksNumber(fixedNumber(f, v), n); }
NumberText betrag(Currency v, int n = 10) { return nullLinks(k10_2, v, n); }
// A rate as "%4.2f" ("7,00", "19,00").
NumberText satzText(double r) { return fixedNumber(k4_2, r, true); }
// The first four characters of a number's text.
NumberText firstFour(const NumberText& t)
{
    // Cuts from the right, unlike nullLinks, which keeps the last characters: "12,50" becomes
    // "12,5", where the last four would be "2,50". "7,50" passes unchanged.
    const QLatin1StringView v = t.view().left(4);
    NumberText out;
    std::copy(v.begin(), v.end(), out.resize(v.size()));
    return out;
}
// Up to 15 significant digits without trailing zeros: 10.7 gives "10,7" and 7.5 gives "7,5", not
// the two fixed decimals of satzText.
QString rohText(double v) { return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')); }
// rohText of a whole number below 10^15 is its digits.
bool rohGanz(double v) { return v == std::trunc(v) && std::fabs(v) < 1e15; }

template<typename T> void SeeRecord::number(int position, int width, const NumberFormat& f, T value, int n)
{
    char bare[kBareNumberRoom];
    // The fast path needs n to fit the local buffers. A null end, for a larger n or a value
    // bareNumberAt does not take, leads to the full routine.
    const char* end = n <= kBareNumberRoom ? bareNumberAt(f, value, ',', bare) : nullptr;
    if (!end) {
        set(position, width, nullLinks(f, value, n));
        return;
    }
    // NullLinks: zeros before a shorter text, a longer one's last n characters.
    char text[kBareNumberRoom];
    // With n = 10, 1234.5 is "1234,50", seven characters, so three zeros go before it:
    // "0001234,50".
    const qsizetype length = end - bare;
    if (length >= n) {
        copyBytes(text, end - n, n);
    } else {
        fillBytes(text, '0', n - length);
        copyBytes(text + (n - length), bare, length);
    }
    set(position, width, QLatin1StringView(text, n));
}

void SeeRecord::rate(int position, int width, double r, int first)
{
    char text[kBareNumberRoom];
    // The cut keeps the leading characters: with first = 4, 19 is written as "19,0" and 7 as
    // "7,00".
    if (const char* end = bareNumberAt(k4_2, r, ',', text)) {
        set(position, width, QLatin1StringView(text, std::min<qsizetype>(end - text, first)));
        return;
    }
    set(position, width, satzText(r).view().left(first));
}
// Ten thousandths as the amount field "%10.2f" with NullLinks 10.
void betragFeld(SeeRecord& r, int position, Currency v) { r.number(position, 10, k10_2, v, 10); }
// For amounts calculated as double, such as deductions or net plus tax; they are brought to two
// decimals here, by the format.
void betragFeld(SeeRecord& r, int position, double v) { r.number(position, 10, k10_2, v, 10); }

} // namespace

// Writes the "100" and "120" records and leaves state for later calls: m_button steers the
// deductions in SEEPosition, and params.ilnREE is written by SEEListenende. It must therefore run
// before the document's positions.
void TDMEDI::SEEKopf(const EdiBeleg& b)
{
    // A blank text becomes all "0", which lets SEEPosition apply every deduction. Otherwise the
    // text is kept untrimmed, so leading blanks count as flag positions.
    m_button = trimmedText(b.button).isEmpty() ? QStringLiteral("0000000000") : b.button;
    SeeRecord k(SH_EDI, see100());
    k.set(1, 3, QStringLiteral("100"));
    k.set(4, 3, b.belegTyp());
    k.set(7, 17, integerText(b.nummer));
    k.date(24, 8, b.datum, *this);
    k.date(32, 8, b.liefdat, *this);
    k.set(43, 17, trimmedText(b.urbeleg).isEmpty() ? b.nummerLieferant : b.urbeleg);
    k.date(60, 8, b.liefdat, *this);
    k.set(68, 17, b.auftrag);
    // An empty number is no date (no parse for it).
    const QString exnummer = b.exnummer.trimmed();
    // Text that does not parse as day.month.year gives an invalid date, and the field then takes
    // liefdat, just as for an empty text.
    const QDate ex = exnummer.isEmpty() ? QDate() : QDate::fromString(exnummer, QStringLiteral("dd.MM.yyyy"));
    k.date(85, 8, ex.isValid() ? ex : b.liefdat, *this);
    k.set(93, 3, QStringLiteral("ABO"));
    k.set(96, 17, integerText(params.neueRL));
    k.date(113, 8, params.rlDatum, *this);
    k.set(121, 1, QStringLiteral("2"));
    k.set(219, 3, b.waehrbez.left(3));
    k.set(237, 3, QStringLiteral("9"));
    // A whole rate such as 19 becomes "19" through the cheaper integer text, the same as rohText
    // would give; 10.7 goes through rohText.
    if (rohGanz(b.stsatz[0]))
        k.set(418, 17, integerText(qint64(b.stsatz[0])));
    else
        k.set(418, 17, rohText(b.stsatz[0]));
    k.end();

    // One switch for all five address fields, so the record does not mix the two addresses; a
    // filled lName1 selects the l fields even if some of them are empty.
    const bool lief = !trimmedText(b.lName1).isEmpty();
    // Changes the run's parameters, so SEEListenende sees the value of the latest header unless it
    // is set again in between.
    params.ilnREE = b.iln.left(13);
    SeeRecord p(SH_EDI, see120());
    p.set(1, 3, QStringLiteral("120"));
    p.set(4, 13, params.ilnRES);
    p.set(34, 14, m_firma.ustId);
    p.set(61, 13, b.iln);
    p.set(74, 13, b.iln);
    p.set(100, 3, QStringLiteral("9"));
    p.set(103, 17, lief ? b.lIln : b.iln);
    p.set(120, 35, lief ? b.lName1 : b.name1);
    p.set(225, 35, lief ? b.lStrasse : b.strasse);
    p.set(330, 35, lief ? b.lOrt : b.ort);
    // The field is 35 wide, but at most nine characters are written to it.
    p.set(365, 35, trimmedText(lief ? b.lPlz : b.plz).left(9));
    p.end();
}

// Writes the "200" record, its "220" price record, one "230" per deduction and, for some articles,
// a second "200". The caller sets lineCounter beforehand; it is advanced here only for that second
// line.
void TDMEDI::SEEPosition(const EdiPosition& p, const EdiBeleg&)
{
    const bool pfand = isCode(p.posart, 'P');
    const bool artikel = isCode(p.posart, 'A');
    // The first two flags of the document, "0" where it has none.
    const auto flag = [this](qsizetype i) { return i < m_button.size() ? m_button.at(i) : QLatin1Char('0'); };
    const double wert = p.warenwert.toDouble();
    // name points to string literals, so it stays valid while the records are written.
    struct Abzug { double prozent; double betrag; const char16_t* name; };
    QVarLengthArray<Abzug, 3> abzuege;
    // Each percentage applies to the full goods value, not to what the previous deduction left.
    // With a value of 200, 5 % and 2 % give 10 and 4, so summe is 14. Flag 1 governs ENTSORGUNG
    // and flag 0 VERGUETUNG; any character but '0' suppresses the deduction, while RABATT depends
    // on no flag.
    if (p.rabatt != 0)
        abzuege.append({p.rabatt, wert * p.rabatt / 100.0, u"RABATT"});
    if (p.entsorgung != 0 && flag(1) == QLatin1Char('0'))
        abzuege.append({p.entsorgung, wert * p.entsorgung / 100.0, u"ENTSORGUNG"});
    if (p.verguetung != 0 && flag(0) == QLatin1Char('0'))
        abzuege.append({p.verguetung, wert * p.verguetung / 100.0, u"VERGUETUNG"});
    double summe = 0;
    for (const Abzug& a : abzuege)
        summe += a.betrag;
    // Based on p.netto as delivered; summe is not subtracted. For 100 at 19 % this is 19, so
    // position 335 gets "0000119,00" and 345 "000019,00".
    const double mwst = p.netto.toDouble() * p.stsatz / 100.0;

    SeeRecord r(SH_EDI, see200());
    r.set(1, 3, QStringLiteral("200"));
    r.set(4, 6, integerText(lineCounter));
    r.set(10, 1, !pfand && p.preisart == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    r.set(11, 13, p.preisart == 0 ? p.eancode : p.aaArtikel);
    r.set(24, 17, p.hauptartikel);
    r.set(90, 20, p.bezeichnung);
    r.set(116, 30, p.bezeichnung);
    // Cut to ten characters first so that the result fits gross. Text that latin1UpperAt cannot
    // handle goes through toUpper, which may lengthen it ("ß" becomes "SS"); set() then cuts it to
    // ten again.
    const QStringView kurz = trimmedText(p.bezeichnung).left(10);
    char16_t gross[10];
    if (latin1UpperAt(kurz, gross))
        r.set(146, 10, QStringView(gross, kurz.size()));
    else
        r.set(146, 10, p.bezeichnung.trimmed().left(10).toUpper());
    r.set(156, 3, QStringLiteral("PCE"));
    r.set(179, 3, QStringLiteral("PCE"));
    // A line without a price puts its quantity at 212 instead of 202. The quantity appears once
    // more at 463, there with two decimals.
    r.number(p.einzelpreis.isZero() ? 212 : 202, 10, k10_3, p.menge, 10);
    r.set(222, 3, QStringLiteral("PCE"));
    r.number(225, 4, k4_0, p.stKg, 4);
    if (pfand)
        r.set(276, 1, QStringLiteral("J"));
    betragFeld(r, 310, p.netto);
    r.rate(330, 5, p.stsatz);
    betragFeld(r, 335, p.netto.toDouble() + mwst);
    r.number(345, 9, k9_2, mwst, 9);
    r.number(463, 10, k10_2, p.menge, 10);
    // The deductions together, with reversed sign; the "230" records below carry them singly with
    // their own sign.
    betragFeld(r, 473, -summe);
    r.set(493, 1, artikel ? QStringLiteral("N") : QStringLiteral("J"));
    r.end();

    SeeRecord preis(SH_EDI, see220());
    preis.set(1, 3, QStringLiteral("220"));
    betragFeld(preis, 4, p.einzelpreis);
    betragFeld(preis, 14, p.einzelpreis);
    preis.set(24, 4, QStringLiteral("0001"));
    preis.set(28, 3, QStringLiteral("PCE"));
    preis.end();

    // Follows the order of the appends above, and writes nothing when no deduction applies.
    for (const Abzug& a : abzuege) {
        SeeRecord z(SH_EDI, see230());
        z.set(1, 3, QStringLiteral("230"));
        z.set(4, 3, QStringLiteral("A"));
        z.set(7, 1, QStringLiteral("3"));
        z.set(8, 1, QStringLiteral("1"));
        z.rate(9, 4, p.stsatz, 4);
        // Percentages of ten and more keep their leading digit, as the rate does.
        z.set(13, 4, nullLinksNumber(firstFour(satzText(a.prozent)), 4));
        betragFeld(z, 17, a.betrag);
        z.set(37, 35, QStringView(a.name));
        z.set(81, 3, QStringLiteral("DI"));
        z.set(144, 3, QStringLiteral("PCE"));
        z.end();
    }

    if (artikel && p.preisart == 0 && !p.aaArtikel.isEmpty()) {
        ++lineCounter;
        SeeRecord s(SH_EDI, see200());
        s.set(1, 3, QStringLiteral("200"));
        s.set(4, 6, integerText(lineCounter));
        s.set(10, 1, QStringLiteral("2"));
        s.set(11, 13, p.aaArtikel);
        s.set(24, 17, p.aaArtikel);
        s.set(90, 20, p.bezeichnung);
        s.set(156, 3, QStringLiteral("PCE"));
        betragFeld(s, 202, p.stKg);
        s.end();
    }
}

// Has to follow the document's positions, because it writes lineCounter as they left it.
void TDMEDI::SEEBelegende(const EdiBeleg& b)
{
    SeeRecord r(SH_EDI, see300());
    r.set(1, 3, QStringLiteral("300"));
    r.set(4, 5, integerText(lineCounter));
    betragFeld(r, 9, b.brutto);
    // A zero amount is still written, as "0000000,00", rather than left as padding.
    betragFeld(r, 19, Currency());
    betragFeld(r, 214, b.netto);
    betragFeld(r, 224, b.netto);
    // Worked out afresh from the first slot's net and rate; b.steuer and the other slots do not
    // enter here.
    betragFeld(r, 244, Bereinigt2NK(b.nettoSlot[0].percent(b.stsatz[0], Rounding::HalfAway, 4)));
    betragFeld(r, 264, b.brutto);
    r.end();
}

// Writes totals gathered elsewhere (sumBrutto, sumNetto, slot), so it belongs after the last
// document has been added to them.
void TDMEDI::SEEListenende()
{
    // toString makes a copy, because the view points into the temporary NumberText, which is gone
    // when the lambda returns.
    const auto satz4 = [](double r) { return satzText(r).view().left(4).toString(); };
    SeeRecord r(SH_EDI, see500());
    r.set(1, 3, QStringLiteral("500"));
    r.set(4, 3, QStringLiteral("393"));
    r.set(7, 17, integerText(params.neueRL));
    r.set(24, 8, DatumText(params.rlDatum));
    r.set(33, 13, params.ilnRES);
    r.set(46, 13, params.ilnREE);
    r.set(59, 13, params.ilnRES);
    r.set(72, 13, params.ilnREE);
    r.set(85, 10, betrag(sumBrutto));
    r.set(95, 4, satz4(slot[0].satz));
    r.set(99, 10, betrag(slot[0].netto));
    r.set(109, 10, betrag(slot[0].mwst));
    // Without a rate, the slot's three fields here stay as padding, yet its net still appears as
    // zeros further down, at 293 or 303.
    if (slot[1].satz != 0) {
        r.set(119, 4, satz4(slot[1].satz));
        r.set(123, 10, betrag(slot[1].netto));
        r.set(133, 10, betrag(slot[1].mwst));
    }
    if (slot[2].satz != 0) {
        r.set(143, 4, satz4(slot[2].satz));
        r.set(147, 10, betrag(slot[2].netto));
        r.set(157, 10, betrag(slot[2].mwst));
    }
    r.set(167, 3, QStringLiteral("EUR"));
    r.set(236, 10, betrag(sumBrutto));
    // As soon as the second or third slot has a rate, 7 is written whatever that rate is;
    // otherwise it is the first slot's rate.
    const double satz246 = (slot[1].satz != 0 || slot[2].satz != 0) ? 7.0 : slot[0].satz;
    // Left-aligned in 17 characters, so the first ten hold the number and trailing blanks, which
    // set() trims: "7,00" without the leading zeros of the amounts around it.
    r.set(246, 10, formatFixed(QStringLiteral("%-17.2f"), satz246).left(10));
    r.set(263, 10, betrag(slot[0].mwst + slot[1].mwst + slot[2].mwst));
    r.set(273, 10, betrag(sumNetto));
    r.set(283, 10, betrag(slot[0].netto));
    r.set(293, 10, betrag(slot[1].netto));
    r.set(303, 10, betrag(slot[2].netto));
    r.end();
}

} // namespace kh::khedi
