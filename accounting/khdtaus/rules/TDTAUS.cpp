/*
 * Turns payments into the bytes of a DTAUS file, whose fixed-width records fill blocks of 128
 * bytes. The payment buffer is checked and cleaned, then fills a new C record or refills a posted
 * one, and the trailer sums are adjusted in the same step. Bank code, account and company name
 * from the header are copied into every C record, so their setters also update records already
 * posted. The layout tables fix all field positions. The usual order is to start a file, set its
 * header, then start, fill and post one buffer per payment, and save last.
 */
#include "accounting/khdtaus/rules/TDTAUS.h"

#include "core/base/RecordLayout.h"

#include <QBuffer>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kh::dtaus {

namespace {

constexpr int TextTeil = 27;          // characters of one name, purpose or originator part
// Two of these parts fit into the constant block, the other thirteen need four segments of four
// slots each.
constexpr int MaxTeile = 15;          // extension parts of one C record
constexpr int MaxZweckTeile = 13;     // of which "02" (purpose)
constexpr std::int64_t MaxCent = 99'999'999'999;   // eleven digits: 999 999 999,99

// Positions count from 1 here; platz() turns them into byte offsets.
LayoutField num(const char* name, int pos, int len)
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.kind = FieldKind::Number;
    f.position = pos;
    f.length = len;
    f.pad = QLatin1Char('0');
    f.align = FieldAlign::Right;
    return f;
}

// Kind, pad and alignment stay at the defaults of LayoutField.
LayoutField alpha(const char* name, int pos, int len)
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.position = pos;
    f.length = len;
    return f;
}

// The fields lie end to end and cover 128 characters: BLZ starts at 8 with length 8, so
// BLZErsteller starts at 16. Changing one length means moving every later position.
const RecordLayout& layoutA()
{
    static const RecordLayout l = RecordLayout::fixed({
        num("Laenge", 1, 4), alpha("Satzart", 5, 1), alpha("Gutschrift", 6, 1), alpha("Kunde", 7, 1),
        num("BLZ", 8, 8), num("BLZErsteller", 16, 8), alpha("Name", 24, 27), alpha("Datum", 51, 6),
        alpha("Leer1", 57, 4), num("Konto", 61, 10), num("Referenz", 71, 10), alpha("Leer2", 81, 15),
        alpha("Ausfuehrung", 96, 8), alpha("Leer3", 104, 24), alpha("Waehrung", 128, 1),
    });
    return l;
}

// Covers 256 characters, two blocks. cPlaetze() looks these fields up by their text, so a name
// changed here must be changed there too.
const RecordLayout& layoutCKonstant()
{
    static const RecordLayout l = RecordLayout::fixed({
        num("Laenge", 1, 4), alpha("Satzart", 5, 1), num("BLZErst", 6, 8), num("BLZ", 14, 8),
        num("Konto", 22, 10), num("Kundennummer", 32, 13), alpha("Textschluessel", 45, 5),
        alpha("Leer1", 50, 1), num("BetragDM", 51, 11), num("AuftrBLZ", 62, 8), num("AuftrKonto", 70, 10),
        num("BetragEuro", 80, 11), alpha("Leer2", 91, 3), alpha("Name", 94, 27), alpha("Leer3", 121, 8),
        alpha("Auftraggeber", 129, 27), alpha("Zweck", 156, 27), alpha("Waehrung", 183, 1),
        alpha("Leer4", 184, 2), num("Teile", 186, 2), alpha("Typ1", 188, 2), alpha("Text1", 190, 27),
        alpha("Typ2", 217, 2), alpha("Text2", 219, 27), alpha("Leer5", 246, 11),
    });
    return l;
}

// One extension segment of 128 characters with four slots of type and text; its positions count
// from the start of the segment, not of the record.
const RecordLayout& layoutCSegment()
{
    static const RecordLayout l = RecordLayout::fixed({
        alpha("Typ1", 1, 2), alpha("Text1", 3, 27), alpha("Typ2", 30, 2), alpha("Text2", 32, 27),
        alpha("Typ3", 59, 2), alpha("Text3", 61, 27), alpha("Typ4", 88, 2), alpha("Text4", 90, 27),
        alpha("Leer", 117, 12),
    });
    return l;
}

const RecordLayout& layoutE()
{
    static const RecordLayout l = RecordLayout::fixed({
        num("Laenge", 1, 4), alpha("Satzart", 5, 1), alpha("Leer1", 6, 5), num("Anzahl", 11, 7),
        num("SummeDM", 18, 13), num("SummeKonto", 31, 17), num("SummeBLZ", 48, 17), num("SummeEuro", 65, 13),
        alpha("Leer2", 78, 51),
    });
    return l;
}

QString zahl(std::int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// A line of the layout as bytes; after cleaning only ASCII is left.
void append(QByteArray& out, const RecordLayout& layout, const LayoutRecord& r)
{
    out += layout.write(r).toLatin1();
}

// The raw value of a Currency counts ten-thousandths, so 12.34 has the raw value 123400 and gives
// 1234. Rounding to two places comes first, because the division alone would simply cut off
// further decimals.
std::int64_t cents(Currency amount)
{
    return amount.rounded(2).raw() / 100;
}

QString betragText(Currency amount)
{
    return amount.toGermanString(2, true);
}

} // namespace

// "Müller & Söhne" becomes "MUELLER & SOEHNE", so the result can be longer than the input and
// lengths must be measured afterwards. Leading and trailing blanks are reduced but not trimmed. A
// second pass can change the result: the two blanks left of "A # B" would shrink to one.
static QByteArray bereinigt(const QString& text)
{
    // One pass: line breaks count as blanks, upper case, umlauts and "ß"
    // spelled out, runs of blanks reduced to one, then all else outside the
    // DTAUS characters dropped (so "A # B" keeps its two blanks).
    QByteArray out;
    out.reserve(text.size() + 4);
    bool blank = false;
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u == '\r' || u == '\n')
            u = ' ';
        if (u == ' ') {
            if (!blank)
                out += ' ';
            blank = true;
            continue;
        }
        // Cleared before the character is judged, so even one that is dropped below ends a run of
        // blanks.
        blank = false;
        if (u >= 'a' && u <= 'z') {
            out += char(u - 'a' + 'A');
            continue;
        }
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '$' || u == '%' || u == '&' || u == '+'
            || u == ',' || u == '-' || u == '.' || u == '/') {
            out += char(u);
            continue;
        }
        // Handled before toUpper(), which works on a single character and leaves "ß" as it is.
        if (u == 0x00DF) {
            out += "SS";
            continue;
        }
        const char16_t up = QChar(u).toUpper().unicode();
        if (up == 0x00C4)
            out += "AE";
        else if (up == 0x00D6)
            out += "OE";
        else if (up == 0x00DC)
            out += "UE";
    }
    return out;
}

QString TextBereinigen(const QString& text)
{
    return QString::fromLatin1(bereinigt(text));
}

// "12-34 5" with width 10 gives "0000123405": the hyphen goes and the blank turns into a zero. An
// empty text gives only zeros.
QString NumerischesFeld(const QString& value, int width)
{
    QString digits;
    digits.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char(' '))
            digits += QLatin1Char('0');
        else if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    }
    if (digits.size() > width)
        return digits.left(width);
    return digits.rightJustified(width, QLatin1Char('0'));
}

QString PruefeBLZ(qint64 blz)
{
    if (blz < 10'000'000 || blz > 89'999'999)
        return QStringLiteral("Bankleitzahl %1 ungültig (zulässig 10000000 bis 89999999)").arg(blz);
    return {};
}

// Blanks around the number are accepted, blanks inside it are not. Comparing with '0' to '9'
// admits ASCII digits only, whereas QChar::isDigit() would also accept digits of other scripts.
QString PruefeKonto(const QString& konto)
{
    const QString t = konto.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 10;
    for (QChar c : t)
        ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
    if (!ok)
        return QStringLiteral("Kontonummer \"%1\" ungültig (1 bis 10 Ziffern)").arg(konto);
    return {};
}

// The check runs on the rounded cents, the same value the record will carry: 0.004 is above zero
// but rounds to 0 cents and is refused.
QString PruefeBetrag(Currency betrag)
{
    const std::int64_t c = cents(betrag);
    if (c <= 0 || c > MaxCent)
        return QStringLiteral("Betrag %1 ungültig (größer 0 und höchstens 999.999.999,99)").arg(betragText(betrag));
    return {};
}

// Counts the cleaned text, in which an umlaut takes two places: 50 characters with five umlauts
// make 55 and are refused, as 54 is the limit. An empty name passes.
QString PruefeName(const QString& name)
{
    const int n = int(bereinigt(name).size());
    if (n > 2 * TextTeil)
        return QStringLiteral("Name \"%1\" zu lang (%2 Zeichen, höchstens %3)").arg(name).arg(n).arg(2 * TextTeil);
    return {};
}

// Positions 4, 6 and 7 have no key either. fuelle() relies on the empty result to recognise a
// position it must not take over.
QString Textschluessel(int position)
{
    switch (position) {
    case 0: return QStringLiteral("04000");
    case 1: return QStringLiteral("05000");
    case 2: return QStringLiteral("05005");
    case 3: return QStringLiteral("05006");
    case 5: return QStringLiteral("05015");
    case 8: return QStringLiteral("51000");
    case 9: return QStringLiteral("53000");
    case 10: return QStringLiteral("54000");
    default: return {};
    }
}

// ---- A record

tDTA_Satz_A::tDTA_Satz_A()
    : Erstellungsdatum(QDate::currentDate()), Ausfuehrungstermin(QDate::currentDate())
{
}

QByteArray tDTA_Satz_A::bild() const
{
    LayoutRecord r;
    r[QStringLiteral("Laenge")] = QStringLiteral("0128");
    r[QStringLiteral("Satzart")] = QStringLiteral("A");
    r[QStringLiteral("Gutschrift")] = Lastschriften ? QStringLiteral("L") : QStringLiteral("G");
    r[QStringLiteral("Kunde")] = Kundendiskette ? QStringLiteral("K") : QStringLiteral("B");
    r[QStringLiteral("BLZ")] = zahl(BLZ, 8);
    r[QStringLiteral("BLZErsteller")] = QStringLiteral("00000000");
    r[QStringLiteral("Name")] = Name;
    r[QStringLiteral("Datum")] = Erstellungsdatum.toString(QStringLiteral("ddMMyy"));
    r[QStringLiteral("Konto")] = Kontonummer;
    r[QStringLiteral("Referenz")] = Referenznummer;
    r[QStringLiteral("Ausfuehrung")] = Ausfuehrungstermin.toString(QStringLiteral("ddMMyyyy"));
    r[QStringLiteral("Waehrung")] = Waehrung == t_Waehrung::Euro ? QStringLiteral("1") : QString();
    QByteArray out;
    append(out, layoutA(), r);
    return out;
}

// ---- C record

void tDTA_Satz_C::setTexte(const QString& name, const QString& zweck, const QString& auftraggeber)
{
    setTexteBereinigt(bereinigt(name), bereinigt(zweck), bereinigt(auftraggeber));
}

// Stores the texts and works out how many extension parts each needs beyond its first 27
// characters, which have their own field in the constant block. AnzahlTeile(), Satzlaenge() and
// schreibeBild() build on these counts, so the texts must not change without passing through here.
void tDTA_Satz_C::setTexteBereinigt(QByteArray name, QByteArray zweck, QByteArray auftraggeber)
{
    m_name = std::move(name);
    m_zweck = std::move(zweck);
    m_auftraggeber = std::move(auftraggeber);
    // Up to 27 characters need no extension, 28 to 54 need one, 55 need two. Subtracting 1 keeps a
    // text of exactly 54 characters from claiming an empty second part.
    auto teile = [](const QByteArray& t) { return t.size() <= TextTeil ? 0 : int((t.size() - 1) / TextTeil); };
    // One name part and one originator part at most (the checks and the
    // header keep both texts within two parts); the purpose takes what is
    // left of the fifteen, at most thirteen.
    m_teileName = std::min(1, teile(m_name));
    m_teileAuftraggeber = std::min(1, teile(m_auftraggeber));
    m_teileZweck = std::min({teile(m_zweck), MaxZweckTeile, MaxTeile - m_teileName - m_teileAuftraggeber});
}

std::vector<tDTA_Erweiterung> tDTA_Satz_C::Erweiterungen() const
{
    std::vector<tDTA_Erweiterung> out;
    // Counting starts at 1 because piece 0 stands in the constant block. A purpose of 60
    // characters has two parts, characters 27 to 53 and 54 to 59, counted from 0.
    auto add = [&](const char* typ, const QByteArray& text, int n) {
        for (int i = 1; i <= n; ++i)
            out.push_back({QString::fromLatin1(typ), QString::fromLatin1(text.mid(i * TextTeil, TextTeil))});
    };
    add("01", m_name, m_teileName);
    add("02", m_zweck, m_teileZweck);
    add("03", m_auftraggeber, m_teileAuftraggeber);
    return out;
}

namespace {

// A field of the constant block as its layout places it, resolved once by name.
struct Platz
{
    int pos = 0;
    int len = 0;
    char pad = ' ';
    bool rechts = false;
};

// Converts the 1-based layout position to an offset. A name the layout lacks raises LayoutError as
// soon as the places are first resolved, rather than writing to a wrong position.
Platz platz(const RecordLayout& layout, const char* name)
{
    for (const LayoutField& f : layout.fields())
        if (f.name == QLatin1String(name))
            return {f.position - 1, f.length, char(f.pad.toLatin1()), f.align == FieldAlign::Right};
    throw LayoutError(std::string("Feld ") + name + " fehlt im Satzaufbau");
}

// Writes a value into its place of a blank record image: padded and aligned
// as the layout says; longer than the field is an error, never cut.
void setze(char* satz, const Platz& p, const char* v, int n)
{
    if (n > p.len)
        throw LayoutError("Wert zu lang für Feld an Position " + std::to_string(p.pos + 1));
    char* f = satz + p.pos;
    // The whole field is padded first and the value laid over it; the other way round the padding
    // would wipe the value out.
    std::memset(f, p.pad, size_t(p.len));
    std::memcpy(p.rechts ? f + (p.len - n) : f, v, size_t(n));
}

void setze(char* satz, const Platz& p, const QByteArray& v)
{
    setze(satz, p, v.constData(), int(v.size()));
}

// The field length is only a minimum width for snprintf: 3 in a field of two gives "03", while a
// number with too many digits comes out longer and makes setze() throw.
void setzeZahl(char* satz, const Platz& p, std::int64_t v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", p.len, static_cast<long long>(v));
    setze(satz, p, buf, n);
}

struct CPlaetze
{
    Platz laenge, satzart, blzErst, blz, konto, kundennummer, textschluessel, betragDM, auftrBLZ, auftrKonto,
        betragEuro, name, auftraggeber, zweck, waehrung, teile, typ[2], text[2];
    Platz segTyp[4], segText[4];
};

// The lookup by name runs on the first call only; later calls return the same table, which spares
// a search per field for each payment.
const CPlaetze& cPlaetze()
{
    static const CPlaetze p = [] {
        const RecordLayout& k = layoutCKonstant();
        const RecordLayout& s = layoutCSegment();
        CPlaetze c;
        c.laenge = platz(k, "Laenge");
        c.satzart = platz(k, "Satzart");
        c.blzErst = platz(k, "BLZErst");
        c.blz = platz(k, "BLZ");
        c.konto = platz(k, "Konto");
        c.kundennummer = platz(k, "Kundennummer");
        c.textschluessel = platz(k, "Textschluessel");
        c.betragDM = platz(k, "BetragDM");
        c.auftrBLZ = platz(k, "AuftrBLZ");
        c.auftrKonto = platz(k, "AuftrKonto");
        c.betragEuro = platz(k, "BetragEuro");
        c.name = platz(k, "Name");
        c.auftraggeber = platz(k, "Auftraggeber");
        c.zweck = platz(k, "Zweck");
        c.waehrung = platz(k, "Waehrung");
        c.teile = platz(k, "Teile");
        c.typ[0] = platz(k, "Typ1");
        c.text[0] = platz(k, "Text1");
        c.typ[1] = platz(k, "Typ2");
        c.text[1] = platz(k, "Text2");
        const char* st[] = {"Typ1", "Typ2", "Typ3", "Typ4"};
        const char* sx[] = {"Text1", "Text2", "Text3", "Text4"};
        for (int i = 0; i < 4; ++i) {
            c.segTyp[i] = platz(s, st[i]);
            c.segText[i] = platz(s, sx[i]);
        }
        return c;
    }();
    return p;
}

} // namespace

// Appends one record to the shared buffer: 256 bytes plus 128 for each group of up to four parts
// beyond the first two. Everything starts as blanks, so unused slots and filler fields need no
// further step.
void tDTA_Satz_C::schreibeBild(QByteArray& out) const
{
    // The C record is the file's bulk: its fields go straight into their
    // places of the layout instead of through a record of named texts.
    const CPlaetze& p = cPlaetze();
    const int teile = AnzahlTeile();
    // Rounds up to whole segments: 3 to 6 parts need one, 7 need two, 15 need four.
    const int segmente = teile > 2 ? (teile - 2 + 3) / 4 : 0;
    const qsizetype start = out.size();
    out.append(256 + 128 * segmente, ' ');
    // Taken only after the append, since growing the buffer may move its memory. Nothing may be
    // appended to out while this pointer is in use.
    char* satz = out.data() + start;
    // This length counts the parts in use, not the bytes written: with three parts it is 187 + 3 *
    // 29 = 274, while the record takes up 384 bytes.
    setzeZahl(satz, p.laenge, Satzlaenge());
    setze(satz, p.satzart, "C", 1);
    setzeZahl(satz, p.blzErst, 0);
    setzeZahl(satz, p.blz, BLZ);
    setze(satz, p.konto, Kontonummer.toLatin1());
    char kn[16];
    // The number gets eleven digits between two zeros: 12345 becomes "0000000123450".
    std::snprintf(kn, sizeof kn, "0%011lld", static_cast<long long>(Kundennummer));
    // Overwrites the terminating null that snprintf left after twelve characters, so the length 13
    // has to be passed along explicitly.
    kn[12] = '0';
    setze(satz, p.kundennummer, kn, 13);
    setze(satz, p.textschluessel, kh::dtaus::Textschluessel(Textschluessel).toLatin1());
    setzeZahl(satz, p.betragDM, CentDM);
    setzeZahl(satz, p.auftrBLZ, AuftraggeberBLZ);
    setze(satz, p.auftrKonto, AuftraggeberKonto.toLatin1());
    setzeZahl(satz, p.betragEuro, CentEuro);
    setze(satz, p.name, m_name.left(TextTeil));
    setze(satz, p.auftraggeber, m_auftraggeber.left(TextTeil));
    setze(satz, p.zweck, m_zweck.left(TextTeil));
    setze(satz, p.waehrung, InEuro ? "1" : " ", 1);
    setzeZahl(satz, p.teile, teile);
    // The slot counter runs on across the three calls of teil() below, so the parts follow one
    // another without gaps and the order of the calls is their order in the file.
    int slot = 0;
    auto teil = [&](const char* typ, const QByteArray& text, int n) {
        for (int i = 1; i <= n; ++i, ++slot) {
            const char* t = text.constData() + i * TextTeil;
            // The last piece may be shorter than 27 characters; setze() pads the rest.
            const int len = int(std::min<qsizetype>(TextTeil, text.size() - i * TextTeil));
            if (slot < 2) {
                setze(satz, p.typ[slot], typ, 2);
                setze(satz, p.text[slot], t, len);
            } else {
                // Slots 0 and 1 lie in the constant block. Slot 6 gives (6 - 2) / 4 = 1, the
                // second segment at offset 384, and there (6 - 2) % 4 = 0, its first place.
                char* seg = satz + 256 + 128 * ((slot - 2) / 4);
                setze(seg, p.segTyp[(slot - 2) % 4], typ, 2);
                setze(seg, p.segText[(slot - 2) % 4], t, len);
            }
        }
    };
    teil("01", m_name, m_teileName);
    teil("02", m_zweck, m_teileZweck);
    teil("03", m_auftraggeber, m_teileAuftraggeber);
}

// ---- E record

void tDTA_Satz_E::add(const tDTA_Satz_C& c, int sign)
{
    Anzahl += sign;
    SummeDM += sign * c.CentDM;
    SummeEuro += sign * c.CentEuro;
    SummeKonto += sign * c.Kontonummer.toLongLong();
    SummeBLZ += sign * c.BLZ;
}

QByteArray tDTA_Satz_E::bild() const
{
    // A sum too wide for its field stops the output instead of being cut, because a shortened
    // control sum would no longer match the records.
    auto feld = [](std::int64_t v, int width, const char* what) {
        const QString t = QString::number(v);
        if (v < 0 || t.size() > width)
            throw DtausError(QStringLiteral("%1 %2 passt nicht in die Summenzeile").arg(QLatin1String(what), t));
        return t.rightJustified(width, QLatin1Char('0'));
    };
    LayoutRecord r;
    r[QStringLiteral("Laenge")] = QStringLiteral("0128");
    r[QStringLiteral("Satzart")] = QStringLiteral("E");
    r[QStringLiteral("Anzahl")] = feld(Anzahl, 7, "Anzahl der Zahlungen");
    r[QStringLiteral("SummeDM")] = feld(SummeDM, 13, "Summe DM");
    r[QStringLiteral("SummeKonto")] = feld(SummeKonto, 17, "Summe der Kontonummern");
    r[QStringLiteral("SummeBLZ")] = feld(SummeBLZ, 17, "Summe der Bankleitzahlen");
    r[QStringLiteral("SummeEuro")] = feld(SummeEuro, 13, "Summe Euro");
    QByteArray out;
    append(out, layoutE(), r);
    return out;
}

// ---- buffer

void tDTA_AktuellerDatensatz::setBetrag(Currency betrag)
{
    if (InEuro) {
        BetragEuro = betrag;
        BetragDM = Currency();
    } else {
        BetragDM = betrag;
        BetragEuro = Currency();
    }
}

// ---- component

TDTAUS::TDTAUS()
{
    NeueDatei();
}

TDTAUS::~TDTAUS() = default;

// Resets the header, file name and company name too, so all of them must be set after this call.
// Only the VorDemUmbenennen callback is kept.
void TDTAUS::NeueDatei(const QDate& heute)
{
    m_a = tDTA_Satz_A();
    m_a.Erstellungsdatum = heute;
    m_a.Ausfuehrungstermin = heute;
    m_e = tDTA_Satz_E();
    m_c.clear();
    m_puffer = tDTA_AktuellerDatensatz();
    m_dateiname = QStringLiteral("DTAUS0");
    m_kundenname.clear();
    m_auftraggeber.clear();
    m_gekuerzt = false;
}

// The fresh buffer has SatzNummer 0, which makes the next post append a record. The currency is
// copied at this moment, so setWaehrung() belongs before this call.
void TDTAUS::NeuerDatensatz()
{
    m_puffer = tDTA_AktuellerDatensatz();
    m_puffer.InEuro = m_a.Waehrung == t_Waehrung::Euro;
}

QString TDTAUS::Kennzeichen() const
{
    return QString(m_a.Lastschriften ? QLatin1Char('L') : QLatin1Char('G'))
        + (m_a.Kundendiskette ? QLatin1Char('K') : QLatin1Char('B'));
}

// A bank code outside the range is ignored without a message and the old one stays; 0 is allowed
// and clears it. A caller who wants to report the problem must ask PruefeBLZ() first.
void TDTAUS::setBLZ(qint64 blz)
{
    if (blz != 0 && !PruefeBLZ(blz).isEmpty())
        return;
    m_a.BLZ = blz;
    AuftraggeberUebertragen();
}

// A company name of 60 cleaned characters puts 27 into the header and 54 into the originator text,
// and sets the shortened flag. The name as entered is kept separately for Kundenname().
void TDTAUS::setKundenname(const QString& name)
{
    m_kundenname = name;
    const QByteArray clean = bereinigt(name);
    m_gekuerzt = clean.size() > 2 * TextTeil;
    m_a.Name = QString::fromLatin1(clean.left(TextTeil));
    m_auftraggeber = clean.left(2 * TextTeil).trimmed();
    AuftraggeberUebertragen();
}

void TDTAUS::setErstellungsdatum(const QDate& d)
{
    if (d.isValid())
        m_a.Erstellungsdatum = d;
}

QString TDTAUS::Kontonummer() const
{
    return m_a.Kontonummer;
}

void TDTAUS::setKontonummer(const QString& konto)
{
    m_a.Kontonummer = NumerischesFeld(konto, 10);
    AuftraggeberUebertragen();
}

// Accepts the creation date up to 15 days after it, both ends included: for a file created on 1
// March, 1 to 16 March. Other dates leave the old value without a message. The creation date must
// therefore be set first.
void TDTAUS::setAusfuehrungstermin(const QDate& d)
{
    if (!d.isValid() || d < m_a.Erstellungsdatum || d > m_a.Erstellungsdatum.addDays(15))
        return;
    m_a.Ausfuehrungstermin = d;
}

void TDTAUS::setWaehrung(t_Waehrung w)
{
    // Setting the current currency again is allowed even after payments are posted, because this
    // test comes before the one that throws.
    if (w == m_a.Waehrung)
        return;
    if (!m_c.empty())
        throw DtausError(QStringLiteral("Die Währung kann nach der ersten Zahlung nicht mehr geändert werden"));
    m_a.Waehrung = w;
}

// Each C record holds its own copy of the originator data, which would go stale when the header
// changes. The trailer is not affected, since it sums only the payee's values. Every call passes
// over all records, so setting the header before posting saves work.
void TDTAUS::AuftraggeberUebertragen()
{
    for (auto& c : m_c) {
        c->AuftraggeberBLZ = m_a.BLZ;
        c->AuftraggeberKonto = m_a.Kontonummer;
        c->setAuftraggeber(m_auftraggeber);
    }
}

// Copies the buffer and the header's originator data into a record without checking anything;
// DatensatzUebernehmen() must have done that. The name arrives already cleaned.
void TDTAUS::fuelle(tDTA_Satz_C& c, const QByteArray& name) const
{
    c.BLZ = m_puffer.BLZ;
    // Trimmed first, because NumerischesFeld() would turn an outer blank into a digit: "123 "
    // would become 1230.
    c.Kontonummer = NumerischesFeld(m_puffer.Kontonummer.trimmed(), 10);
    // For a position without a key the record keeps what it has: 1 in a new record, the earlier
    // choice in one that is being changed.
    if (!kh::dtaus::Textschluessel(m_puffer.Textschluessel).isEmpty())
        c.Textschluessel = m_puffer.Textschluessel;
    c.Kundennummer = qint64(std::llround(std::abs(m_puffer.Kundennummer)));
    c.CentDM = m_puffer.InEuro ? 0 : cents(m_puffer.BetragDM);
    c.CentEuro = m_puffer.InEuro ? cents(m_puffer.BetragEuro) : 0;
    c.InEuro = m_puffer.InEuro;
    c.AuftraggeberBLZ = m_a.BLZ;
    c.AuftraggeberKonto = m_a.Kontonummer;
    // These texts are already cleaned, so they bypass setTexte(), whose second cleaning could
    // shorten runs of blanks again.
    c.setTexteBereinigt(name, bereinigt(m_puffer.Verwendungszweck), m_auftraggeber);
}

// All checks come before the first change, so a refused payment leaves records and sums as they
// were. SatzNummer decides what follows: 0 appends, a number from 1 to the record count replaces
// that record, and any other number does nothing.
void TDTAUS::DatensatzUebernehmen()
{
    for (const QString& fehler : {PruefeBLZ(m_puffer.BLZ), PruefeKonto(m_puffer.Kontonummer),
                                  PruefeBetrag(m_puffer.Betrag())})
        if (!fehler.isEmpty())
            throw DtausError(fehler);
    // The cleaned name is kept for fuelle(), so the text is cleaned only once for a valid payment;
    // PruefeName() is called just for its message.
    const QByteArray name = bereinigt(m_puffer.Name);
    if (name.size() > 2 * TextTeil)
        throw DtausError(PruefeName(m_puffer.Name));

    if (m_puffer.SatzNummer == 0) {
        auto c = std::make_unique<tDTA_Satz_C>();
        fuelle(*c, name);
        m_e.add(*c, +1);
        m_c.push_back(std::move(c));
        // The buffer now points at its record, so posting it again corrects this payment instead
        // of adding a second one. The next payment needs NeuerDatensatz() first.
        m_puffer.SatzNummer = int(m_c.size());
        return;
    }
    if (m_puffer.SatzNummer < 1 || m_puffer.SatzNummer > int(m_c.size()))
        return;
    tDTA_Satz_C& c = *m_c[size_t(m_puffer.SatzNummer - 1)];
    // The old values must leave the sums before fuelle() overwrites them. Correcting 10.00 to
    // 12.50 takes off 1000 cents and adds 1250, and the count ends where it was.
    m_e.add(c, -1);
    fuelle(c, name);
    m_e.add(c, +1);
}

void TDTAUS::SummenBerechnen()
{
    m_e = tDTA_Satz_E();
    for (const auto& c : m_c)
        m_e.add(*c, +1);
}

QByteArray TDTAUS::Bild() const
{
    QByteArray out;
    // Only an estimate, with 256 bytes per payment; records with segments let the buffer grow
    // further.
    out.reserve(qsizetype(256 + 256 * m_c.size() + 128));
    out += m_a.bild();
    for (const auto& c : m_c)
        c->schreibeBild(out);
    out += m_e.bild();
    return out;
}

void TDTAUS::SchreibeInStream(QIODevice& stream) const
{
    const QByteArray bytes = Bild();
    // An incomplete write counts as a failure, as does the -1 that QIODevice returns on an error.
    if (stream.write(bytes) != bytes.size())
        throw DtausError(QStringLiteral("DTAUS-Datei nicht geschrieben: %1").arg(stream.errorString()));
}

void TDTAUS::Speichern() const
{
    const QByteArray bytes = Bild();   // a sum beyond its field stops here, before any file is touched
    QSaveFile f(m_dateiname);
    if (!f.open(QIODevice::WriteOnly))
        throw DtausError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(m_dateiname, f.errorString()));
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        throw DtausError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(m_dateiname, f.errorString()));
    }
    // If the callback throws, commit() is not reached; QSaveFile then discards its temporary file
    // when it is destroyed, and the old file remains.
    if (VorDemUmbenennen)
        VorDemUmbenennen();
    // The new content appears under the target name only here, so a failure up to this point
    // leaves an existing file untouched.
    if (!f.commit())
        throw DtausError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(m_dateiname, f.errorString()));
}

} // namespace kh::dtaus
