#include "masterdata/AddressRules.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kh {

using kh::db::DataSet;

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
        a.lieferant = true;
        a.prefix = QStringLiteral("LI");
        a.tabelle = QStringLiteral("LIEFER");
        a.nummernTyp = QStringLiteral("L");
        a.caption = QStringLiteral("Lieferanten");
        a.pipelineName = QStringLiteral("Lieferanten");
        a.druckMaske = QStringLiteral("LIPB*.rtm");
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
        a.tag = QStringLiteral("LF");
        return a;
    }();
    return art;
}

int nummerMaxLaenge(qint64 bis)
{
    return std::max<int>(5, bis > 0 ? int(QString::number(bis).size()) : 0);
}

bool nummerEingabeZulaessig(const QString& text, qint64 bis)
{
    if (text.size() > nummerMaxLaenge(bis))
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<Nummernbereich> nummernbereichLesen(kh::db::Connection& conn, const QString& typ)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT VON, BIS FROM NUMMERNNEU WHERE UPPER(TRIM(TYP)) = ? ORDER BY ART"),
                                 {typ.trimmed().toUpper()});
    if (!r.next())
        return std::nullopt;
    return Nummernbereich{r.value(0).toLongLong(), r.value(1).toLongLong()};
}

NummerAktion nummerAuswerten(const QString& text, const Nummernbereich& bereich)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return NummerAktion::Neu;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n < bereich.von || (bereich.bis > 0 && n > bereich.bis))
        return NummerAktion::Ungueltig;
    return NummerAktion::Suchen;
}

QString nummerUngueltigText(const Nummernbereich& bereich)
{
    return QStringLiteral("Nummer ungültig !\n\n%1 - %2").arg(bereich.von).arg(bereich.bis);
}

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

KdButton kdButtonLesen(const QString& wert)
{
    KdButton b;
    b.rueckverguetung = wert.size() >= 1 && wert.at(0) == u'1';
    b.entsorgung = wert.size() >= 2 && wert.at(1) == u'1';
    return b;
}

std::optional<QString> kdButtonSetzen(const QString& wert, const KdButton& eintraege)
{
    if (wert.isEmpty())
        return std::nullopt;
    QString s = wert;
    if (s.size() < 2)
        s.append(QString(2 - s.size(), u'0'));
    s[0] = eintraege.rueckverguetung ? u'1' : u'0';
    s[1] = eintraege.entsorgung ? u'1' : u'0';
    return s;
}

bool liButtonGueltig(const QString& wert)
{
    if (wert.size() > 10)
        return false;
    for (QChar c : wert)
        if (c != u'0' && c != u'1')
            return false;
    return true;
}

void zahlungsbedingungUebernehmen(DataSet& adresse, const AdressArt& art, DataSet& code)
{
    if (!adresse.isEditing())
        adresse.Edit();
    const std::pair<const char*, const char*> paare[] = {
        {"ZBTAGE", "KH_I1"}, {"ZBTAGE1", "KH_I2"}, {"ZBSK1", "KH_C2"}, {"ZBTAGE2", "KH_I3"}, {"ZBSK2", "KH_C3"}};
    for (const auto& [ziel, quelle] : paare)
        adresse.FieldByName(art.feld(ziel)).setValue(code.FieldByName(QString::fromLatin1(quelle)).value());
}

bool zahlungsbedingungUebernehmen(DataSet& adresse, const AdressArt& art, kh::db::Connection& conn, int nummer)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT KH_I1, KH_I2, KH_C2, KH_I3, KH_C3 FROM KHBASIS "
                                                "WHERE KH_ART = 'ZB' AND TRIM(KH_IND1) = ?"),
                                 {QString::number(nummer)});
    if (!r.next())
        return false;
    if (!adresse.isEditing())
        adresse.Edit();
    const char* ziele[] = {"ZBTAGE", "ZBTAGE1", "ZBSK1", "ZBTAGE2", "ZBSK2"};
    for (int i = 0; i < 5; ++i)
        adresse.FieldByName(art.feld(ziele[i])).setValue(r.value(i));
    return true;
}

bool gruppenwerteUebernehmen(DataSet& kunde, kh::db::Connection& conn, int gruppe)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT AG_ADRART, AG_PLISTE, AG_RAB, AG_ENTS, AG_VERG, AG_PROVISION, "
                                                "AG_PFAND FROM ADRESSGRUPPEN WHERE AG_NR = ?"),
                                 {gruppe});
    if (!r.next())
        return false;
    const char* ziele[] = {"KD_ADRART", "KD_PREISLISTE", "KD_RABATT", "KD_ENTSORGUNG",
                           "KD_VERGUETUNG", "KD_PROVISION", "KD_PFAND"};
    for (int i = 0; i < 7; ++i)
        kunde.FieldByName(QString::fromLatin1(ziele[i])).setValue(r.value(i));
    return true;
}

std::optional<QString> dokumentPfad(const QString& dokumenteVerzeichnis, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) || n.contains(u':'))
        return std::nullopt;
    return QDir(dokumenteVerzeichnis).filePath(n);
}

QString freierDateiname(const QString& verzeichnis, const QString& name)
{
    const QDir dir(verzeichnis);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const int punkt = name.lastIndexOf(u'.');
    const QString stamm = punkt > 0 ? name.left(punkt) : name;
    const QString endung = punkt > 0 ? name.mid(punkt) : QString();
    for (int i = 2;; ++i) {
        const QString kandidat = stamm + u'_' + QString::number(i) + endung;
        if (!QFileInfo::exists(dir.filePath(kandidat)))
            return kandidat;
    }
}

std::optional<QString> dokumentKopieren(const QString& quelle, const QString& dokumenteVerzeichnis)
{
    const QString name = QFileInfo(quelle).fileName();
    if (name.isEmpty() || !QFileInfo(quelle).isFile())
        return std::nullopt;
    QDir().mkpath(dokumenteVerzeichnis);
    // QFile::copy never overwrites; a name taken between the look and the copy tries the next one.
    for (int versuch = 0; versuch < 100; ++versuch) {
        const QString ziel = freierDateiname(dokumenteVerzeichnis, name);
        if (QFile::copy(quelle, QDir(dokumenteVerzeichnis).filePath(ziel)))
            return ziel;
        if (!QFileInfo::exists(QDir(dokumenteVerzeichnis).filePath(ziel)))
            return std::nullopt;
    }
    return std::nullopt;
}

bool imDokumentVerzeichnis(const QString& datei, const QString& dokumenteVerzeichnis)
{
    const QString a = QFileInfo(QFileInfo(datei).absolutePath()).canonicalFilePath();
    const QString b = QFileInfo(dokumenteVerzeichnis).canonicalFilePath();
    return !a.isEmpty() && a == b;
}

QString telefonText(const AdressArt& art, const QVariant& nummer)
{
    QString t = nummer.isNull() ? QStringLiteral("Keine Rufnummer angegeben")
                                : QStringLiteral("Wähle Nummer: ") + nummer.toString();
    if (!art.telefonVorspann.isEmpty() && !nummer.isNull())
        t = art.telefonVorspann + u'\n' + t;
    return t;
}

std::optional<DruckAuswahl> druckAuswahl(const AdressArt& art, int seite)
{
    if (seite < 0 || seite >= art.druckTitel.size())
        return std::nullopt;
    static const DruckQuelle kunden[] = {DruckQuelle::Tabelle, DruckQuelle::Aktuell,        DruckQuelle::Pfand,
                                         DruckQuelle::Artikel, DruckQuelle::Lieferadressen, DruckQuelle::Umsatz,
                                         DruckQuelle::Notizen};
    static const DruckQuelle lieferanten[] = {DruckQuelle::Tabelle, DruckQuelle::Aktuell, DruckQuelle::Artikel,
                                              DruckQuelle::Pfand,   DruckQuelle::Umsatz,  DruckQuelle::Notizen};
    return DruckAuswahl{art.lieferant ? lieferanten[seite] : kunden[seite], art.druckTitel.at(seite)};
}

} // namespace kh
