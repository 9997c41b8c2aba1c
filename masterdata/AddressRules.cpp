/*
 * Holds the rules for customer and supplier addresses without any window code. One constant
 * AdressArt record per kind carries the table, captions and switches, and most functions take it
 * so that the same code serves both kinds. For a number, nummernbereichLesen supplies the range,
 * nummerEingabeZulaessig filters the typing and nummerAuswerten decides what the finished entry
 * means. Other functions copy payment terms and group values into an address record, place
 * document files, and describe extra fields, pick lists and print choices as data. The functions
 * that write to a record set fields but never post, so saving stays with the caller.
 */
#include "masterdata/AddressRules.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace kh {

using kh::db::DataSet;

// Built at the first call and constant from then on, so the returned reference stays good and
// callers may keep it.
const AdressArt& kundenArt()
{
    static const AdressArt art = [] {
        AdressArt a;
        a.prefix = QStringLiteral("KD");
        a.tabelle = QStringLiteral("KUNDEN");
        a.nummernTyp = QStringLiteral("K");
        a.caption = QStringLiteral("Kundebearbeitung");
        a.pipelineName = QStringLiteral("Kunden");
        a.druckMaske = QStringLiteral("KDPB*.rtm");
        // The position in this list is the page number. druckTitel and the source table in
        // druckAuswahl are read with the same number, so a page added, removed or moved here needs
        // the same change in both.
        a.seiten = {QStringLiteral("Suchen"),         QStringLiteral("Kundendaten"), QStringLiteral("Pfand"),
                    QStringLiteral("Kundenartikel"),  QStringLiteral("Lieferadressen"), QStringLiteral("Umsatz"),
                    QStringLiteral("Notizen")};
        a.druckTitel = {QStringLiteral("Kundenliste"),   QStringLiteral("Kundenblatt"),    QStringLiteral("KundenPfand"),
                        QStringLiteral("KundenArtikel"), QStringLiteral("Lieferadresse"), QStringLiteral("Kundenumsatz"),
                        QStringLiteral("Kundennotizen")};
        a.neuButton = QStringLiteral("&Neuer Kunde");
        a.loeschenButton = QStringLiteral("Kunde &Löschen");
        a.loeschenFrage = QStringLiteral("Kunden wirklich löschen ?");
        a.tag = QStringLiteral("KD");
        return a;
    }();
    return art;
}

const AdressArt& lieferantenArt()
{
    static const AdressArt art = [] {
        AdressArt a;
        // This switch picks the supplier's branch in zusatzFelder, druckAuswahl and
        // pflichtfeldLeer.
        a.lieferant = true;
        a.prefix = QStringLiteral("LI");
        a.tabelle = QStringLiteral("LIEFER");
        a.nummernTyp = QStringLiteral("L");
        a.caption = QStringLiteral("Lieferanten");
        a.pipelineName = QStringLiteral("Lieferanten");
        a.druckMaske = QStringLiteral("LIPB*.rtm");
        // Articles come before deposits, the reverse of the customer's pages, and there is no page
        // for delivery addresses. Page 2 is therefore "Lieferantenartikel" here but "Pfand" for
        // customers.
        a.seiten = {QStringLiteral("Suchen"), QStringLiteral("Lieferantendaten"), QStringLiteral("Lieferantenartikel"),
                    QStringLiteral("Pfand"),  QStringLiteral("Umsatz"),           QStringLiteral("Notizen")};
        a.druckTitel = {QStringLiteral("Lieferantenliste"),  QStringLiteral("Lieferantenblatt"),
                        QStringLiteral("LieferantenArtikel"), QStringLiteral("LieferantenPfand"),
                        QStringLiteral("Lieferantenumsatz"),  QStringLiteral("Lieferantennotizen")};
        a.neuButton = QStringLiteral("Neuen Lieferanten");
        a.loeschenButton = QStringLiteral("Lieferanten löschen");
        a.loeschenFrage = QStringLiteral("Lieferanten wirklich löschen ?");
        a.telefonVorspann = QStringLiteral("Falls Telefonmodul installiert ist:");
        a.minBreite = 800;
        a.minHoehe = 600;
        a.zahlungSofortSpeichern = false;
        a.gruppenWerte = false;
        // Differs from the prefix "LI", while both are "KD" for customers, so the one cannot stand
        // in for the other.
        a.tag = QStringLiteral("LF");
        return a;
    }();
    return art;
}

// At least five digits, and more when the upper bound is longer: a bis of 20000 gives 5 and
// 1234567 gives 7. A bis of 0 or less means no upper bound and also gives 5.
int nummerMaxLaenge(qint64 bis)
{
    return std::max<int>(5, bis > 0 ? int(QString::number(bis).size()) : 0);
}

// Checks length and digits only, so that a half-typed number can pass. With a bis of 50000 both an
// empty text and "99999" are allowed here; nummerAuswerten is what refuses the latter. Signs,
// blanks and digits of other scripts fail.
bool nummerEingabeZulaessig(const QString& text, qint64 bis)
{
    if (text.size() > nummerMaxLaenge(bis))
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Several rows may exist for one type; the one with the lowest ART counts and the rest are
// ignored. The type is trimmed and put in upper case on both sides, so stored padding or lower
// case does not matter. No row gives nullopt, which differs from a range of 0 to 0.
std::optional<Nummernbereich> nummernbereichLesen(kh::db::Connection& conn, const QString& typ)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT VON, BIS FROM NUMMERNNEU WHERE UPPER(TRIM(TYP)) = ? ORDER BY ART"),
                                 {typ.trimmed().toUpper()});
    if (!r.next())
        return std::nullopt;
    return Nummernbereich{r.value(0).toLongLong(), r.value(1).toLongLong()};
}

// Decides what a finished entry asks for. With a range of 10000 to 19999, a blank entry means Neu,
// "10023" means Suchen, and "9999" or "20000" means Ungueltig. Suchen says only that the number is
// in range, not that an address has it.
NummerAktion nummerAuswerten(const QString& text, const Nummernbereich& bereich)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return NummerAktion::Neu;
    // ok also turns false for a number too large for 64 bits, so that such an entry is refused and
    // not taken as 0.
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // The lower bound is checked in any case, the upper one only when bis is above 0.
    if (!ok || n < bereich.von || (bereich.bis > 0 && n > bereich.bis))
        return NummerAktion::Ungueltig;
    return NummerAktion::Suchen;
}

QString nummerUngueltigText(const Nummernbereich& bereich)
{
    return QStringLiteral("Nummer ungültig !\n\n%1 - %2").arg(bereich.von).arg(bereich.bis);
}

// The first character alone decides: "4711" searches by number, "Meier" by name, and so does a
// null character, which is no digit.
SuchModus suchModus(QChar erstesZeichen)
{
    return erstesZeichen.isDigit() ? SuchModus::Nummer : SuchModus::Bezeichnung;
}

QString suchModusText(SuchModus modus)
{
    return modus == SuchModus::Nummer ? QStringLiteral("Suchen nach Nummer") : QStringLiteral("Suchen nach Bezeichnung");
}

QString suchFeld(const AdressArt& art, SuchModus modus)
{
    return art.feld(modus == SuchModus::Nummer ? "NUMMER" : "SUCHNAME");
}

// The first place is rueckverguetung, the second entsorgung, and only a '1' counts as set. The
// length is tested before each access, so "1" gives true and false, "01" gives false and true, and
// an empty value gives false for both.
KdButton kdButtonLesen(const QString& wert)
{
    KdButton b;
    b.rueckverguetung = wert.size() >= 1 && wert.at(0) == u'1';
    b.entsorgung = wert.size() >= 2 && wert.at(1) == u'1';
    return b;
}

// An empty stored value is not filled in: nullopt tells the caller that there is nothing to write.
// Otherwise only the first two places change and the rest is kept, so "11010" with both entries
// off becomes "00010".
std::optional<QString> kdButtonSetzen(const QString& wert, const KdButton& eintraege)
{
    if (wert.isEmpty())
        return std::nullopt;
    QString s = wert;
    // A value of one character is padded first, since the second place is written below: "1"
    // becomes "10", and with only entsorgung set the result is "01".
    if (s.size() < 2)
        s.append(QString(2 - s.size(), u'0'));
    s[0] = eintraege.rueckverguetung ? u'1' : u'0';
    s[1] = eintraege.entsorgung ? u'1' : u'0';
    return s;
}

// Allows up to ten places of 0 and 1. An empty value passes too.
bool liButtonGueltig(const QString& wert)
{
    if (wert.size() > 10)
        return false;
    for (QChar c : wert)
        if (c != u'0' && c != u'1')
            return false;
    return true;
}

// Takes the terms from the row on which the caller has placed code. The address is switched to
// editing if it is not there yet, and edits already begun are kept.
void zahlungsbedingungUebernehmen(DataSet& adresse, const AdressArt& art, DataSet& code)
{
    if (!adresse.isEditing())
        adresse.Edit();
    // The numbers in the names do not match: ZBTAGE1 takes KH_I2, ZBSK1 takes KH_C2, and ZBTAGE2
    // takes KH_I3.
    const std::pair<const char*, const char*> paare[] = {
        {"ZBTAGE", "KH_I1"}, {"ZBTAGE1", "KH_I2"}, {"ZBSK1", "KH_C2"}, {"ZBTAGE2", "KH_I3"}, {"ZBSK2", "KH_C3"}};
    for (const auto& [ziel, quelle] : paare)
        adresse.FieldByName(art.feld(ziel)).setValue(code.FieldByName(QString::fromLatin1(quelle)).value());
}

// The same transfer with the row looked up by its number. The row is read before Edit is called,
// so an unknown number answers false and leaves the address as it was, not even in editing.
bool zahlungsbedingungUebernehmen(DataSet& adresse, const AdressArt& art, kh::db::Connection& conn, int nummer)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT KH_I1, KH_I2, KH_C2, KH_I3, KH_C3 FROM KHBASIS "
                                                "WHERE KH_ART = 'ZB' AND TRIM(KH_IND1) = ?"),
                                 {QString::number(nummer)});
    if (!r.next())
        return false;
    if (!adresse.isEditing())
        adresse.Edit();
    // The order must follow the columns of the SELECT above, because the values are taken by
    // position. The pairs are the same as in the overload that takes a data set.
    const char* ziele[] = {"ZBTAGE", "ZBTAGE1", "ZBSK1", "ZBTAGE2", "ZBSK2"};
    for (int i = 0; i < 5; ++i)
        adresse.FieldByName(art.feld(ziele[i])).setValue(r.value(i));
    return true;
}

// For customers only, as the target fields are fixed KD_ names. Unlike
// zahlungsbedingungUebernehmen it does not call Edit, so the caller brings the record into
// editing. An unknown group answers false before any field is touched.
bool gruppenwerteUebernehmen(DataSet& kunde, kh::db::Connection& conn, int gruppe)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT AG_ADRART, AG_PLISTE, AG_RAB, AG_ENTS, AG_VERG, AG_PROVISION, "
                                                "AG_PFAND FROM ADRESSGRUPPEN WHERE AG_NR = ?"),
                                 {gruppe});
    if (!r.next())
        return false;
    // Paired by position with the columns of the SELECT; a change in one list needs the same
    // change in the other.
    const char* ziele[] = {"KD_ADRART", "KD_PREISLISTE", "KD_RABATT", "KD_ENTSORGUNG",
                           "KD_VERGUETUNG", "KD_PROVISION", "KD_PFAND"};
    for (int i = 0; i < 7; ++i)
        kunde.FieldByName(QString::fromLatin1(ziele[i])).setValue(r.value(i));
    return true;
}

// Takes a bare file name only, so that the path stays directly in the document directory.
// "brief.pdf" passes; a blank name, "../brief.pdf", "sub/brief.pdf" and "C:brief.pdf" give
// nullopt. A name such as "a..b.pdf" is refused as well, since two dots in a row are not allowed
// anywhere. Whether the file exists is not checked.
std::optional<QString> dokumentPfad(const QString& dokumenteVerzeichnis, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) || n.contains(u':'))
        return std::nullopt;
    return QDir(dokumenteVerzeichnis).filePath(n);
}

// Answers the name itself while it is free and otherwise counts up from 2: with "brief.pdf" and
// "brief_2.pdf" present the result is "brief_3.pdf". It only looks and reserves nothing, so the
// name can be taken before the caller uses it.
QString freierDateiname(const QString& verzeichnis, const QString& name)
{
    const QDir dir(verzeichnis);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const int punkt = name.lastIndexOf(u'.');
    // The number goes before the last dot, so "a.tar.gz" becomes "a.tar_2.gz". A dot in first
    // place starts no extension: ".profil" becomes ".profil_2".
    const QString stamm = punkt > 0 ? name.left(punkt) : name;
    const QString endung = punkt > 0 ? name.mid(punkt) : QString();
    for (int i = 2;; ++i) {
        const QString kandidat = stamm + u'_' + QString::number(i) + endung;
        if (!QFileInfo::exists(dir.filePath(kandidat)))
            return kandidat;
    }
}

// Answers the file name the copy received, without its directory. It can differ from the source's
// name, so the caller has to store the answer and not the original name.
std::optional<QString> dokumentKopieren(const QString& quelle, const QString& dokumenteVerzeichnis)
{
    const QString name = QFileInfo(quelle).fileName();
    // A missing source or a directory is refused before the document directory is created.
    if (name.isEmpty() || !QFileInfo(quelle).isFile())
        return std::nullopt;
    // The result is not tested: if the directory cannot be made, the copy below fails with no
    // target present and the function answers nullopt.
    QDir().mkpath(dokumenteVerzeichnis);
    // QFile::copy never overwrites; a name taken between the look and the copy tries the next one.
    for (int versuch = 0; versuch < 100; ++versuch) {
        const QString ziel = freierDateiname(dokumenteVerzeichnis, name);
        if (QFile::copy(quelle, QDir(dokumenteVerzeichnis).filePath(ziel)))
            return ziel;
        // Tells the two kinds of failure apart. If the target exists, the name was taken in
        // between and the next round looks for another; if it does not, the copy itself failed,
        // and another name would not help.
        if (!QFileInfo::exists(QDir(dokumenteVerzeichnis).filePath(ziel)))
            return std::nullopt;
    }
    return std::nullopt;
}

// Compares canonical paths, so links and ".." are resolved first. Only the file's immediate
// directory counts, so a file in a subdirectory answers false. The file itself need not exist, but
// its directory must: a missing one gives an empty path, and the test for empty keeps two missing
// directories from counting as equal.
bool imDokumentVerzeichnis(const QString& datei, const QString& dokumenteVerzeichnis)
{
    const QString a = QFileInfo(QFileInfo(datei).absolutePath()).canonicalFilePath();
    const QString b = QFileInfo(dokumenteVerzeichnis).canonicalFilePath();
    return !a.isEmpty() && a == b;
}

// Only a null value counts as no number; an empty string still gets the "Wähle Nummer: " text. The
// lead-in line is put in front only if the kind has one and there is a number to dial.
QString telefonText(const AdressArt& art, const QVariant& nummer)
{
    QString t = nummer.isNull() ? QStringLiteral("Keine Rufnummer angegeben")
                                : QStringLiteral("Wähle Nummer: ") + nummer.toString();
    if (!art.telefonVorspann.isEmpty() && !nummer.isNull())
        t = art.telefonVorspann + u'\n' + t;
    return t;
}

// An empty answer means that there is no page to open. fromUserInput adds a missing scheme, so a
// bare host name is accepted, but a local path or a mail address ends in another scheme or has no
// host and is refused.
QString webSeite(const QString& eingabe)
{
    const QString t = eingabe.trimmed();
    if (t.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(t);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return {};
    return url.toString();
}

// Describes the additional fields of an address as data: group, field name, title, kind of input,
// pick list and link number. An empty group name marks the fields that stand outside the named
// groups.
QList<ZusatzFeld> zusatzFelder(const AdressArt& art)
{
    // The field name is formed through art.feld, so the entries below give the suffix only. Group
    // and title go through fromUtf8 because they contain umlauts, which a Latin-1 conversion would
    // garble.
    const auto f = [&art](const char* gruppe, const char* suffix, const char* titel, FeldArt feldArt = FeldArt::Text,
                          Liste liste = Liste::Keine, int link = 0) {
        return ZusatzFeld{QString::fromUtf8(gruppe), art.feld(suffix), QString::fromUtf8(titel), feldArt, liste, link};
    };
    const FeldArt T = FeldArt::Text, H = FeldArt::Haken, A = FeldArt::Auswahl;
    const char* zusatz = "Zusatzinformationen";
    const char* kennz = "Kennzeichen";
    // The two lists are kept apart because group, title and order differ even for shared suffixes:
    // WAEHRUNG has no group here but stands under "Kommunikation" for customers. A field meant for
    // both kinds has to be entered twice. The link numbers agree in both: 1 with EG_UST_ID, 2 with
    // SWIFT and 3 with BLZ.
    if (art.lieferant)
        return {
            f("", "LAENDERSCHLUESSEL", "Länderschlüssel", A, Liste::Land),
            f("", "SS", "SS Ware", A, Liste::Steuer),
            f("", "SSPFAND", "SS Pfand", A, Liste::Steuer),
            f("", "WAEHRUNG", "Waehrung", A, Liste::Waehrung),
            f("", "KDNUMMER", "Kd-Nr. beim Lief."),
            f(zusatz, "BEM1", "Bemerkungen"),
            f(zusatz, "BEM2", ""),
            f(zusatz, "ZAHLART", "Zahlart", A, Liste::Zahlart),
            f(zusatz, "VERSANDART", "Versandart auswählen", A, Liste::Versandart),
            f(zusatz, "KTO", "Kto-Nr."),
            f(zusatz, "BLZ", "BLZ", T, Liste::Keine, 3),
            f(zusatz, "INST", "Institut"),
            f(zusatz, "IBAN", "IBAN"),
            f(zusatz, "SWIFT", "Swift", T, Liste::Keine, 2),
            f(kennz, "STEUERART", "Steuerart (N/B)", A, Liste::Steuerart),
            f(kennz, "ADRART", "Adress-Artikel-Info", H),
            f(kennz, "PFAND", "ohne Pfandberechnung", H),
            f(kennz, "EDIOK", "EDI (J/N)", H),
            f(kennz, "PARTIE", "Partie-KZ", H),
            f(kennz, "DTAUSKZ", "DTAUS (J/N)", H),
            f(kennz, "SPERRE", "Lieferant gesperrt", H),
            f(kennz, "ERZEUGER", "Mitglied in EO (Nummer)"),
            f(kennz, "SELEKT", "Selektionsmerkmal"),
            f(kennz, "STEUERNUMMER", "Steuernummer"),
            f(kennz, "EG_UST_ID", "EG-USt-I&D", T, Liste::Keine, 1),
            f(kennz, "SPEZVERBKONTO", "WE-Konto"),
            f(kennz, "BESTEUERUNG", "Besteuerung", A, Liste::Besteuerung),
            f(kennz, "ILN", "ILN"),
            f("Info", "INFOOK", "Infofenster anzeigen bei Belegerfassung", H),
            f("Info", "INFO", "", FeldArt::Memo),
        };
    const char* komm = "Kommunikation";
    return {
        f("", "LAENDERSCHLUESSEL", "EG-Land", A, Liste::Land),
        f("", "PREISLISTE", "VK-Preisliste", A, Liste::Preisliste),
        f("", "TOUR", "Tour", A, Liste::Tour),
        f("", "SS", "SS Ware", A, Liste::Steuer),
        f("", "SSPFAND", "SS Pfand", A, Liste::Steuer),
        f("", "LFNUMMER", "Nr. beim Kunden"),
        f(zusatz, "KTO", "Kto-Nr."),
        f(zusatz, "BLZ", "BLZ", T, Liste::Keine, 3),
        f(zusatz, "INST", "Institut"),
        f(zusatz, "SWIFT", "Swift", T, Liste::Keine, 2),
        f(zusatz, "IBAN", "IBAN"),
        f(zusatz, "BEM1", "Bemerkungen"),
        f(zusatz, "BEM2", ""),
        f(zusatz, "EG_UST_ID", "UST-IDNummer", T, Liste::Keine, 1),
        f(zusatz, "STEUERNUMMER", "Steuernummer"),
        f(zusatz, "ILN", "ILN"),
        f(zusatz, "ZAHLART", "Zahlart", A, Liste::Zahlart),
        f(zusatz, "VERSANDART", "Versandart auswählen", A, Liste::Versandart),
        f(komm, "LCODE", "Ländercode (0049 für DE)"),
        f(komm, "ACODE", "Vorwahlnummer"),
        f(komm, "FAXVERSAND", "Kunde nimmt an Fax-Versand teil... !", H),
        f(komm, "SPEZ_ERTRKTO", "Erlöskonto"),
        f(komm, "BESTEUERUNG", "Besteuerung", A, Liste::Besteuerung),
        f(komm, "MITARBEITER", "Mitarbeiter", A, Liste::Mitarbeiter),
        f(komm, "SELEKT", "Selektion"),
        f(komm, "WAEHRUNG", "Währung", A, Liste::Waehrung),
        f(kennz, "EDIOK", "EDI-KZ (J/N)", H),
        f(kennz, "ADRART", "Adress-Artikel-Info", H),
        f(kennz, "PFAND", "ohne Pfandberechnung", H),
        f(kennz, "SPERRE", "Kunde gesperrt", H),
        f(kennz, "DTAUSKZ", "DTAUS (J/N)", H),
        f(kennz, "NURSALDO", "Nur Pfandsaldo", H),
        f(kennz, "SAMMELRECHNUNG", "Sammelrechnungskennzeichen", A, Liste::Sammelrechnung),
        f(kennz, "PFANDRECHNUNG", "separate Pfandrechung ", H),
        f(kennz, "SAMMELREDRUCK", "komplett drucken", H),
        f(kennz, "KZ1", "Ladekennzeichen"),
        f(kennz, "KZ2", "Zusatzkennzeichen"),
        f(kennz, "MAHN", "Mahnwesen", H),
        f(kennz, "MAHNLAST", "letzte Mahnung", FeldArt::Datum),
        f(kennz, "MAHNSTUFE", "Mahnstufe"),
        f("Info", "INFOOK", "Infofenster anzeigen bei Belegerfassung", H),
        f("Info", "INFO", "", FeldArt::Memo),
    };
}

// The pick lists whose entries are fixed in code; the others answer an empty list here and get a
// query from listenAbfrage. A new Liste value needs a case in one of the two, or it stays without
// entries. The keys are numbers except for Steuerart, whose keys are the letters "N" and "B".
QList<std::pair<QVariant, QString>> festeEintraege(Liste liste)
{
    QList<std::pair<QVariant, QString>> e;
    switch (liste) {
    case Liste::Preisliste:
        // Gives twelve entries: 0, then 1 to 10, then 99.
        e.append({0, QStringLiteral("Lagertabelle")});
        for (int i = 1; i <= 10; ++i)
            e.append({i, QStringLiteral("Preisliste %1").arg(i)});
        e.append({99, QStringLiteral("ohne Preisliste")});
        break;
    case Liste::Besteuerung:
        e = {{1, QStringLiteral("1-Inland")},
             {2, QStringLiteral("2-EG-Inlandsteuer")},
             {3, QStringLiteral("3-EG-Auslandsteuer")},
             {4, QStringLiteral("4-EG-Identnummer")},
             {5, QStringLiteral("5-Drittland")}};
        break;
    case Liste::Sammelrechnung:
        e = {{0, QStringLiteral("Keine ")},
             {1, QStringLiteral("Täglich")},
             {2, QStringLiteral("Wöchentlich")},
             {3, QStringLiteral("Halbmonatlich")},
             {4, QStringLiteral("Monatlich")}};
        break;
    case Liste::Steuerart:
        e = {{QStringLiteral("N"), QStringLiteral("Netto")}, {QStringLiteral("B"), QStringLiteral("Brutto")}};
        break;
    default: break;
    }
    return e;
}

// The counterpart of festeEintraege: the pick lists read from the database, each query giving the
// key first and the text second. For a list without a query the text is empty, so the caller must
// test it before running it.
ListenAbfrage listenAbfrage(Liste liste)
{
    // The parts are put straight into the SQL text, since column names cannot be bound as
    // parameters. They have to remain literals from this function and never come from input.
    const auto code = [](const char* art, const char* schluessel, const char* ordnung, bool zahl) {
        return ListenAbfrage{QStringLiteral("SELECT %1, KH_A1 FROM KHBASIS WHERE KH_ART = '%2' ORDER BY %3")
                                 .arg(QLatin1String(schluessel), QLatin1String(art), QLatin1String(ordnung)),
                             zahl};
    };
    switch (liste) {
    // The only one of the KHBASIS lists that takes its key from KH_IND2 and sorts by its text; the
    // others use KH_IND1 for both.
    case Liste::Land: return code("EG", "KH_IND2", "KH_A1", false);
    case Liste::Tour: return code("TO", "KH_IND1", "KH_IND1", false);
    case Liste::Mitarbeiter: return code("MA", "KH_IND1", "KH_IND1", true);
    case Liste::Versandart: return code("VA", "KH_IND1", "KH_IND1", true);
    case Liste::Zahlart: return code("ZA", "KH_IND1", "KH_IND1", true);
    case Liste::Steuer: return {QStringLiteral("SELECT SS_NR, SS_BEZ FROM STEUER ORDER BY SS_NR"), true};
    case Liste::Waehrung: return {QStringLiteral("SELECT WA_NR, WA_BEZEICHNUNG FROM WAEHRUNG ORDER BY WA_NR"), true};
    default: return {QString(), true};
    }
}

// The title and the data source for printing a page. Page 2 gives "KundenPfand" with Pfand for
// customers but "LieferantenArtikel" with Artikel for suppliers.
std::optional<DruckAuswahl> druckAuswahl(const AdressArt& art, int seite)
{
    // The bound comes from druckTitel, yet the same index is used on the arrays below, so neither
    // array may be shorter than its kind's title list.
    if (seite < 0 || seite >= art.druckTitel.size())
        return std::nullopt;
    static const DruckQuelle kunden[] = {DruckQuelle::Tabelle, DruckQuelle::Aktuell,        DruckQuelle::Pfand,
                                         DruckQuelle::Artikel, DruckQuelle::Lieferadressen, DruckQuelle::Umsatz,
                                         DruckQuelle::Notizen};
    static const DruckQuelle lieferanten[] = {DruckQuelle::Tabelle, DruckQuelle::Aktuell, DruckQuelle::Artikel,
                                              DruckQuelle::Pfand,   DruckQuelle::Umsatz,  DruckQuelle::Notizen};
    return DruckAuswahl{art.lieferant ? lieferanten[seite] : kunden[seite], art.druckTitel.at(seite)};
}

// Answers the field name of the first required field that is empty, in the order NAME1, NUMMER,
// SUCHNAME, or an empty string when nothing is missing. Blanks alone count as empty. Customers are
// not checked here and get the empty string at once.
QString pflichtfeldLeer(const AdressArt& art, DataSet& adresse)
{
    if (!art.lieferant)
        return {};
    for (const char* suffix : {"NAME1", "NUMMER", "SUCHNAME"}) {
        const kh::db::Field& f = adresse.FieldByName(art.feld(suffix));
        if (f.isNull() || f.asString().trimmed().isEmpty())
            return art.feld(suffix);
    }
    return {};
}

} // namespace kh
