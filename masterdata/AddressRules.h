#pragma once
// The rules of the customer and supplier window as plain functions: the one
// window serves both kinds, its differences are the settings below. Number
// entry, find mode, the program-flag string, payment-term and group copies,
// the document file of a note, the telephone text and printing by page.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

// What differs between the customer and the supplier window.
struct AdressArt
{
    bool lieferant = false;
    QString prefix;          // "KD" / "LI"
    QString tabelle;         // "KUNDEN" / "LIEFER"
    QString nummernTyp;      // range kind "K" / "L"
    QString caption;         // "Kundebearbeitung" / "Lieferanten"
    QString pipelineName;    // "Kunden" / "Lieferanten"
    QString druckMaske;      // "KDPB*.rtm" / "LIPB*.rtm"
    QStringList seiten;      // page titles in their order
    QStringList druckTitel;  // print caption per page
    QString neuButton, loeschenButton, loeschenFrage;
    QString telefonVorspann; // line before "Wähle Nummer: " (suppliers only)
    int minBreite = 740, minHoehe = 655;
    bool zahlungSofortSpeichern = true; // customers post the copied terms at once
    bool gruppenWerte = true;           // customers take the group defaults on request
    QString tag;                        // "KD" / "LF" error-tag prefix

    QString feld(const char* suffix) const { return prefix + u'_' + QLatin1String(suffix); }
};
const AdressArt& kundenArt();
const AdressArt& lieferantenArt();

// ---- number entry ----------------------------------------------------------------
// The number edit holds digits only, at most five or as many as the range's
// upper end has.
int nummerMaxLaenge(qint64 bis);
bool nummerEingabeZulaessig(const QString& text, qint64 bis);

struct Nummernbereich
{
    qint64 von = 0;
    qint64 bis = 0;
};
// The range of a kind ("K", "L") from NUMMERNNEU; nullopt when none is held.
std::optional<Nummernbereich> nummernbereichLesen(kh::db::Connection& conn, const QString& typ);

enum class NummerAktion { Neu, Ungueltig, Suchen };
// What leaving the number edit with Enter does: empty → a new record with a
// drawn number; outside von..bis (a BIS of 0 or less: no upper end) →
// refused; otherwise find or create that number.
NummerAktion nummerAuswerten(const QString& text, const Nummernbereich& bereich);
// "Nummer ungültig !" and the range, as the window shows it.
QString nummerUngueltigText(const Nummernbereich& bereich);

// The first of the fields a saved address needs that is left empty (its
// column), or empty when all are filled in. Suppliers need number, name 1
// and search name; customers need none.
QString pflichtfeldLeer(const AdressArt& art, kh::db::DataSet& adresse);

// ---- find mode -------------------------------------------------------------------
enum class SuchModus { Nummer, Bezeichnung };
// The first character typed into the empty find field decides the column.
SuchModus suchModus(QChar erstesZeichen);
QString suchModusText(SuchModus modus);   // "Suchen nach Nummer" / "Suchen nach Bezeichnung"
QString suchFeld(const AdressArt& art, SuchModus modus);

// ---- program flags ---------------------------------------------------------------
// The two check-list entries (characters 1 and 2 of KD_BUTTON); an empty
// string shows both unchecked. A one-character string reads as padded with "0".
struct KdButton
{
    bool rueckverguetung = false; // "Rückvergütung nicht mit berechnen"
    bool entsorgung = false;      // "Entsorgung nicht mit berechen"
};
KdButton kdButtonLesen(const QString& wert);
// The string after clicking entry 0 or 1: both characters rewritten from the
// entries, the rest kept. Empty stays empty (nullopt: nothing to store).
std::optional<QString> kdButtonSetzen(const QString& wert, const KdButton& eintraege);
// LI_BUTTON: at most ten characters, each "0" or "1".
bool liButtonGueltig(const QString& wert);

// ---- copies ----------------------------------------------------------------------
// The five payment-term columns from the chosen code-list row (KH_I1, KH_I2,
// KH_C2, KH_I3, KH_C3) into the address; puts it into edit state if needed.
void zahlungsbedingungUebernehmen(kh::db::DataSet& adresse, const AdressArt& art, kh::db::DataSet& code);
// The same from the row of ZAHLUNGSBEDINGUNG number `nummer` in the code lists.
bool zahlungsbedingungUebernehmen(kh::db::DataSet& adresse, const AdressArt& art, kh::db::Connection& conn,
                                  int nummer);
// The group defaults of ADRESSGRUPPEN row `gruppe` into a customer being
// edited; false when the group does not exist.
bool gruppenwerteUebernehmen(kh::db::DataSet& kunde, kh::db::Connection& conn, int gruppe);

// ---- documents of notes --------------------------------------------------------
// The file a note's subject names inside the documents directory: a plain
// name only ("/", "\", ".." and empty refused → nullopt).
std::optional<QString> dokumentPfad(const QString& dokumenteVerzeichnis, const QString& name);
// The name a copy takes in the directory: the name itself while free, else
// "<name>_2.<ext>", "<name>_3.<ext>" … (the first free one).
QString freierDateiname(const QString& verzeichnis, const QString& name);
// Copies a file into the documents directory without overwriting; the name
// it got, nullopt when the copy failed.
std::optional<QString> dokumentKopieren(const QString& quelle, const QString& dokumenteVerzeichnis);
// Whether a chosen file lies directly inside the documents directory.
bool imDokumentVerzeichnis(const QString& datei, const QString& dokumenteVerzeichnis);

// ---- texts ----------------------------------------------------------------------
// The notice of a telephone button: "Wähle Nummer: <n>" or "Keine Rufnummer
// angegeben"; suppliers put "Falls Telefonmodul installiert ist:" before it.
QString telefonText(const AdressArt& art, const QVariant& nummer);

// ---- web pages -------------------------------------------------------------------
// The address a web button may open: http and https only (a bare host is taken
// as http); empty for anything else, which the window answers with
// "Fehler beim Aufrufen der Seite !".
QString webSeite(const QString& eingabe);

// ---- the further fields of the data page ---------------------------------------------
enum class FeldArt { Text, Haken, Datum, Memo, Auswahl };
// Where a choice's entries come from: fixed entries, or a code list / look-up
// table (key, text).
enum class Liste { Keine, Preisliste, Besteuerung, Sammelrechnung, Steuerart, Land, Tour, Steuer, Waehrung,
                   Mitarbeiter, Versandart, Zahlart };
struct ZusatzFeld
{
    QString gruppe; // empty: beside the address data; else the name of its sub-page
    QString feld;   // column, upper case
    QString titel;
    FeldArt art = FeldArt::Text;
    Liste liste = Liste::Keine;
    int link = 0; // reference-link button beside it: 1 VAT id, 2 SWIFT, 3 bank code, 4 postal code
};
// The fields of the kind beyond name, address, communication, conditions,
// group, payment terms and program flags.
QList<ZusatzFeld> zusatzFelder(const AdressArt& art);
// A fixed choice's entries (stored value, text); empty for look-up lists.
QList<std::pair<QVariant, QString>> festeEintraege(Liste liste);
// A look-up list's query (first column the stored key, second the text);
// whether the key is stored as a number. Empty query for fixed choices.
struct ListenAbfrage
{
    QString sql;
    bool zahl = true;
};
ListenAbfrage listenAbfrage(Liste liste);

// ---- printing --------------------------------------------------------------------
enum class DruckQuelle { Tabelle, Aktuell, Pfand, Artikel, Lieferadressen, Umsatz, Notizen };
struct DruckAuswahl
{
    DruckQuelle quelle = DruckQuelle::Tabelle;
    QString titel;
};
// What "Drucken" prints on a page.
std::optional<DruckAuswahl> druckAuswahl(const AdressArt& art, int seite);

} // namespace kh
