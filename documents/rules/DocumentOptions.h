#pragma once
// The option numbers the document rules read, each named once here with its
// number in sight: the sales options (PA_VK), the purchase options (PA_EK)
// and the general options (PA_ST). The texts are the options' captions in
// the parameter window.

namespace kh {

enum class VkOpt : int {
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
    LagerSuche = 29,              // "Artikelauswahl aus Lagertabelle (sonst Hauptartikel)"
    Untermenge = 30,              // "Preis bei Untermengenverkauf neu berechnen"
    KundennameInZahlhinweis = 33, // "Kundenname in Zahlhinweise übergeben"
    PfandPreis = 35,              // "Pfandpreis aus Adress-Pfand-Info ziehen"
    LieferscheinGleichAuftrag = 38,// "Lieferscheinnummer im Verkauf entspricht Auftragsnummer"
    EntsorgungAusPfand = 39,      // "Entsorgung gemäß Pfand im Hauptartikel"
    AuftragEKPreisNull = 40,      // "Beim Auftragsauslösen EK-Preis immer auf NULL setzten"
    AngebotPfandbuchung = 42,     // "Angebote mit automatischer Pfandbuchung"
    Staffel = 43,                 // "Preisfindung mit Staffelpreisen bei Preisart m²"
    Zahlart = 44,                 // "Belegerfassung in Abhängigkeit von der Zahlart"
    BezahlteBelegeSperren = 45,   // "bezahlte Belege sperren"
    PartieEAN = 49,               // "Partie EAN = Artikel EAN"
    MengeFest = 51,
    DEK = 54,                     // "Erlöse - aus durch. EK-Preis, sonst letztem EK-Preis"
    ArtikelauswahlMitPartie = 55, // "Artikelauswahl mit Partie"
    Standardlieferant = 56,       // "Standardlieferant automatisch zuordnen ( INI-File )"
    PreisPruefen = 57,            // "Preiseingabe bei Rechnungen prüfen"
    PreisartWechsel = 58,         // "Bei Preisartenwechsel Neuberechnung des Preises"
    AutomatischeAuftragsanlage = 59,// "Verkaufserfassung mit automatischer Auftragsanlage"
    Kollipreis = 60,              // "Kollipreis für Preisberechnung eingeben"
    OPCheck = 68,                 // "Automatischer OP-Check"
    AuftragMitBestand = 69,       // "Auftragserfassung mit  Bestandsführung"
    AngebotPartie = 70,           // "Angebote mit Partieauswahl"
};

enum class EkOpt : int {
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
    LieferantennameInZahlhinweis = 23,// "Lieferantenname in Zahlhinweise übergeben"
    EntsorgungAusPfand = 24,      // "Entsorgung gemäß Pfand im Hauptartikel"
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
    Schlag = 31,                  // "Verkaufserfassung mit Schlag/Zyklus"
    Auswahlboxen = 34,            // "In Verkaufserfassung Auswahlboxen für Felder benutzen"
    BelegNachDruckSperren = 36,   // "Nach Belegdruck Beleg speren"
};

} // namespace kh
