/*
 * Describes the numbered on/off options of the three families VK, EK and ST: caption, place in the
 * parameter window, name prefix and whether the option is hidden. An option is known by its family
 * and a number counted from 1, and that number ties everything together: it is the position in the
 * caption list, the entry in the place table and the position of the character in the option
 * string. setOptionChar changes such a string, and checkPfandStellen tests the digit positions for
 * the deposit type. The tables are constant; no function here keeps state.
 */
#include "masterdata/ParameterOptions.h"

#include <map>
#include <vector>
#include <set>

namespace kh {

namespace {

// The position is the option's number: the first text is option 1, the last one option 70. A text
// inserted or removed in the middle would shift all later options against the place table and
// against option strings already stored, so new ones belong at the end.
const QStringList kVKCaptions{
    QStringLiteral("Nach Ende der Belegerfassung sofort drucken "),
    QStringLiteral("Druckdialog vor dem Druck anzeigen"),
    QStringLiteral("Adress-Artikel-Informationen für den Verkauf speichern"),
    QStringLiteral("Preis aus Preisliste die beim Kunden hinterlegt ist"),
    QStringLiteral("Pfandbestände für den Verkauf führen"),
    QStringLiteral("Lagernegativkontrolle "),
    QStringLiteral("Belegerfassung in Abhängigkeit vom Sammelkennzeichen"),
    QStringLiteral("Rabattfeld nicht anspringen"),
    QStringLiteral("Pfand als Position automatisch buchen"),
    QStringLiteral("VK-Preis aus Partie laden"),
    QStringLiteral("Mengenfeld immer anspringen"),
    QStringLiteral("Pfand anzeigen und mit eingeben"),
    QStringLiteral("Artikelauswahl aus Adress-Artikel-Information"),
    QStringLiteral("Pfand beim Belegdruck extra ausweisen"),
    QStringLiteral("Lieferterdatum = Belegdatum + 1 Tag"),
    QStringLiteral("Artikelauswahl (Auftrag) aus Adress-Artikel-Information"),
    QStringLiteral("VK-Preise in Lagertabelle zurückschreiben"),
    QStringLiteral("Steuerschlüssel für Pfand immer aus Pfandart nehmen"),
    QStringLiteral("Warenwert anzeigen (sonst Positionswert)"),
    QStringLiteral("Gewicht mit eingeben"),
    QStringLiteral("Feld Stck/Kg immer anspringen"),
    QStringLiteral("Artikelart im Datengrid anzeigen"),
    QStringLiteral("Preis immer aus Lagertabelle ziehen"),
    QStringLiteral("Bezeichnungsfeld anspringen"),
    QStringLiteral("Bei Preisart = Gewicht => Rückrechnung kg/Kolli"),
    QStringLiteral("Verfügbarkeit buchen"),
    QStringLiteral("Preise in Statuszeile anzeigen"),
    QStringLiteral("Im Barverkauf Zahlung sofort buchen"),
    QStringLiteral("Artikelauswahl aus Lagertabelle (sonst Hauptartikel)"),
    QStringLiteral("Preis bei Untermengenverkauf neu berechnen"),
    QStringLiteral("Adressdaten freischalten"),
    QStringLiteral("Mitarbeiter freischalten"),
    QStringLiteral("Kundenname in Zahlhinweise übergeben"),
    QStringLiteral("bei Sammelrechnungen Tabellensperre aufheben"),
    QStringLiteral("Pfandpreis aus Adress-Pfand-Info ziehen"),
    QStringLiteral("Preis aus Adress-Artikel-Info prüfen"),
    QStringLiteral("wenn 0 dann letzer VK-Preis"),
    QStringLiteral("Lieferscheinnummer im Verkauf entspricht Auftragsnummer"),
    QStringLiteral("Entsorgung gemäß Pfand im Hauptartikel"),
    QStringLiteral("Beim Auftragsauslösen EK-Preis immer auf NULL setzten"),
    QStringLiteral("Partienummer = laufende Nummer setzen"),
    QStringLiteral("Angebote mit automatischer Pfandbuchung"),
    QStringLiteral("Preisfindung mit Staffelpreisen bei Preisart m²"),
    QStringLiteral("Belegerfassung in Abhängigkeit von der Zahlart"),
    QStringLiteral("bezahlte Belege sperren"),
    QStringLiteral("Automatisch für jeden Partieartikel anlegen"),
    QStringLiteral("Manuell für jeden Partieartikel anlegen"),
    QStringLiteral("Manuell für jeden Artikel anlegen"),
    QStringLiteral("Partie EAN = Artikel EAN"),
    QStringLiteral("Auomatische Partieauswahl im Verkauf (sonst extra Auswahlfenster)"),
    QStringLiteral("Bei Mengenänderung keine Neubrechnung Kolli"),
    QStringLiteral("Lieferscheine nach Druck archivieren (PDF)"),
    QStringLiteral("Frachtkennung im Kopf deaktivieren"),
    QStringLiteral("Erlöse - aus durch. EK-Preis, sonst letztem EK-Preis"),
    QStringLiteral("Artikelauswahl mit Partie"),
    QStringLiteral("Standardlieferant automatisch zuordnen ( INI-File )"),
    QStringLiteral("Preiseingabe bei Rechnungen prüfen"),
    QStringLiteral("Bei Preisartenwechsel Neuberechnung des Preises"),
    QStringLiteral("Verkaufserfassung mit automatischer Auftragsanlage"),
    QStringLiteral("Kollipreis für Preisberechnung eingeben"),
    QStringLiteral("Wochenpreislisten mit einbeziehen"),
    QStringLiteral("Belegdatum anspringen und änderbar"),
    QStringLiteral("Adresse im Barverkauf nicht anspringen"),
    QStringLiteral("Zahlungsbutton deaktivieren"),
    QStringLiteral("Zahlung mit Kassenfunktionalität"),
    QStringLiteral("kritische Daten auf Maske ausblenden"),
    QStringLiteral("Barverkauf ohne Bestandsänderungen"),
    QStringLiteral("Automatischer OP-Check"),
    QStringLiteral("Auftragserfassung mit  Bestandsführung"),
    QStringLiteral("Angebote mit Partieauswahl"),
};
// Options 1 to 29, numbered by position as in the sales list. The same wording can have another
// number there: posting the deposit as a position is 6 here and 9 in the sales list, so a number
// means nothing without its family.
const QStringList kEKCaptions{
    QStringLiteral("LS-Nummer des Lieferanten wird beim Wareneingang erfaßt"),
    QStringLiteral("Adress-Artikel-Information für den Einkauf speichern"),
    QStringLiteral("Pfandbestände für den Einkauf führen"),
    QStringLiteral("Mit Partieverwaltung"),
    QStringLiteral("Einkaufspreis bei Belegerfassung in Hauptartikel zurückschreiben"),
    QStringLiteral("Pfand als Position automatisch buchen"),
    QStringLiteral("Pfand bei Belegpositionserfassung eingeben"),
    QStringLiteral("Wenn Ja, dann mit VK-Preisberechnung "),
    QStringLiteral("Steuerschlüssel für Pfand immer aus Pfandart nehmen"),
    QStringLiteral("Ursprungsland bei Belegerfassung nicht anspringen"),
    QStringLiteral("Warenwert bei Erfassung anzeigen (sonst Positionswert)"),
    QStringLiteral("Artikelart im Datengrid anzeigen"),
    QStringLiteral("Bei Lagerzugang VK-Preis mit eingeben und verbuchen"),
    QStringLiteral("Bezeichnungsfeld anspringen"),
    QStringLiteral("Bei Preisart = Gewicht  => Rückrechnung kg/Kolli"),
    QStringLiteral("Verfügbarkeit buchen"),
    QStringLiteral("Feld Stck/Kg immer anspringen"),
    QStringLiteral("Provision mit eingeben"),
    QStringLiteral("Bestandführung in der Preiseinheit (Standard :  Kolli)"),
    QStringLiteral("Gewicht immer anspringen"),
    QStringLiteral("VK-Preis mit eingeben und verbuchen"),
    QStringLiteral("Mitarbeiter freischalten"),
    QStringLiteral("Lieferantenname in Zahlhinweise übergeben"),
    QStringLiteral("Entsorgung gemäß Pfand im Hauptartikel"),
    QStringLiteral("Belegerfassung mit Erzeugermaske starten"),
    QStringLiteral("Lieferdatum im Belegkopf anspringen"),
    QStringLiteral("Bei Neuanlage Partietext = Artikeltext + Lieferantenname"),
    QStringLiteral("Rabatt mit erfassen"),
    QStringLiteral("Check Belegnummer des Lieferanten (DATEV)"),
};
// Options 1 to 37. Other code relies on these positions: the deposit type from the article number
// is option 3, and percent instead of amount for the markups is option 14.
const QStringList kSTCaptions{
    QStringLiteral("automatisches Erzeugen eines Ansprechpartners "),
    QStringLiteral("Anschrift = Lieferadresse"),
    QStringLiteral("Pfandart ergibt sich aus  Ziffer der Hauptartikelnummer"),
    QStringLiteral("Nur nicht gesperrte Hauptartikel bei Auswahl anzeigen"),
    QStringLiteral("Datenübergabe  BRUTTO=NETTO (pauschalierende Landwirte)"),
    QStringLiteral("Daten werden  an DATEV übergeben !"),
    QStringLiteral("Verkaufserfassung mit Zuordnung des Erzeugers"),
    QStringLiteral("Drucken mit Zwischenspeichern der Reports (Cachen)"),
    QStringLiteral("Drucken mit Zwischenspeichern der Reports in ein ArchiveFile"),
    QStringLiteral("Einkaufspreis gleich Erzeugerpreis setzen"),
    QStringLiteral("Hauptartikelauswahl Datengrid speichern"),
    QStringLiteral("Zahlungen für bereits gebuchte Belege auch übergeben"),
    QStringLiteral("Provision in Erzeugerpreisermittlung mit einbeziehen"),
    QStringLiteral("% , sonst Betrag "),
    QStringLiteral("Hauptartikelauswahl mit Filterfunktion"),
    QStringLiteral("Hauptartikelauswahl nur mit Bestand"),
    QStringLiteral("FIBU-Übergabe im Einkauf nur für nicht EO-Mitglieder"),
    QStringLiteral("Bei Belegübernahme im EINKAUF Belegdatum mit übernehmen"),
    QStringLiteral("Bei Belegübernahme im EINKAUF INTERNENR mit übernehmen"),
    QStringLiteral("Bei Belegübernahme im EINKAUF INTERNENR mit übernehmen"),
    QStringLiteral("EK-Preis in Artikelpreisen unsichtbar"),
    QStringLiteral("Bezeichnung in Artikelpreisen änderbar"),
    QStringLiteral("St/Kg in  Artikelpreisen änderbar"),
    QStringLiteral("Warnung bei Datenaufbereitung für Vertragsprodukte"),
    QStringLiteral("Erzeugerabrechnung ohne Vertragsprodukte"),
    QStringLiteral("Eingabemaske WE, WA, LAGER auf Bildschirmmaximum"),
    QStringLiteral("Wareneingang Datengrid speichern"),
    QStringLiteral("Warenausgang Datengrid speichern"),
    QStringLiteral("Termine beim Systemstart anzeigen"),
    QStringLiteral("Belegzusatz mit Standardmaske starten"),
    QStringLiteral("Verkaufserfassung mit Schlag/Zyklus"),
    QStringLiteral("Erzeugerabrechnung nur für EO-Mitglieder"),
    QStringLiteral("Im Verkauf erweiterte Erfassungtabelle verwenden"),
    QStringLiteral("In Verkaufserfassung Auswahlboxen für Felder benutzen"),
    QStringLiteral("Preiseingabe im Format  N10.3 ( 3 Kommastellen) "),
    QStringLiteral("Nach Belegdruck Beleg speren"),
    QStringLiteral("Kunden/Lieferbearbeitung sperren, (versteckt)"),
};

// One place in the window with the numbers of the options shown there.
struct Place
{
    // UTF-8 text with "/" between the levels. Some texts contain umlauts, so it must be read with
    // fromUtf8 and not as Latin-1.
    const char* place;
    // Numbers from 1, as in the caption list of the same family. A set is enough, since only
    // membership is asked and the order of the numbers here has no effect.
    std::set<int> options;
};

// Within a family each option number stands under exactly one place: 1 to 70 for VK, 1 to 29 for
// EK and 1 to 37 for ST. A new option needs its number entered here too, or optionPlace returns an
// empty text for it. Moving a number to another place changes neither its caption nor its
// character in the option string.
const std::map<OptionFamily, std::vector<Place>>& places()
{
    // Built once on the first call and then shared; callers get a reference that stays valid until
    // the program ends.
    static const std::map<OptionFamily, std::vector<Place>> p{
        {OptionFamily::VK,
         {{"Drucken/Druckoptionen", {1, 2, 14}},
          {"Verkauf", {3, 5, 9, 13, 17, 18, 26, 29, 33, 39, 45, 52, 59}},
          {"Verkauf/Preisfindung", {4, 23, 35, 36, 37, 43, 54, 61}},
          {"Verkauf/Belegpositionserfassung", {6, 8, 11, 12, 19, 20, 21, 22, 24, 25, 27, 30, 51, 57, 58, 60}},
          {"Verkauf/Belegerfassung", {7, 15, 32, 34, 42, 44, 53, 62, 66, 70}},
          {"Partie", {10, 46, 47, 48, 49, 50}},
          {"Auftrag/Auftrag/Agentur", {16, 38, 40, 41, 55, 56, 69}},
          {"Verkauf/Barverkauf", {28, 31, 63, 64, 65, 67, 68}}}},
        {OptionFamily::EK,
         {{"Einkauf", {1, 2, 3, 5, 6, 8, 9, 13, 15, 16, 19, 22, 23, 24, 25, 26, 29}},
          {"Partie", {4, 27}},
          {"Einkauf/Belegpositionserfassung", {7, 10, 11, 12, 14, 17, 18, 20, 21, 28}}}},
        {OptionFamily::ST,
         {{"Stammdaten/Kunden", {1, 2, 37}},
          {"Stammdaten/Pfandarten", {3}},
          {"Stammdaten/Hauptartikel", {4, 11, 15, 16, 21, 22, 23, 35}},
          {"Drucken/GDI-FIBU-Übergabe ", {5, 6, 12}},
          {"Erzeuger/Erzeuger-Parameter", {7, 10, 13, 17, 18, 19, 20, 24, 25, 31, 32}},
          {"Drucken/Druckoptionen", {8, 9, 36}},
          {"Stammdaten/Preislistenaufschläge", {14}},
          {"Design", {26, 27, 28, 29, 30, 33, 34}}}},
    };
    return p;
}

// Returns a reference to the fixed list, so looking up a caption copies no list.
const QStringList& captions(OptionFamily family)
{
    switch (family) {
    case OptionFamily::VK: return kVKCaptions;
    case OptionFamily::EK: return kEKCaptions;
    case OptionFamily::ST: break;
    }
    // ST leaves the switch by break and ends here, so every path returns a list. A family added to
    // the enumeration without a case of its own would also get the ST texts.
    return kSTCaptions;
}

} // namespace

// The counts are constants of their own and are not taken from the caption lists. When an option
// is added, the constant has to grow along with the list, or the two disagree about the last
// number.
int optionCount(OptionFamily family)
{
    switch (family) {
    case OptionFamily::VK: return VkOptionCount;
    case OptionFamily::EK: return EkOptionCount;
    case OptionFamily::ST: break;
    }
    return StOptionCount;
}

// Only the family decides the prefix; the option's number is not part of the result. The last
// return serves ST, as in optionCount.
QString optionPrefix(OptionFamily family)
{
    switch (family) {
    case OptionFamily::VK: return QStringLiteral("CB_VK_");
    case OptionFamily::EK: return QStringLiteral("CB_EK_");
    case OptionFamily::ST: break;
    }
    return QStringLiteral("CB_ST_");
}

QString optionCaption(OptionFamily family, int n)
{
    const QStringList& c = captions(family);
    // Number n is entry n - 1 of the list, so VK 14 reads entry 13, "Pfand beim Belegdruck extra
    // ausweisen". A number below 1 or past the end gives an empty text and no access outside the
    // list.
    return (n >= 1 && n <= c.size()) ? c.at(n - 1) : QString();
}

QString optionPlace(OptionFamily family, int n)
{
    // The places are searched in order and the first one holding the number wins. ST 3 is not
    // under "Stammdaten/Kunden" with its 1, 2 and 37, but is found in the next entry,
    // "Stammdaten/Pfandarten". at() would throw for a family without an entry; all three have one.
    for (const Place& p : places().at(family))
        if (p.options.count(n))
            return QString::fromUtf8(p.place);
    // Reached for a number that no place lists, such as 0 or one past the last option.
    return {};
}

// Hiding does not remove an option: the three numbers keep their caption, their place and their
// character in the option string, so the numbers after them do not move.
bool optionHidden(OptionFamily family, int n)
{
    return family == OptionFamily::ST && (n == 19 || n == 20 || n == 37);
}

// Changes the string in place and leaves the characters of all other options as they are.
void setOptionChar(QString& options, int n, bool on)
{
    if (n < 1)
        return;
    // A short string is first filled with "0", so the options in between count as off, and the
    // access below stays inside the string. Switching on option 5 in "10" first gives "10000" and
    // then "10001". A string that is already long enough is not cut.
    if (options.size() < n)
        options = options.leftJustified(n, u'0');
    options[n - 1] = on ? u'1' : u'0';
}

// Checks the first and last digit position of the deposit type against the length of the article
// number; the result tells which message fits. With length 8, positions 3 to 5 are accepted.
PfandStellenFehler checkPfandStellen(int laenge, int von, int bis)
{
    // This test comes first, so with length 8 the positions 9 to 10 are reported as Laenge,
    // although the end is too large as well.
    if (von > laenge)
        return PfandStellenFehler::Laenge;
    // Covers an end past the number and an end before the start: with length 8 both 3 to 9 and 3
    // to 2 give VonStelle. Equal positions pass and mean a single digit.
    if (bis > laenge || bis < von)
        return PfandStellenFehler::VonStelle;
    return PfandStellenFehler::Keiner;
}

} // namespace kh
