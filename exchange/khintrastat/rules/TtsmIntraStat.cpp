/*
 * Builds the XML message as UTF-8 in one growing buffer and converts it to ISO-8859-1 when it is
 * fetched or saved. ErzeugeKopf writes the header and leaves "nachricht" open, the Beginne methods
 * open a segment inside it, and the Schreibe methods append one record each from the public
 * position structs. The stack m_open says where the writer stands, and with it misplaced segments
 * and records are skipped. Text is written at once, so later changes to the structs do not reach
 * what is already in the buffer. The Pruefe methods only fill Fehlliste; acting on the result is
 * left to the caller.
 */
#include "exchange/khintrastat/rules/TtsmIntraStat.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace kh::khintrastat {

namespace {

// ISO-8859-1 bytes; a character beyond it as a numeric character reference.
// (Only text content can hold such characters: names are ASCII.)
QByteArray latin1WithReferences(const QString& text)
{
    // Text that fits entirely into Latin-1 takes the short way out.
    const auto beyond = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x100; });
    if (beyond == text.cend())
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x100) {
            out += char(c);
            continue;
        }
        // The euro sign U+20AC becomes "&#8364;". A surrogate pair is joined into one code first,
        // so U+1F600 becomes "&#128512;" and not two references, which XML would reject.
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        out += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return out;
}

} // namespace

TtsmIntraStat::TtsmIntraStat()
{
    // The root goes onto the stack like any opened element, so that bytes() closes it at the end.
    startElement("DatML-RAW-D");
    attribute("xmlns", kDatMlNamespace);
    attribute("version", u"2.0");
    m_open << "DatML-RAW-D";
}

TtsmIntraStat::~TtsmIntraStat() = default;

void TtsmIntraStat::grow(qsizetype n)
{
    // Doubling keeps the number of reallocations low, and the second value guarantees room for n.
    // With 4097 bytes allocated, 4090 used and 20 wanted, the size becomes max(8194, 8206) = 8206.
    m_body.resize(std::max<qsizetype>(2 * m_body.size(), m_used + n + 4096));
    // resize may move the bytes, so the cached pointer is fetched again. A pointer returned by
    // reserve is good only until the next reserve.
    m_data = m_body.data();
    m_capacity = m_body.size();
}

void TtsmIntraStat::put(char c)
{
    *reserve(1) = c;
}

void TtsmIntraStat::put(const char* text)
{
    // The terminating zero is not copied; the length is kept in m_used.
    const size_t n = std::strlen(text);
    std::memcpy(reserve(qsizetype(n)), text, n);
}

void TtsmIntraStat::put(const QByteArray& bytes)
{
    std::memcpy(reserve(bytes.size()), bytes.constData(), size_t(bytes.size()));
}

void TtsmIntraStat::finishStartTag()
{
    // Has to run before anything is written inside an element, or the content would land within
    // its start tag.
    if (m_startOpen) {
        put('>');
        m_startOpen = false;
    }
}

void TtsmIntraStat::startElement(const char* name)
{
    // Closes the parent's start tag first. The name is not put on m_open, so a direct caller must
    // write the matching endElement itself; open() is the variant that remembers it.
    finishStartTag();
    put('<');
    put(name);
    m_startOpen = true;
}

void TtsmIntraStat::attribute(const char* name, QStringView value)
{
    // Valid only directly after startElement or another attribute, while the start tag is still
    // open.
    put(' ');
    put(name);
    put("=\"");
    escaped(value, true);
    put('"');
}

void TtsmIntraStat::attribute(const char* name, const char* ascii)
{
    // The fast path below copies the bytes unescaped. A value with special characters goes to the
    // QStringView overload, which escapes it.
    if (std::strpbrk(ascii, "<>&\"\t\n\r") != nullptr) {
        attribute(name, QString::fromLatin1(ascii));
        return;
    }
    put(' ');
    put(name);
    put("=\"");
    put(ascii);
    put('"');
}

void TtsmIntraStat::characters(QStringView text)
{
    // Ends the start tag even for an empty text, so an empty value appears as "<wert></wert>" and
    // not as "<wert/>".
    finishStartTag();
    escaped(text, false);
}

void TtsmIntraStat::endElement(const char* name)
{
    // Nothing was written since the start tag, so the short form is used, as for the "test"
    // element in ErzeugeKopf.
    if (m_startOpen) {
        put("/>");
        m_startOpen = false;
        return;
    }
    put("</");
    put(name);
    put('>');
}

void TtsmIntraStat::escaped(QStringView text, bool attribute)
{
    // Unchanged characters are collected into runs and copied in one go. For "A&B" the ampersand
    // at index 1 flushes "A", writes "&amp;" and sets plain to 2; the flush after the loop writes
    // "B".
    qsizetype plain = 0; // start of the run not yet written
    const auto flush = [&](qsizetype upTo) {
        if (upTo <= plain)
            return;
        const QStringView run = text.sliced(plain, upTo - plain);
        // ASCII needs exactly one byte per character, so it is narrowed straight into the buffer
        // without a temporary.
        if (QtPrivate::isAscii(run)) {
            std::copy(run.utf16(), run.utf16() + run.size(), reserve(run.size()));
        } else {
            put(run.toUtf8());
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* replacement = nullptr;
        bool drop = false;
        switch (c) {
        case u'<': replacement = "&lt;"; break;
        case u'>': replacement = "&gt;"; break;
        case u'&': replacement = "&amp;"; break;
        case u'"': replacement = "&quot;"; break;
        // In an attribute a parser would turn raw tabs and line breaks into spaces, so they are
        // written as references. In text they stay as they are.
        case u'\t': replacement = attribute ? "&#9;" : nullptr; break;
        case u'\n': replacement = attribute ? "&#10;" : nullptr; break;
        case u'\r': replacement = attribute ? "&#13;" : nullptr; break;
        case 0xFFFE: case 0xFFFF: drop = true; break;
        default:
            if (c < 0x20) {
                drop = true;
            } else if (QChar::isHighSurrogate(c)) {
                // Stepping over the low half keeps a pair within one run, so toUtf8 never sees
                // half a character.
                if (i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i; // a pair: written with the run
                else
                    drop = true;
            } else if (QChar::isLowSurrogate(c)) {
                drop = true;
            }
            break;
        }
        if (!replacement && !drop)
            continue;
        flush(i);
        if (replacement)
            put(replacement);
        // The next run starts behind the replaced or dropped character.
        plain = i + 1;
    }
    flush(text.size());
}

void TtsmIntraStat::open(const char* name)
{
    startElement(name);
    // The stack holds the pointer, not a copy, so the name must outlive the element; string
    // literals do.
    m_open << name;
}

void TtsmIntraStat::close()
{
    if (m_open.isEmpty())
        return;
    endElement(m_open.takeLast());
}

void TtsmIntraStat::textElement(const char* name, const QString& text)
{
    startElement(name);
    characters(text);
    endElement(name);
}

void TtsmIntraStat::kennung(const char* klasse, const QString& text)
{
    // The attribute has to come before the text, because characters() ends the start tag. The same
    // holds for hmm and mm.
    startElement("kennung");
    attribute("klasse", klasse);
    characters(text);
    endElement("kennung");
}

void TtsmIntraStat::hmm(const char* name, const QString& wert)
{
    // Gives for example <hmm name="Bezugsjahr"><wert>2024</wert></hmm>.
    startElement("hmm");
    attribute("name", name);
    textElement("wert", wert);
    endElement("hmm");
}

void TtsmIntraStat::mm(const char* name, const QString& wert)
{
    startElement("mm");
    attribute("name", name);
    textElement("wert", wert);
    endElement("mm");
}

void TtsmIntraStat::ErzeugeKopf(bool test)
{
    m_test = test;
    if (test) {
        open("optionen");
        startElement("test");
        attribute("kennung", u"100");
        endElement("test");
        close();
        // Replaces the caller's value in the record itself, before it is written below. PruefeKopf
        // runs earlier and wants this field filled for a test too.
        tBerichtsEmpf.Materialnr = QStringLiteral("XGTEST");
    }
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = uhr ? uhr() : QDateTime::currentDateTime();
    open("protokoll");
    open("dokumentinstanz");
    textElement("datum", now.date().toString(QStringLiteral("yyyyMMdd")));
    textElement("uhrzeit", now.time().toString(QStringLiteral("HHmmss")));
    open("anwendung");
    textElement("anwendungsname", QStringLiteral("KISTENHOF2000"));
    textElement("version", QStringLiteral("3.0"));
    close();
    close();
    close();

    open("absender");
    kennung("MELDID", tAbsender.meldID);
    open("identifikation");
    open("identitaet");
    open("organisation");
    textElement("name", tAbsender.name);
    close();
    close();
    open("adresse");
    textElement("strasse", tAbsender.str);
    textElement("hausnummer", tAbsender.hausnummer);
    textElement("postleitzahl", tAbsender.plz);
    textElement("ort", tAbsender.ort);
    close();
    close();
    open("kontakt");
    open("identitaet");
    open("person");
    textElement("nachname", tAbsender.persname);
    close();
    close();
    textElement("telefon", tAbsender.tel);
    close();
    close();

    open("empfaenger");
    kennung("STAID", tEmpfaenger.StaID);
    close();

    // Stays open when the method returns: the segments are written into it.
    open("nachricht");
    open("erhebung");
    kennung("ERHID", tErhebung.ErhID);
    close();
    open("berichtszeitraum");
    textElement("jahr", tErhebung.ErhJahr);
    textElement("monat", tErhebung.ErhMonat);
    close();
    open("berichtsempfaenger");
    kennung("STAID", tBerichtsEmpf.StaID);
    close();
    open("material");
    kennung("INTRASTAT", tBerichtsEmpf.Materialnr);
    close();
    hmm("BerichtseinheitID", tBerichtsEmpf.BerichtseinheitsID);
    // Covers a caller that skipped PruefeKopf, which puts the same word into the record.
    hmm("Bemerkungen", tBerichtsEmpf.Bemerkungen.isEmpty() ? QStringLiteral("leer") : tBerichtsEmpf.Bemerkungen.str());
}

bool TtsmIntraStat::imDatensegment() const
{
    // Compares the text, since equal literals need not share one address.
    return !m_open.isEmpty() && std::strcmp(m_open.last(), "datensegment") == 0;
}

void TtsmIntraStat::zuNachricht()
{
    // After a first segment the stack is root, "nachricht", "segment", "datensegment", and the
    // last two are closed. Without a "nachricht" the loop stops at the root.
    while (!m_open.isEmpty() && std::strcmp(m_open.last(), "nachricht") != 0 && m_open.size() > 1)
        close();
}

void TtsmIntraStat::beginneSegment(const QString& richtung)
{
    zuNachricht();
    if (m_open.isEmpty() || std::strcmp(m_open.last(), "nachricht") != 0)
        return; // no header written: nowhere to put a segment
    // The direction is set here, overriding the caller's value; year and month must already be in
    // the record. PruefeEingang and PruefeVersendung compare against it, so they belong after the
    // segment's start.
    tVerkehrsRichtung.Verkehrsrichtung = richtung;
    open("segment");
    hmm("Verkehrsrichtung", tVerkehrsRichtung.Verkehrsrichtung);
    hmm("Bezugsjahr", tVerkehrsRichtung.BezugsJahr);
    hmm("Bezugsmonat", tVerkehrsRichtung.BezugsMonat);
    // Left open for the records; the next segment or bytes() closes it.
    open("datensegment");
}

void TtsmIntraStat::BeginneEingang() { beginneSegment(QStringLiteral("E")); }
void TtsmIntraStat::BeginneVersendung() { beginneSegment(QStringLiteral("V")); }

void TtsmIntraStat::SchreibeEingang()
{
    // Without an open segment the record is silently dropped. Missing values are not tested here,
    // that is PruefeEingang's part.
    if (!imDatensegment())
        return;
    // The record is not cleared after writing, so a field the caller does not set again carries
    // over into the next line.
    const TPositionEingang& p = tPositionEingang;
    startElement("satz");
    mm("Belegnummer", p.Belegnummer);
    mm("Geschaeftsart", p.Geschaeftsart);
    mm("Verkehrszweig", p.Verkehrszweig);
    mm("Versendungsland", p.Versendungsland);
    mm("Ursprungsland", p.Ursprungsland);
    mm("Bestimmungsregion", p.Bestimmungsregion);
    mm("Warenbezeichnung", p.Warenbezeichnung);
    mm("Warennummer", p.Warennummer);
    mm("Eigenmasse", p.Eigenmasse);
    mm("Rechnungsbetrag", p.Rechnungsbetrag);
    mm("StatistischerWert", p.StatistischerWert);
    // Written even when empty; the checks do not ask for it.
    mm("MengeInBesondererME", p.MengeInBesondererME);
    endElement("satz");
}

void TtsmIntraStat::SchreibeVersendung()
{
    if (!imDatensegment())
        return;
    const TPositionAusgang& p = tPositionAusgang;
    startElement("satz");
    mm("Belegnummer", p.Belegnummer);
    mm("Geschaeftsart", p.Geschaeftsart);
    mm("Verkehrszweig", p.Verkehrszweig);
    // Dispatches name the country of destination and the region of origin, where arrivals have two
    // countries and the region of destination.
    mm("Bestimmungsland", p.Bestimmungsland);
    mm("Ursprungsregion", p.Ursprungsregion);
    mm("Warenbezeichnung", p.Warenbezeichnung);
    mm("Warennummer", p.Warennummer);
    mm("Eigenmasse", p.Eigenmasse);
    mm("Rechnungsbetrag", p.Rechnungsbetrag);
    mm("StatistischerWert", p.StatistischerWert);
    mm("MengeInBesondererME", p.MengeInBesondererME);
    endElement("satz");
}

bool TtsmIntraStat::PruefeKopf()
{
    Fehlliste.clear();
    // An empty remark is filled in rather than reported, so it never fails the check below.
    if (tBerichtsEmpf.Bemerkungen.isEmpty())
        tBerichtsEmpf.Bemerkungen = QStringLiteral("leer");
    // The table refers to the records without copying them. Only emptiness is tested: a value cut
    // to its maximum length passes, and so does one of blanks.
    const struct
    {
        const char* name;
        const QString& value;
    } checks[] = {
        {"tAbsender.meldID", tAbsender.meldID},
        {"tAbsender.name", tAbsender.name},
        {"tAbsender.str", tAbsender.str},
        {"tAbsender.hausnummer", tAbsender.hausnummer},
        {"tAbsender.plz", tAbsender.plz},
        {"tAbsender.ort", tAbsender.ort},
        {"tAbsender.persname", tAbsender.persname},
        {"tAbsender.tel", tAbsender.tel},
        {"tEmpfaenger.StaID", tEmpfaenger.StaID},
        {"tErhebung.ErhID", tErhebung.ErhID},
        {"tErhebung.ErhJahr", tErhebung.ErhJahr},
        {"tErhebung.ErhMonat", tErhebung.ErhMonat},
        {"tBerichtsEmpf.StaID", tBerichtsEmpf.StaID},
        {"tBerichtsEmpf.Materialnr", tBerichtsEmpf.Materialnr},
        {"tBerichtsEmpf.BerichtseinheitsID", tBerichtsEmpf.BerichtseinheitsID},
        {"tBerichtsEmpf.Bemerkungen", tBerichtsEmpf.Bemerkungen},
    };
    for (const auto& c : checks)
        if (c.value.isEmpty())
            Fehlliste << QLatin1String(c.name);
    return Fehlliste.isEmpty();
}

void TtsmIntraStat::pruefeRichtung(const char* erwartet)
{
    // Adds to Fehlliste without clearing it, so the caller clears first.
    if (tVerkehrsRichtung.Verkehrsrichtung.str() != QLatin1String(erwartet))
        Fehlliste << QStringLiteral("tVerkehrsRichtung.Verkehrsrichtung");
    if (tVerkehrsRichtung.BezugsJahr.isEmpty())
        Fehlliste << QStringLiteral("tVerkehrsRichtung.BezugsJahr");
    if (tVerkehrsRichtung.BezugsMonat.isEmpty())
        Fehlliste << QStringLiteral("tVerkehrsRichtung.BezugsMonat");
}

bool TtsmIntraStat::PruefeEingang()
{
    // Each check starts the list afresh; read it before checking the next line.
    Fehlliste.clear();
    pruefeRichtung("E");
    const TPositionEingang& p = tPositionEingang;
    const struct
    {
        const char* name;
        const QString& value;
    } checks[] = {
        {"Belegnummer", p.Belegnummer},
        {"Geschaeftsart", p.Geschaeftsart},
        {"Verkehrszweig", p.Verkehrszweig},
        {"Versendungsland", p.Versendungsland},
        {"Ursprungsland", p.Ursprungsland},
        {"Bestimmungsregion", p.Bestimmungsregion},
        {"Warenbezeichnung", p.Warenbezeichnung},
        {"Warennummer", p.Warennummer},
        {"Eigenmasse", p.Eigenmasse},
        {"Rechnungsbetrag", p.Rechnungsbetrag},
        {"StatistischerWert", p.StatistischerWert},
    };
    // MengeInBesondererME is not in the table and may stay empty.
    for (const auto& c : checks)
        if (c.value.isEmpty())
            Fehlliste << QStringLiteral("tPositionEingang.") + QLatin1String(c.name);
    return Fehlliste.isEmpty();
}

bool TtsmIntraStat::PruefeVersendung()
{
    Fehlliste.clear();
    // Expects "V", so a dispatch checked while an arrivals segment is open fails.
    pruefeRichtung("V");
    const TPositionAusgang& p = tPositionAusgang;
    const struct
    {
        const char* name;
        const QString& value;
    } checks[] = {
        {"Belegnummer", p.Belegnummer},
        {"Geschaeftsart", p.Geschaeftsart},
        {"Verkehrszweig", p.Verkehrszweig},
        {"Bestimmungsland", p.Bestimmungsland},
        {"Ursprungsregion", p.Ursprungsregion},
        {"Warenbezeichnung", p.Warenbezeichnung},
        {"Warennummer", p.Warennummer},
        {"Eigenmasse", p.Eigenmasse},
        {"Rechnungsbetrag", p.Rechnungsbetrag},
        {"StatistischerWert", p.StatistischerWert},
    };
    for (const auto& c : checks)
        if (c.value.isEmpty())
            Fehlliste << QStringLiteral("tPositionAusgang.") + QLatin1String(c.name);
    return Fehlliste.isEmpty();
}

QByteArray TtsmIntraStat::bytes()
{
    // Finishes the message for good: the stack is empty afterwards, so later segments and records
    // are ignored. A second call returns the same bytes.
    while (!m_open.isEmpty())
        close();
    QByteArray out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n");
    // Plain ASCII is the same in both encodings.
    const QByteArrayView body(m_body.constData(), m_used);
    if (QtPrivate::isAscii(QLatin1StringView(body)))
        out += body;
    else
        out += latin1WithReferences(QString::fromUtf8(body));
    return out;
}

bool TtsmIntraStat::Speichern(const QString& dateiname)
{
    // Clears the cause of an earlier attempt, so fehler() speaks of this one.
    m_fehler.clear();
    const QByteArray data = bytes();
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(dateiname);
    if (!file.open(QIODevice::WriteOnly)) {
        m_fehler = file.errorString();
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        // The cause is taken before the writing is cancelled.
        m_fehler = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace kh::khintrastat
