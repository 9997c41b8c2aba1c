// The DatML-RAW-D message against a file written by hand, and as a standard
// XML parser reads it.
#include "exchange/khintrastat/rules/TtsmIntraStat.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kh::khintrastat;

namespace {

// Builds INTRASTAT messages from fixed values and compares them byte by byte, then lets a second
// parser read the saved file. The helpers fill one message object whose fields are overwritten for
// each direction and row. The sequence is fixed: header values, PruefeKopf, ErzeugeKopf, then for
// each direction its values, the Beginne call, a position, its check and the Schreibe call.
// Speichern or bytes() gives the finished text. The remaining tests change single values to show
// cutting, escaping, the lists of missing values and a failed save.
void header(TtsmIntraStat& m)
{
    // A fixed clock, without which the byte comparison would differ from run to run. It yields
    // 20090402 and 090507: the hour 9 is padded to two digits.
    m.uhr = [] { return QDateTime(QDate(2009, 4, 2), QTime(9, 5, 7)); };
    m.tAbsender.meldID = QStringLiteral("M1");
    m.tAbsender.name = QStringLiteral("Obst GmbH");
    m.tAbsender.str = QStringLiteral("Hauptstr.");
    m.tAbsender.hausnummer = QStringLiteral("1");
    m.tAbsender.plz = QStringLiteral("12345");
    m.tAbsender.ort = QStringLiteral("Bonn");
    m.tAbsender.persname = QStringLiteral("Huber");
    m.tAbsender.tel = QStringLiteral("0228");
    m.tEmpfaenger.StaID = QStringLiteral("99");
    m.tErhebung.ErhID = QStringLiteral("0035");
    m.tErhebung.ErhJahr = QStringLiteral("2009");
    m.tErhebung.ErhMonat = QStringLiteral("03");
    m.tBerichtsEmpf.StaID = QStringLiteral("00");
    m.tBerichtsEmpf.Materialnr = QStringLiteral("MAT1");
    // With this, 15 header values are set, the same number that the check of an empty message
    // reports missing. Bemerkungen is not among them: PruefeKopf puts "leer" there, and so it
    // stands in the expected bytes.
    m.tBerichtsEmpf.BerichtseinheitsID = QStringLiteral("BE1");
}

void arrival(TtsmIntraStat& m)
{
    // A reference into the message, so the values land in m itself. SchreibeEingang takes them
    // from there, one record at a time.
    auto& p = m.tPositionEingang;
    p.Belegnummer = QStringLiteral("100001");
    p.Geschaeftsart = QStringLiteral("11");
    p.Verkehrszweig = QStringLiteral("3");
    p.Versendungsland = QStringLiteral("NL");
    p.Ursprungsland = QStringLiteral("ES");
    p.Bestimmungsregion = QStringLiteral("05");
    p.Warenbezeichnung = QStringLiteral("Tomaten");
    p.Warennummer = QStringLiteral("07020000");
    p.Eigenmasse = QStringLiteral("1234");
    p.Rechnungsbetrag = QStringLiteral("1236");
    p.StatistischerWert = QStringLiteral("1236");
    p.MengeInBesondererME = QStringLiteral("0");
}

void dispatch(TtsmIntraStat& m)
{
    // Dispatches have their own position with a country of destination and a region of origin,
    // where arrivals have two countries and a region of destination.
    auto& p = m.tPositionAusgang;
    p.Belegnummer = QStringLiteral("200001");
    p.Geschaeftsart = QStringLiteral("11");
    p.Verkehrszweig = QStringLiteral("3");
    p.Bestimmungsland = QStringLiteral("FR");
    p.Ursprungsregion = QStringLiteral("05");
    // The umlaut shows the encoding of the file: Ä has to come out as the single byte C4 of
    // Latin-1, not as two UTF-8 bytes.
    p.Warenbezeichnung = QStringLiteral("Äpfel");
    p.Warennummer = QStringLiteral("08081080");
    p.Eigenmasse = QStringLiteral("2");
    p.Rechnungsbetrag = QStringLiteral("10");
    p.StatistischerWert = QStringLiteral("10");
    p.MengeInBesondererME = QStringLiteral("0");
}

// Called before each Beginne call, because these three values stand at the head of the segment in
// the expected bytes, ahead of its records. The letter is E for arrivals and V for dispatches, and
// the position checks compare it.
void direction(TtsmIntraStat& m, const char* r)
{
    m.tVerkehrsRichtung.Verkehrsrichtung = QLatin1String(r);
    m.tVerkehrsRichtung.BezugsJahr = QStringLiteral("2009");
    m.tVerkehrsRichtung.BezugsMonat = QStringLiteral("03");
}

QByteArray expectedMessage()
{
    // The pieces join into one text: a line break follows the XML declaration and there is none
    // after it. The bytes are Latin-1, so Ä is written as a hex escape; that escape ends at the p
    // of "pfel", which is no hex digit. A following letter from a to f would be swallowed by it.
    return QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                      "<DatML-RAW-D xmlns=\"http://www.destatis.de/schema/datml-raw/2.0/de\" version=\"2.0\">"
                      "<protokoll><dokumentinstanz><datum>20090402</datum><uhrzeit>090507</uhrzeit>"
                      "<anwendung><anwendungsname>KISTENHOF2000</anwendungsname><version>3.0</version></anwendung>"
                      "</dokumentinstanz></protokoll>"
                      "<absender><kennung klasse=\"MELDID\">M1</kennung>"
                      "<identifikation><identitaet><organisation><name>Obst GmbH</name></organisation></identitaet>"
                      "<adresse><strasse>Hauptstr.</strasse><hausnummer>1</hausnummer><postleitzahl>12345</postleitzahl>"
                      "<ort>Bonn</ort></adresse></identifikation>"
                      "<kontakt><identitaet><person><nachname>Huber</nachname></person></identitaet>"
                      "<telefon>0228</telefon></kontakt></absender>"
                      "<empfaenger><kennung klasse=\"STAID\">99</kennung></empfaenger>"
                      "<nachricht><erhebung><kennung klasse=\"ERHID\">0035</kennung></erhebung>"
                      "<berichtszeitraum><jahr>2009</jahr><monat>03</monat></berichtszeitraum>"
                      "<berichtsempfaenger><kennung klasse=\"STAID\">00</kennung></berichtsempfaenger>"
                      "<material><kennung klasse=\"INTRASTAT\">MAT1</kennung></material>"
                      "<hmm name=\"BerichtseinheitID\"><wert>BE1</wert></hmm>"
                      "<hmm name=\"Bemerkungen\"><wert>leer</wert></hmm>"
                      "<segment><hmm name=\"Verkehrsrichtung\"><wert>E</wert></hmm>"
                      "<hmm name=\"Bezugsjahr\"><wert>2009</wert></hmm><hmm name=\"Bezugsmonat\"><wert>03</wert></hmm>"
                      "<datensegment><satz>"
                      "<mm name=\"Belegnummer\"><wert>100001</wert></mm>"
                      "<mm name=\"Geschaeftsart\"><wert>11</wert></mm>"
                      "<mm name=\"Verkehrszweig\"><wert>3</wert></mm>"
                      "<mm name=\"Versendungsland\"><wert>NL</wert></mm>"
                      "<mm name=\"Ursprungsland\"><wert>ES</wert></mm>"
                      "<mm name=\"Bestimmungsregion\"><wert>05</wert></mm>"
                      "<mm name=\"Warenbezeichnung\"><wert>Tomaten</wert></mm>"
                      "<mm name=\"Warennummer\"><wert>07020000</wert></mm>"
                      "<mm name=\"Eigenmasse\"><wert>1234</wert></mm>"
                      "<mm name=\"Rechnungsbetrag\"><wert>1236</wert></mm>"
                      "<mm name=\"StatistischerWert\"><wert>1236</wert></mm>"
                      "<mm name=\"MengeInBesondererME\"><wert>0</wert></mm>"
                      "</satz></datensegment></segment>"
                      "<segment><hmm name=\"Verkehrsrichtung\"><wert>V</wert></hmm>"
                      "<hmm name=\"Bezugsjahr\"><wert>2009</wert></hmm><hmm name=\"Bezugsmonat\"><wert>03</wert></hmm>"
                      "<datensegment><satz>"
                      "<mm name=\"Belegnummer\"><wert>200001</wert></mm>"
                      "<mm name=\"Geschaeftsart\"><wert>11</wert></mm>"
                      "<mm name=\"Verkehrszweig\"><wert>3</wert></mm>"
                      "<mm name=\"Bestimmungsland\"><wert>FR</wert></mm>"
                      "<mm name=\"Ursprungsregion\"><wert>05</wert></mm>"
                      "<mm name=\"Warenbezeichnung\"><wert>\xC4pfel</wert></mm>"
                      "<mm name=\"Warennummer\"><wert>08081080</wert></mm>"
                      "<mm name=\"Eigenmasse\"><wert>2</wert></mm>"
                      "<mm name=\"Rechnungsbetrag\"><wert>10</wert></mm>"
                      "<mm name=\"StatistischerWert\"><wert>10</wert></mm>"
                      "<mm name=\"MengeInBesondererME\"><wert>0</wert></mm>"
                      "</satz></datensegment></segment>"
                      "</nachricht></DatML-RAW-D>");
}

// What python3's standard parser reads from the file: one line per check.
QString parsedByPython(const QString& file, const QString& script)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("<no python3>");
    QProcess p;
    // Script and file go over as separate arguments without a shell, so quotes and line breaks in
    // the script need no care. The file is sys.argv[1].
    p.start(python, {QStringLiteral("-c"), script, file});
    p.waitForFinished(30000);
    // Error output is appended, so a traceback of the parser shows up in the failed comparison
    // instead of an empty text. trimmed() removes the line break of the last print.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

} // namespace

TEST(IntraMessage, BothDirectionsMatchTheHandWrittenFile)
{
    TtsmIntraStat m;
    header(m);
    // Comes before ErzeugeKopf for a second reason: besides checking, it fills the empty remark
    // that the header then writes.
    ASSERT_TRUE(m.PruefeKopf()) << m.Fehlliste.join(QLatin1Char(',')).toStdString();
    // false makes a real message: the material number MAT1 is written and there is no optionen
    // element. The next test shows both differences with true.
    m.ErzeugeKopf(false);
    direction(m, "E");
    m.BeginneEingang();
    arrival(m);
    ASSERT_TRUE(m.PruefeEingang());
    m.SchreibeEingang();
    // The same object goes on with the other direction. The expected bytes hold two complete
    // segments, so the arrivals are closed before the dispatches begin.
    direction(m, "V");
    m.BeginneVersendung();
    dispatch(m);
    ASSERT_TRUE(m.PruefeVersendung());
    m.SchreibeVersendung();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("IOM_200903.XML"));
    // No call here ends the message; the closing tags at the end of the expected bytes are in the
    // file all the same once it is saved.
    ASSERT_TRUE(m.Speichern(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expectedMessage());

    // The skip comes after the byte comparison, so without python3 just the second opinion is
    // lost.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 missing";
    // The first hmm of a segment is the direction, which gives E and V in order. find() returns
    // the first match, hence Tomaten of the arrivals, and the last line counts one record for each
    // direction.
    EXPECT_EQ(parsedByPython(file, QStringLiteral(
                  "import sys, xml.etree.ElementTree as E\n"
                  "ns={'d':'http://www.destatis.de/schema/datml-raw/2.0/de'}\n"
                  "r=E.parse(sys.argv[1]).getroot()\n"
                  "print(r.tag, r.get('version'))\n"
                  "print([s.find('d:hmm/d:wert',ns).text for s in r.findall('d:nachricht/d:segment',ns)])\n"
                  "print(r.find('.//d:satz/d:mm[@name=\"Warenbezeichnung\"]/d:wert',ns).text)\n"
                  "print(len(r.findall('.//d:satz',ns)))")),
              QStringLiteral("{http://www.destatis.de/schema/datml-raw/2.0/de}DatML-RAW-D 2.0\n['E', 'V']\nTomaten\n2"));
}

TEST(IntraMessage, TestMessageCutValuesAndCharactersBeyondLatin1)
{
    TtsmIntraStat m;
    header(m);
    // Values are cut on assignment, not on writing: 300 characters become 255 at once, and the
    // postcode 1234567 becomes 12345.
    m.tAbsender.str = QString(300, QLatin1Char('s'));
    // Two cases in one name: ü exists in Latin-1 and becomes the byte FC, while the euro sign
    // U+20AC does not and becomes its decimal reference 8364.
    m.tAbsender.name = QStringLiteral("Gemüse € AG");
    EXPECT_EQ(m.tAbsender.str.str().size(), 255);
    m.tAbsender.plz = QStringLiteral("1234567");
    EXPECT_EQ(m.tAbsender.plz.str(), QStringLiteral("12345"));
    ASSERT_TRUE(m.PruefeKopf());
    // true makes a test message: XGTEST replaces MAT1, and the optionen element stands before
    // protokoll.
    m.ErzeugeKopf(true);
    direction(m, "V");
    m.BeginneVersendung();
    dispatch(m);
    m.SchreibeVersendung();
    // Reads the message without saving it. The object stays usable: the same content is saved and
    // parsed afterwards.
    const QByteArray bytes = m.bytes();
    EXPECT_TRUE(bytes.contains("<name>Gem\xFCse &#8364; AG</name>"));
    EXPECT_TRUE(bytes.contains("<strasse>" + QByteArray(255, 's') + "</strasse>"));
    EXPECT_TRUE(bytes.contains("<uhrzeit>090507</uhrzeit>"));
    EXPECT_TRUE(bytes.contains("version=\"2.0\"><optionen><test kennung=\"100\"/></optionen><protokoll>"));
    EXPECT_TRUE(bytes.contains("<kennung klasse=\"INTRASTAT\">XGTEST</kennung>"));
    // Just the dispatches were begun, so no empty segment for arrivals may appear.
    EXPECT_EQ(bytes.count("<segment>"), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xml"));
    ASSERT_TRUE(m.Speichern(file));
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 missing";
    // The comparison with ü and the euro sign is done inside python, which prints True; the result
    // does not depend on the encoding of its output.
    EXPECT_EQ(parsedByPython(file, QStringLiteral(
                  "import sys, xml.etree.ElementTree as E\n"
                  "ns={'d':'http://www.destatis.de/schema/datml-raw/2.0/de'}\n"
                  "r=E.parse(sys.argv[1]).getroot()\n"
                  "print(r[0].tag.split('}')[1])\n"
                  "print(r.find('d:absender/d:identifikation/d:identitaet/d:organisation/d:name',ns).text == 'Gem\\u00fcse \\u20ac AG')\n"
                  "print(r.find('d:nachricht/d:segment/d:hmm/d:wert',ns).text)")),
              QStringLiteral("optionen\nTrue\nV"));
}

TEST(IntraMessage, ValuesAreEscapedAndCharactersXmlCannotHoldLeftOut)
{
    TtsmIntraStat m;
    header(m);
    // Holds the characters that need escaping next to a line break and a tab, which are legal in
    // XML and must stay.
    m.tAbsender.name = QStringLiteral("A & B <Obst> \"Gem\u00fcse\"\r\nZeile\tzwei");
    // a control character, a lone surrogate and U+FFFF go; a pair outside the BMP stays as its reference
    m.tAbsender.ort = QString::fromUtf16(u"Bo\u0001nn") + QChar(char16_t(0xD800)) + QChar(char16_t(0xFFFF)) + QString::fromUcs4(U"\U0001F34E");
    ASSERT_TRUE(m.PruefeKopf());
    m.ErzeugeKopf(false);
    const QByteArray bytes = m.bytes();
    // Quotation marks are escaped in element text as well, and CR LF is written unchanged.
    EXPECT_TRUE(bytes.contains("<name>A &amp; B &lt;Obst&gt; &quot;Gem\xFCse&quot;\r\nZeile\tzwei</name>")) << bytes.constData();
    // The pair U+1F34E gives one reference, 127822 in decimal, not one for each half. Of the
    // dropped characters no gap or replacement remains: "Bonn" is whole again.
    EXPECT_TRUE(bytes.contains("<ort>Bonn&#127822;</ort>")) << bytes.constData();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("e.xml"));
    ASSERT_TRUE(m.Speichern(file));
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 missing";
    // A parser turns CR LF into a single LF, as XML demands, so the script expects \n where the
    // file has \r\n.
    EXPECT_EQ(parsedByPython(file, QStringLiteral(
                  "import sys, xml.etree.ElementTree as E\n"
                  "ns={'d':'http://www.destatis.de/schema/datml-raw/2.0/de'}\n"
                  "r=E.parse(sys.argv[1]).getroot()\n"
                  "a=r.find('d:absender/d:identifikation',ns)\n"
                  "print(a.find('d:identitaet/d:organisation/d:name',ns).text == 'A & B <Obst> \"Gem\\u00fcse\"\\nZeile\\tzwei')\n"
                  "print(a.find('d:adresse/d:ort',ns).text == 'Bonn\\U0001F34E')")),
              QStringLiteral("True\nTrue"));
}

TEST(IntraMessage, ChecksNameEveryMissingValue)
{
    TtsmIntraStat m;
    // Nothing is set yet, so every required value is reported at once; the check does not stop at
    // the first.
    EXPECT_FALSE(m.PruefeKopf());
    EXPECT_EQ(m.Fehlliste.size(), 15); // every header value but the remark, which becomes "leer"
    EXPECT_FALSE(m.Fehlliste.contains(QStringLiteral("tBerichtsEmpf.Bemerkungen")));
    // The check changes the message: the empty remark is filled here, not when the header is
    // written.
    EXPECT_EQ(m.tBerichtsEmpf.Bemerkungen.str(), QStringLiteral("leer"));

    header(m);
    direction(m, "V"); // the wrong direction for arrivals
    arrival(m);
    m.tPositionEingang.Warenbezeichnung = QString();
    // Leaving this one empty must not add an entry, which the exact list below proves.
    m.tPositionEingang.MengeInBesondererME = QString(); // not checked
    EXPECT_FALSE(m.PruefeEingang());
    // The list holds these two alone, although 15 names stood in it before: each check starts it
    // afresh. The direction comes before the position's values.
    EXPECT_EQ(m.Fehlliste, (QStringList{QStringLiteral("tVerkehrsRichtung.Verkehrsrichtung"),
                                        QStringLiteral("tPositionEingang.Warenbezeichnung")}));
    direction(m, "V");
    dispatch(m);
    m.tPositionAusgang.Ursprungsregion = QString();
    EXPECT_FALSE(m.PruefeVersendung());
    // The arrival position still lacks its description, but the dispatch check looks at its own
    // position and the direction, and V is right for it.
    EXPECT_EQ(m.Fehlliste, QStringList{QStringLiteral("tPositionAusgang.Ursprungsregion")});
}

TEST(IntraMessage, SaveGivesTheCauseOfAFailure)
{
    TtsmIntraStat m;
    header(m);
    m.ErzeugeKopf(false);
    QTemporaryDir dir;
    // The folders in between do not exist and are not created, so the save has to fail and return
    // false.
    EXPECT_FALSE(m.Speichern(dir.filePath(QStringLiteral("missing/dir/x.xml"))));
    // The test asks just for some text, since its wording may depend on the system.
    EXPECT_FALSE(m.fehler().isEmpty());
}
