#include "exchange/khintrastat/rules/TtsmIntraStat.h"

#include <QBuffer>
#include <QSaveFile>

#include <algorithm>
#include <QXmlStreamWriter>

namespace kh::khintrastat {

namespace {

// ISO-8859-1 bytes; a character beyond it as a numeric character reference.
// (Only text content can hold such characters: names are ASCII.)
QByteArray latin1WithReferences(const QString& text)
{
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
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        out += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return out;
}

} // namespace

TtsmIntraStat::TtsmIntraStat() : m_device(std::make_unique<QBuffer>(&m_body))
{
    // The writer writes UTF-8 into memory; bytes() turns it into the file's ISO-8859-1.
    m_device->open(QIODevice::WriteOnly);
    m_xml = std::make_unique<QXmlStreamWriter>(m_device.get());
    m_xml->setAutoFormatting(false);
    m_xml->writeStartElement(QStringLiteral("DatML-RAW-D"));
    m_xml->writeAttribute(QStringLiteral("xmlns"), QLatin1String(kDatMlNamespace));
    m_xml->writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    m_open << QStringLiteral("DatML-RAW-D");
}

TtsmIntraStat::~TtsmIntraStat() = default;

void TtsmIntraStat::open(const char* name)
{
    m_xml->writeStartElement(QLatin1String(name));
    m_open << QLatin1String(name);
}

void TtsmIntraStat::close()
{
    if (m_open.isEmpty())
        return;
    m_xml->writeEndElement();
    m_open.removeLast();
}

void TtsmIntraStat::textElement(const QString& name, const QString& text)
{
    m_xml->writeTextElement(name, text);
}

void TtsmIntraStat::kennung(const char* klasse, const QString& text)
{
    m_xml->writeStartElement(QStringLiteral("kennung"));
    m_xml->writeAttribute(QStringLiteral("klasse"), QLatin1String(klasse));
    m_xml->writeCharacters(text);
    m_xml->writeEndElement();
}

void TtsmIntraStat::hmm(const char* name, const QString& wert)
{
    m_xml->writeStartElement(QStringLiteral("hmm"));
    m_xml->writeAttribute(QStringLiteral("name"), QLatin1String(name));
    textElement(QStringLiteral("wert"), wert);
    m_xml->writeEndElement();
}

void TtsmIntraStat::mm(const QString& name, const QString& wert)
{
    static const QString kMm = QStringLiteral("mm"), kName = QStringLiteral("name"), kWert = QStringLiteral("wert");
    m_xml->writeStartElement(kMm);
    m_xml->writeAttribute(kName, name);
    m_xml->writeTextElement(kWert, wert);
    m_xml->writeEndElement();
}

void TtsmIntraStat::ErzeugeKopf(bool test)
{
    m_test = test;
    if (test) {
        open("optionen");
        m_xml->writeStartElement(QStringLiteral("test"));
        m_xml->writeAttribute(QStringLiteral("kennung"), QStringLiteral("100"));
        m_xml->writeEndElement();
        close();
        tBerichtsEmpf.Materialnr = QStringLiteral("XGTEST");
    }
    const QDateTime now = uhr ? uhr() : QDateTime::currentDateTime();
    open("protokoll");
    open("dokumentinstanz");
    textElement(QStringLiteral("datum"), now.date().toString(QStringLiteral("yyyyMMdd")));
    textElement(QStringLiteral("uhrzeit"), now.time().toString(QStringLiteral("HHmmss")));
    open("anwendung");
    textElement(QStringLiteral("anwendungsname"), QStringLiteral("KISTENHOF2000"));
    textElement(QStringLiteral("version"), QStringLiteral("3.0"));
    close();
    close();
    close();

    open("absender");
    kennung("MELDID", tAbsender.meldID);
    open("identifikation");
    open("identitaet");
    open("organisation");
    textElement(QStringLiteral("name"), tAbsender.name);
    close();
    close();
    open("adresse");
    textElement(QStringLiteral("strasse"), tAbsender.str);
    textElement(QStringLiteral("hausnummer"), tAbsender.hausnummer);
    textElement(QStringLiteral("postleitzahl"), tAbsender.plz);
    textElement(QStringLiteral("ort"), tAbsender.ort);
    close();
    close();
    open("kontakt");
    open("identitaet");
    open("person");
    textElement(QStringLiteral("nachname"), tAbsender.persname);
    close();
    close();
    textElement(QStringLiteral("telefon"), tAbsender.tel);
    close();
    close();

    open("empfaenger");
    kennung("STAID", tEmpfaenger.StaID);
    close();

    open("nachricht");
    open("erhebung");
    kennung("ERHID", tErhebung.ErhID);
    close();
    open("berichtszeitraum");
    textElement(QStringLiteral("jahr"), tErhebung.ErhJahr);
    textElement(QStringLiteral("monat"), tErhebung.ErhMonat);
    close();
    open("berichtsempfaenger");
    kennung("STAID", tBerichtsEmpf.StaID);
    close();
    open("material");
    kennung("INTRASTAT", tBerichtsEmpf.Materialnr);
    close();
    hmm("BerichtseinheitID", tBerichtsEmpf.BerichtseinheitsID);
    hmm("Bemerkungen", tBerichtsEmpf.Bemerkungen.isEmpty() ? QStringLiteral("leer") : tBerichtsEmpf.Bemerkungen.str());
}

bool TtsmIntraStat::imDatensegment() const
{
    static const QString kDatensegment = QStringLiteral("datensegment");
    return !m_open.isEmpty() && m_open.last() == kDatensegment;
}

void TtsmIntraStat::zuNachricht()
{
    while (!m_open.isEmpty() && m_open.last() != QLatin1String("nachricht") && m_open.size() > 1)
        close();
}

void TtsmIntraStat::beginneSegment(const QString& richtung)
{
    zuNachricht();
    if (m_open.isEmpty() || m_open.last() != QLatin1String("nachricht"))
        return; // no header written: nowhere to put a segment
    tVerkehrsRichtung.Verkehrsrichtung = richtung;
    open("segment");
    hmm("Verkehrsrichtung", tVerkehrsRichtung.Verkehrsrichtung);
    hmm("Bezugsjahr", tVerkehrsRichtung.BezugsJahr);
    hmm("Bezugsmonat", tVerkehrsRichtung.BezugsMonat);
    open("datensegment");
}

void TtsmIntraStat::BeginneEingang() { beginneSegment(QStringLiteral("E")); }
void TtsmIntraStat::BeginneVersendung() { beginneSegment(QStringLiteral("V")); }

void TtsmIntraStat::SchreibeEingang()
{
    if (!imDatensegment())
        return;
    const TPositionEingang& p = tPositionEingang;
    static const QString kSatz = QStringLiteral("satz");
    m_xml->writeStartElement(kSatz);
    mm(QStringLiteral("Belegnummer"), p.Belegnummer);
    mm(QStringLiteral("Geschaeftsart"), p.Geschaeftsart);
    mm(QStringLiteral("Verkehrszweig"), p.Verkehrszweig);
    mm(QStringLiteral("Versendungsland"), p.Versendungsland);
    mm(QStringLiteral("Ursprungsland"), p.Ursprungsland);
    mm(QStringLiteral("Bestimmungsregion"), p.Bestimmungsregion);
    mm(QStringLiteral("Warenbezeichnung"), p.Warenbezeichnung);
    mm(QStringLiteral("Warennummer"), p.Warennummer);
    mm(QStringLiteral("Eigenmasse"), p.Eigenmasse);
    mm(QStringLiteral("Rechnungsbetrag"), p.Rechnungsbetrag);
    mm(QStringLiteral("StatistischerWert"), p.StatistischerWert);
    mm(QStringLiteral("MengeInBesondererME"), p.MengeInBesondererME);
    m_xml->writeEndElement();
}

void TtsmIntraStat::SchreibeVersendung()
{
    if (!imDatensegment())
        return;
    const TPositionAusgang& p = tPositionAusgang;
    static const QString kSatz = QStringLiteral("satz");
    m_xml->writeStartElement(kSatz);
    mm(QStringLiteral("Belegnummer"), p.Belegnummer);
    mm(QStringLiteral("Geschaeftsart"), p.Geschaeftsart);
    mm(QStringLiteral("Verkehrszweig"), p.Verkehrszweig);
    mm(QStringLiteral("Bestimmungsland"), p.Bestimmungsland);
    mm(QStringLiteral("Ursprungsregion"), p.Ursprungsregion);
    mm(QStringLiteral("Warenbezeichnung"), p.Warenbezeichnung);
    mm(QStringLiteral("Warennummer"), p.Warennummer);
    mm(QStringLiteral("Eigenmasse"), p.Eigenmasse);
    mm(QStringLiteral("Rechnungsbetrag"), p.Rechnungsbetrag);
    mm(QStringLiteral("StatistischerWert"), p.StatistischerWert);
    mm(QStringLiteral("MengeInBesondererME"), p.MengeInBesondererME);
    m_xml->writeEndElement();
}

bool TtsmIntraStat::PruefeKopf()
{
    Fehlliste.clear();
    if (tBerichtsEmpf.Bemerkungen.isEmpty())
        tBerichtsEmpf.Bemerkungen = QStringLiteral("leer");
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
    if (tVerkehrsRichtung.Verkehrsrichtung.str() != QLatin1String(erwartet))
        Fehlliste << QStringLiteral("tVerkehrsRichtung.Verkehrsrichtung");
    if (tVerkehrsRichtung.BezugsJahr.isEmpty())
        Fehlliste << QStringLiteral("tVerkehrsRichtung.BezugsJahr");
    if (tVerkehrsRichtung.BezugsMonat.isEmpty())
        Fehlliste << QStringLiteral("tVerkehrsRichtung.BezugsMonat");
}

bool TtsmIntraStat::PruefeEingang()
{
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
    for (const auto& c : checks)
        if (c.value.isEmpty())
            Fehlliste << QStringLiteral("tPositionEingang.") + QLatin1String(c.name);
    return Fehlliste.isEmpty();
}

bool TtsmIntraStat::PruefeVersendung()
{
    Fehlliste.clear();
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
    while (!m_open.isEmpty())
        close();
    QByteArray out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n");
    // Plain ASCII is the same in both encodings.
    if (std::all_of(m_body.cbegin(), m_body.cend(), [](char c) { return uchar(c) < 0x80; }))
        out += m_body;
    else
        out += latin1WithReferences(QString::fromUtf8(m_body));
    return out;
}

bool TtsmIntraStat::Speichern(const QString& dateiname)
{
    m_fehler.clear();
    const QByteArray data = bytes();
    QSaveFile file(dateiname);
    if (!file.open(QIODevice::WriteOnly)) {
        m_fehler = file.errorString();
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        m_fehler = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace kh::khintrastat
