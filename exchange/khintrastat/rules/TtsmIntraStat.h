#pragma once
// One Intrastat declaration in the statistics office's DatML-RAW-D format
// (version 2.0): the caller fills the public records, checks them, and calls
// the operations in order; the message is written as it goes, in memory,
// and saved at the end. The class knows nothing of the database.
//
// Calling order: set the header records; PruefeKopf; ErzeugeKopf; for
// arrivals BeginneEingang, then per line: set tPositionEingang,
// PruefeEingang, SchreibeEingang when it passed; dispatches likewise with
// BeginneVersendung, tPositionAusgang, PruefeVersendung, SchreibeVersendung;
// Speichern. tVerkehrsRichtung is set before each segment.
//
// The file is ISO-8859-1 as its declaration says; a character beyond it is
// written as a numeric character reference. A character XML cannot hold at
// all (a control character other than tab, line feed and carriage return, a
// lone surrogate, U+FFFE, U+FFFF) is left out.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QStringView>

#include <functional>


namespace kh::khintrastat {

// A text of at most N characters: a longer value is cut when assigned.
template <int N>
class BoundedText
{
public:
    BoundedText() = default;
    BoundedText(const QString& s) : m_text(s.left(N)) {}
    BoundedText& operator=(const QString& s)
    {
        m_text = s.left(N);
        return *this;
    }
    const QString& str() const { return m_text; }
    operator const QString&() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    static constexpr int maxLength = N;

private:
    QString m_text;
};

inline constexpr const char* kDatMlNamespace = "http://www.destatis.de/schema/datml-raw/2.0/de";

class TtsmIntraStat
{
public:
    struct TAbsender
    {
        BoundedText<15> meldID;
        BoundedText<255> name;
        BoundedText<255> str;
        BoundedText<10> hausnummer;
        BoundedText<5> plz;
        BoundedText<255> ort;
        BoundedText<255> persname;
        BoundedText<100> tel;
    } tAbsender;
    struct TEmpfaenger
    {
        BoundedText<2> StaID;
    } tEmpfaenger;
    struct TErhebung
    {
        BoundedText<4> ErhID;
        BoundedText<4> ErhJahr;
        BoundedText<2> ErhMonat;
    } tErhebung;
    struct TBerichtsEmpf
    {
        BoundedText<2> StaID;
        BoundedText<20> Materialnr;
        BoundedText<16> BerichtseinheitsID;
        BoundedText<255> Bemerkungen;
    } tBerichtsEmpf;
    struct TVerkehrsRichtung
    {
        BoundedText<1> Verkehrsrichtung;
        BoundedText<4> BezugsJahr;
        BoundedText<2> BezugsMonat;
    } tVerkehrsRichtung;
    struct TPositionEingang
    {
        BoundedText<20> Belegnummer;
        BoundedText<2> Geschaeftsart;
        BoundedText<1> Verkehrszweig;
        BoundedText<2> Versendungsland;
        BoundedText<2> Ursprungsland;
        BoundedText<2> Bestimmungsregion;
        BoundedText<255> Warenbezeichnung;
        BoundedText<8> Warennummer;
        BoundedText<11> Eigenmasse;
        BoundedText<11> Rechnungsbetrag;
        BoundedText<11> StatistischerWert;
        BoundedText<11> MengeInBesondererME;
    } tPositionEingang;
    struct TPositionAusgang
    {
        BoundedText<20> Belegnummer;
        BoundedText<2> Geschaeftsart;
        BoundedText<1> Verkehrszweig;
        BoundedText<2> Bestimmungsland;
        BoundedText<2> Ursprungsregion;
        BoundedText<255> Warenbezeichnung;
        BoundedText<8> Warennummer;
        BoundedText<11> Eigenmasse;
        BoundedText<11> Rechnungsbetrag;
        BoundedText<11> StatistischerWert;
        BoundedText<11> MengeInBesondererME;
    } tPositionAusgang;

    // One line per missing value: "<record type>.<field>".
    QStringList Fehlliste;

    TtsmIntraStat();
    ~TtsmIntraStat();
    TtsmIntraStat(const TtsmIntraStat&) = delete;
    TtsmIntraStat& operator=(const TtsmIntraStat&) = delete;

    // The creation time written into the protocol (now unless replaced).
    std::function<QDateTime()> uhr;

    void ErzeugeKopf(bool test);
    void BeginneEingang();
    void SchreibeEingang();
    void BeginneVersendung();
    void SchreibeVersendung();

    bool PruefeKopf();
    bool PruefeEingang();
    bool PruefeVersendung();

    // The message as the file holds it (ISO-8859-1).
    QByteArray bytes();
    // Saves the message; false with the cause in fehler() on any failure.
    bool Speichern(const QString& dateiname);
    const QString& fehler() const { return m_fehler; }
    bool test() const { return m_test; }

private:
    void zuNachricht();
    void beginneSegment(const QString& richtung);
    void open(const char* name);
    void close();
    void textElement(const char* name, const QString& text);
    void kennung(const char* klasse, const QString& text);
    void hmm(const char* name, const QString& wert);
    void mm(const char* name, const QString& wert);
    // The message's own writer: start tags left open for attributes until
    // content or the end follows (an element without content ends as "<x/>"),
    // text and attribute values escaped, UTF-8 into the body.
    void startElement(const char* name);
    void attribute(const char* name, QStringView value);
    void attribute(const char* name, const char* ascii);
    void characters(QStringView text);
    void endElement(const char* name);
    void finishStartTag();
    // n more bytes of the body, to be filled; and the body's appends.
    char* reserve(qsizetype n)
    {
        if (m_used + n > m_capacity)
            grow(n);
        char* at = m_data + m_used;
        m_used += n;
        return at;
    }
    void grow(qsizetype n);
    void put(char c);
    void put(const char* text);
    void put(const QByteArray& bytes);
    void escaped(QStringView text, bool attribute);
    bool imDatensegment() const;
    void pruefeRichtung(const char* erwartet);

    QByteArray m_body;       // UTF-8, the first m_used bytes written
    qsizetype m_used = 0;
    char* m_data = nullptr;   // m_body's bytes, m_capacity of them
    qsizetype m_capacity = 0;
    bool m_startOpen = false; // the last start tag still takes attributes
    QList<const char*> m_open; // the open elements, root first
    bool m_test = false;
    QString m_fehler;
};

} // namespace kh::khintrastat
