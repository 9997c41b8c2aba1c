/*
 * Holds the decisions behind the auxiliary-tables window: a fixed node list from which headings
 * and key rules follow by index, and conversions between database rows, INI captions, script files
 * and what the window shows. A node is identified by its position alone, so the index constants,
 * the parent numbers and hatNummernSpalte depend on the order in basisKnoten. For scripts,
 * scriptDateien supplies the names, and scriptLesen and scriptSchreiben accept a name only from
 * the list handed to them. Script errors are thrown, while caption errors come back as false with
 * a message.
 */
#include "masterdata/Basisdaten.h"

#include "core/base/Codepage.h"
#include "core/base/DwFiles.h"
#include "core/base/IniFile.h"
#include "masterdata/CodeLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace kh {

namespace {

using Spalten = QList<QPair<QString, QString>>;

// Captions contain umlauts and are decoded as UTF-8, while art is a plain ASCII key. The page kind
// keeps its default Liste unless the caller changes it afterwards.
BasisKnoten liste(const char* caption, const char* art, Spalten spalten, bool memo, int eltern = -1)
{
    BasisKnoten k;
    k.caption = QString::fromUtf8(caption);
    k.art = QString::fromLatin1(art);
    k.spalten = std::move(spalten);
    k.memo = memo;
    k.eltern = eltern;
    return k;
}

// For nodes without a grid: the columns stay empty, memo stays false and eltern stays -1, so such
// a node sits at the top level.
BasisKnoten seite(const char* caption, const char* art, BasisSeite s)
{
    BasisKnoten k;
    k.caption = QString::fromUtf8(caption);
    k.art = QString::fromLatin1(art);
    k.seite = s;
    return k;
}

QPair<QString, QString> sp(const char* field, const char* title)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title)};
}

} // namespace

// The lambda builds the list on the first call; it then lives until the program ends, so
// references to it or its nodes stay valid.
const QList<BasisKnoten>& basisKnoten()
{
    static const QList<BasisKnoten> knoten = [] {
        QList<BasisKnoten> l;
        l << liste("Mitarbeiter", "MA", {sp("KH_IND1", "Nummer"), sp("KH_A1", "Mitarbeiter"), sp("KH_C1", "Provision %")}, true);
        l << liste("Touren", "TO",
                   {sp("KH_IND1", "Tour-Nr."), sp("KH_A1", "Bezeichnung"), sp("KH_I1", "km-Entf"), sp("KH_C1", "Frachtsatz")},
                   true);
        l << liste("Speditionen", "SP", {sp("KH_IND1", "Nr."), sp("KH_A1", "Spedition")}, true);
        l << liste("Hausbanken", "HB",
                   {sp("KH_IND1", "ID-Nummer"), sp("KH_A1", "Konto-Nr"), sp("KH_A2", "BLZ"), sp("KH_A3", "Institiut")}, true);
        BasisKnoten eg = liste("EG-Schlüssel", "EG",
                               {sp("KH_IND1", "ISOCode"), sp("KH_IND2", "Kürzel"), sp("KH_A1", "Bezeichnung"),
                                sp("KH_A2", "STNR"), sp("KH_A3", "KFZ"), sp("KH_A4", "ISOWaehr"), sp("KH_A5", "Vorwahl")},
                               false);
        // The country node needs grid columns and a page kind of its own, which liste cannot set,
        // so it is completed here before it is appended.
        eg.seite = BasisSeite::Laender;
        l << eg;
        l << liste("Zahlungsbedingungen", "ZB",
                   {sp("KH_IND1", "Nummer"), sp("KH_A1", "Bezeichnung"), sp("KH_I1", "Tage"), sp("KH_C2", "%Sk1"),
                    sp("KH_I2", "TgSk1"), sp("KH_C3", "%Sk2"), sp("KH_I3", "TgSk2")},
                   true);
        l << seite("Formulare", "FO", BasisSeite::Formulare);
        l << seite("Erzeugerdaten", "", BasisSeite::Gruppe);
        // The 7 is the position of Erzeugerdaten, counted from 0 for Mitarbeiter. A node inserted
        // before it shifts this number for all seven child lists, and with it KnotenZahlarten,
        // KnotenSprachen and the table in hatNummernSpalte.
        l << liste("Lagerort", "LO", {sp("KH_IND1", "Code-Nr."), sp("KH_A1", "Lagerort")}, false, 7);
        l << liste("Kulturcode", "KC", {sp("KH_IND1", "Code-Nr."), sp("KH_A1", "KulturCode-Bezeichnung")}, false, 7);
        l << liste("Frachtgruppe", "FG",
                   {sp("KH_IND1", "Nummer"), sp("KH_A1", "Frachtgruppen-Bezeichnung"), sp("KH_I1", "Faktor"), sp("KH_C1", "Satz")},
                   false, 7);
        l << liste("Erntefirma", "EF", {sp("KH_IND1", "Code-Nr."), sp("KH_A1", "Erntefirma-Bezeichnung")}, false, 7);
        l << liste("Erntewagenleiter", "EW", {sp("KH_IND1", "Code-Nr."), sp("KH_A1", "Erntewagenleiter")}, false, 7);
        l << liste("Abfahrer", "AB", {sp("KH_IND1", "Code-Nr."), sp("KH_A1", "Abfahrer")}, false, 7);
        l << liste("Schlagcode", "SL", {sp("KH_IND1", "Code"), sp("KH_A1", "Bezeichnung")}, false, 7);
        l << liste("Versandarten", "VA", {sp("KH_IND1", "Nummer"), sp("KH_A1", "Bezeichnung")}, true);
        l << liste("Zahlarten", "ZA",
                   {sp("KH_IND1", "Nr."), sp("KH_A1", "Bezeichnung"), sp("KH_A2", "Kennzeichen"), sp("KH_A4", "Konto BAR"),
                    sp("KH_A5", "Konto SCHECK"), sp("KH_A6", "FIBU-Nr."), sp("KH_A3", "KZ")},
                   true);
        l << liste("KFZ-Daten", "KFZ", {sp("KH_IND1", "ID-Nummer"), sp("KH_A1", "Fahrzeug "), sp("KH_A2", "Kennzeichen")}, true);
        l << seite("Textvorlagen", "TM", BasisSeite::Tasten);
        l << liste("Sprachen", "SR", {sp("KH_IND1", "Nr"), sp("KH_A1", "Bezeichnung"), sp("KH_A2", "Kennung"), sp("KH_A3", "Bilddatei")},
                   false);
        l << seite("Firmeninfo", "FI", BasisSeite::Firma);
        l << seite("SQL-Scripte", "", BasisSeite::Scripte);
        return l;
    }();
    return knoten;
}

// An index outside the list, such as -1, gives an empty heading instead of an out-of-range access.
QString basisUeberschrift(int index)
{
    const QList<BasisKnoten>& k = basisKnoten();
    if (index < 0 || index >= k.size())
        return {};
    if (index == KnotenZahlarten)
        return k.at(index).caption + QStringLiteral(" (0=BARVERKAUF)");
    return k.at(index).caption;
}

// Compares with the ASCII digits because QChar::isDigit would also take digits of other scripts.
// Sign and decimal separator are refused, so only whole numbers without a sign can be typed.
bool nummernZeichen(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == Rueckschritt;
}

// The search is case-sensitive, hence both cases in the string. Backspace arrives as a character
// too and must pass, or typing errors could not be deleted.
bool kennzeichenZeichen(QChar c)
{
    return QStringLiteral("BELUbelu").contains(c) || c == Rueckschritt;
}

bool hatNummernSpalte(int index)
{
    // Employees, forwarders, house banks, payment terms, shipping types,
    // payment methods and languages.
    static const int mit[] = {0, 2, 3, 5, 15, 16, 19};
    return std::find(std::begin(mit), std::end(mit), index) != std::end(mit);
}

// Empty texts still take a line, because a text is found again by its line position: with only the
// third text set, two empty lines precede it. A text must not contain a line break itself, or the
// ones after it move down.
QString tastenMemo(const std::array<QString, 11>& texte)
{
    QStringList zeilen;
    for (const QString& t : texte)
        zeilen << t;
    return zeilen.join(QStringLiteral("\r\n"));
}

// The six groups are created first, so a group without templates still appears and the group
// number can serve directly as the index.
QList<VorlagenGruppe> vorlagenBaum(const QList<VorlagenZeile>& zeilen)
{
    QList<VorlagenGruppe> gruppen;
    for (int g = 0; g <= 5; ++g)
        gruppen.append(VorlagenGruppe{formularGroupCaption(g), {}});
    for (const VorlagenZeile& z : zeilen) {
        // The range check must come before the indexed access below. Position is compared as text,
        // so "0" is skipped but "00" would not be.
        if (z.gruppe < 0 || z.gruppe > 5 || z.position == QStringLiteral("0"))
            continue;
        gruppen[z.gruppe].vorlagen.append(VorlagenKnoten{z.titel, z.inc});
    }
    return gruppen;
}

QString zusatzSchluessel(int n)
{
    return QStringLiteral("Ed_Zusatz%1").arg(n);
}

QString zusatzVorgabe(int n)
{
    return QStringLiteral("Textinfo %1").arg(n);
}

// The value names count from 1 and the array from 0: Ed_Zusatz1 goes to titel[0], with "Textinfo
// 1" as its default.
std::array<QString, ZusatzFelder> zusatzTitelLesen(const QString& path)
{
    const IniFile ini(path);
    std::array<QString, ZusatzFelder> titel;
    for (int n = 1; n <= ZusatzFelder; ++n)
        titel[n - 1] = ini.readString(BasisIniAbschnitt, zusatzSchluessel(n), zusatzVorgabe(n));
    return titel;
}

// Sets all seven values first and saves once at the end; a failure on the way returns before save
// is reached. message may be null when the caller needs no text.
bool zusatzTitelSchreiben(const QString& path, const std::array<QString, ZusatzFelder>& titel, QString* message)
{
    IniFile ini(path);
    for (int n = 1; n <= ZusatzFelder; ++n) {
        if (!ini.writeString(BasisIniAbschnitt, zusatzSchluessel(n), titel[n - 1])) {
            if (message)
                *message = ini.lastError();
            return false;
        }
    }
    // With nothing modified the file is not written and the call still succeeds.
    if (ini.isModified() && !ini.save()) {
        if (message)
            *message = ini.lastError();
        return false;
    }
    return true;
}

// Backslashes are turned first because QFileInfo takes them as separators only on Windows.
// "C:\Bilder\de.bmp" becomes "de.bmp"; a path ending in a separator gives an empty name.
QString dateiName(const QString& chosen)
{
    QString p = chosen;
    p.replace(u'\\', u'/');
    return QFileInfo(p).fileName();
}

QString scriptMaske(bool pickliste)
{
    return pickliste ? QStringLiteral("PGD_*.SQL") : QStringLiteral("SSQL_*.SQL");
}

QStringList scriptDateien(const QString& directory, bool pickliste)
{
    QStringList names;
    if (directory.isEmpty())
        return names;
    dwListFiles(directory, scriptMaske(pickliste), names, false);
    // Ignores case so that names in mixed case do not fall into separate blocks.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

namespace {

// Throws unless the name stands in the list exactly as written, including case, and is a bare file
// name. The separator and dot checks hold even if the list itself contained such an entry, so the
// joined path stays directly in directory.
QString gelisteterPfad(const QString& directory, const QString& name, const QStringList& listed)
{
    if (name.isEmpty() || !listed.contains(name) || name.contains(u'/') || name.contains(u'\\') || name == u'.'
        || name == QStringLiteral(".."))
        throw std::runtime_error("Die Datei steht nicht in der Liste.");
    return QDir(directory).filePath(name);
}

} // namespace

QString scriptLesen(const QString& directory, const QString& name, const QStringList& listed)
{
    QFile f(gelisteterPfad(directory, name, listed));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    // Windows-1252 is the fallback here and must stay the same code page that scriptSchreiben uses
    // for ordinary texts, or umlauts would change between saving and loading.
    return decodeUtf8Or(f.readAll(), Codepage::Windows1252);
}

void scriptSchreiben(const QString& directory, const QString& name, const QStringList& listed, const QString& text)
{
    const QString path = gelisteterPfad(directory, name, listed);
    // A text the ANSI code page cannot hold is kept as UTF-8 with its mark,
    // which reading recognises.
    QByteArray bytes;
    if (canEncode(text, Codepage::Windows1252))
        bytes = encode(text, Codepage::Windows1252);
    else
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // QSaveFile replaces the target only on commit. The conditions below run in order, so a failed
    // open or a short write throws before commit and leaves the old script in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(f.errorString().toStdString());
}

} // namespace kh
