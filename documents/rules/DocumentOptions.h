#pragma once
// The option numbers the document rules read, each named once here with its
// number in sight: the sales options (PA_VK), the purchase options (PA_EK)
// and the general options (PA_ST). The texts are the options' captions in
// the parameter window.

namespace kh {

enum class VkOpt : int {
    SofortDrucken = 1,            // "Nach Ende der Belegerfassung sofort drucken "
    NegativerBestand = 6,         // "Negativer Lagerbestand !" is shown after a booking
    Sammelkennzeichen = 7,        // "Belegerfassung in Abhängigkeit vom Sammelkennzeichen"
    RabattNicht = 8,              // "Rabattfeld nicht anspringen"
    AutomatischePfandzeile = 9,   // an article line with a deposit type gets its deposit line
    PartiePreis = 10,             // "VK-Preis aus Partie laden"
    MengeImmer = 11,              // "Mengenfeld immer anspringen"
    Pfand = 12,                   // "Pfand anzeigen und mit eingeben"
    AdressArtikel = 13,           // "Artikelauswahl aus Adress-Artikel-Information"
    LieferdatumMorgen = 15,       // "Lieferterdatum = Belegdatum + 1 Tag"
    PfandSteuer = 18,             // "Steuerschlüssel für Pfand immer aus Pfandart nehmen"
    Gewicht = 20,                 // "Gewicht mit eingeben"
    StKgImmer = 21,               // "Feld Stck/Kg immer anspringen"
    Art = 22,                     // "Artikelart im Datengrid anzeigen"
    LagerPreis = 23,              // "Preis immer aus Lagertabelle ziehen"
    Bezeichnung = 24,             // "Bezeichnungsfeld anspringen"
    Rueckrechnung = 25,           // "Bei Preisart = Gewicht => Rückrechnung kg/Kolli"
    PreiseInStatuszeile = 27,     // "Preise in Statuszeile anzeigen"
    BarZahlungSofort = 28,        // "Im Barverkauf Zahlung sofort buchen"
    LagerSuche = 29,              // "Artikelauswahl aus Lagertabelle (sonst Hauptartikel)"
    Untermenge = 30,              // "Preis bei Untermengenverkauf neu berechnen"
    Adressdaten = 31,             // "Adressdaten freischalten"
    Mitarbeiter = 32,             // "Mitarbeiter freischalten"
    KundennameInZahlhinweis = 33, // "Kundenname in Zahlhinweise übergeben"
    PfandPreis = 35,              // "Pfandpreis aus Adress-Pfand-Info ziehen"
    LieferscheinGleichAuftrag = 38,// "Lieferscheinnummer im Verkauf entspricht Auftragsnummer"
    EntsorgungAusPfand = 39,      // "Entsorgung gemäß Pfand im Hauptartikel"
    AuftragEKPreisNull = 40,      // "Beim Auftragsauslösen EK-Preis immer auf NULL setzten"
    AngebotPfandbuchung = 42,     // "Angebote mit automatischer Pfandbuchung"
    Staffel = 43,                 // "Preisfindung mit Staffelpreisen bei Preisart m²"
    Zahlart = 44,                 // "Belegerfassung in Abhängigkeit von der Zahlart"
    BezahlteBelegeSperren = 45,   // "bezahlte Belege sperren"
    PartieJedesPartieartikels = 46,// "Automatisch für jeden Partieartikel anlegen"
    PartieManuellPartieartikel = 47,// "Manuell für jeden Partieartikel anlegen"
    PartieManuellJederArtikel = 48,// "Manuell für jeden Artikel anlegen"
    PartieEAN = 49,               // "Partie EAN = Artikel EAN"
    MengeFest = 51,
    FrachtkennungAus = 53,        // "Frachtkennung im Kopf deaktivieren"
    DEK = 54,                     // "Erlöse - aus durch. EK-Preis, sonst letztem EK-Preis"
    ArtikelauswahlMitPartie = 55, // "Artikelauswahl mit Partie"
    Standardlieferant = 56,       // "Standardlieferant automatisch zuordnen ( INI-File )"
    PreisPruefen = 57,            // "Preiseingabe bei Rechnungen prüfen"
    PreisartWechsel = 58,         // "Bei Preisartenwechsel Neuberechnung des Preises"
    AutomatischeAuftragsanlage = 59,// "Verkaufserfassung mit automatischer Auftragsanlage"
    Kollipreis = 60,              // "Kollipreis für Preisberechnung eingeben"
    Belegdatum = 62,              // "Belegdatum anspringen und änderbar"
    BarAdresseNicht = 63,         // "Adresse im Barverkauf nicht anspringen"
    ZahlungsbuttonAus = 64,       // "Zahlungsbutton deaktivieren"
    Kasse = 65,                   // "Zahlung mit Kassenfunktionalität"
    KritischeDatenAus = 66,       // "kritische Daten auf Maske ausblenden"
    OPCheck = 68,                 // "Automatischer OP-Check"
    AuftragMitBestand = 69,       // "Auftragserfassung mit  Bestandsführung"
    AngebotPartie = 70,           // "Angebote mit Partieauswahl"
};

enum class EkOpt : int {
    LsNummer = 1,                 // "LS-Nummer des Lieferanten wird beim Wareneingang erfaßt"
    Partien = 4,                  // lot management
    EKPreisInHauptartikel = 5,    // an article line's purchase price goes into its main article
    AutomatischePfandzeile = 6,   // an article line with a deposit type gets its deposit line
    Pfand = 7,                    // "Pfand bei Belegpositionserfassung eingeben"
    VKPreisberechnung = 8,        // "Wenn Ja, dann mit VK-Preisberechnung "
    PfandSteuer = 9,              // deposit tax key from the deposit type
    ULandSkip = 10,               // "Ursprungsland bei Belegerfassung nicht anspringen"
    Warenwert = 11,               // "Warenwert bei Erfassung anzeigen (sonst Positionswert)"
    Artikelart = 12,              // "Artikelart im Datengrid anzeigen"
    Bezeichnung = 14,             // "Bezeichnungsfeld anspringen"
    Rueckrechnung = 15,           // "Bei Preisart = Gewicht  => Rückrechnung kg/Kolli"
    StKgImmer = 17,               // "Feld Stck/Kg immer anspringen"
    Provision = 18,               // "Provision mit eingeben"
    BestandInPreiseinheit = 19,   // "Bestandführung in der Preiseinheit (Standard :  Kolli)"
    GewichtImmer = 20,            // "Gewicht immer anspringen"
    VKPreis = 21,                 // "VK-Preis mit eingeben und verbuchen"
    Mitarbeiter = 22,             // "Mitarbeiter freischalten"
    LieferantennameInZahlhinweis = 23,// "Lieferantenname in Zahlhinweise übergeben"
    EntsorgungAusPfand = 24,      // "Entsorgung gemäß Pfand im Hauptartikel"
    Erzeugermaske = 25,           // "Belegerfassung mit Erzeugermaske starten"
    Lieferdatum = 26,             // "Lieferdatum im Belegkopf anspringen"
    PartietextMitLieferant = 27,  // "Bei Neuanlage Partietext = Artikeltext + Lieferantenname"
    Rabatt = 28,                  // "Rabatt mit erfassen"
    BelegnummerPruefen = 29,      // "Check Belegnummer des Lieferanten (DATEV)"
};

enum class StOpt : int {
    Erzeuger = 7,                 // "Verkaufserfassung mit Zuordnung des Erzeugers"
    ZahlungenGebuchterBelege = 12,// "Zahlungen für bereits gebuchte Belege auch übergeben"
    ProvisionInErzeugerpreis = 13,// "Provision in Erzeugerpreisermittlung mit einbeziehen"
    EKBelegdatumUebernehmen = 18, // "Bei Belegübernahme im EINKAUF Belegdatum mit übernehmen"
    Bildschirmmaximum = 26,       // "Eingabemaske WE, WA, LAGER auf Bildschirmmaximum"
    EKGridSpeichern = 27,         // "Wareneingang Datengrid speichern"
    VKGridSpeichern = 28,         // "Warenausgang Datengrid speichern"
    Schlag = 31,                  // "Verkaufserfassung mit Schlag/Zyklus"
    ErweitertesGrid = 33,         // "Im Verkauf erweiterte Erfassungtabelle verwenden"
    Auswahlboxen = 34,            // "In Verkaufserfassung Auswahlboxen für Felder benutzen"
    BelegNachDruckSperren = 36,   // "Nach Belegdruck Beleg speren"
};

// The number of an option, where a list of numbers is what is asked for.
constexpr int number(VkOpt o) { return static_cast<int>(o); }
constexpr int number(EkOpt o) { return static_cast<int>(o); }
constexpr int number(StOpt o) { return static_cast<int>(o); }

} // namespace kh
