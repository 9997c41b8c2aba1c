/*
 * Builds the turnover statistics as SQL text and runs them. Each page starts from a base statement
 * in a holder, built in or loaded from a file; anweisung copies it, widens the document types if
 * asked, appends the date range, the optional selection pattern and the grouping and sort lines,
 * and pairs markers with values by position. aufbereiten hands the result to the statement runner
 * and fills the page's memory table. SetParameter has to turn the typed fields into ranges first,
 * because anweisung takes its bounds from there. The sort setters share SQLSort, which each run
 * overwrites.
 */
#include "stock/lists/TDMSTATISTIK.h"

#include "stock/lists/UserReports.h"

#include "core/app/StatementRunner.h"
#include "core/base/DwFiles.h"
#include "core/base/GlobalText.h"
#include "core/db/Dialect.h"

#include <QFile>
#include <QDir>
#include <QLocale>
#include <QStringDecoder>

#include <stdexcept>

namespace kh {

TDMSTATISTIK* DMSTATISTIK = nullptr;

namespace {

// The money sums read the same on both engines; the shipped files hold the same text.
const kh::db::Dialect& sql()
{
    static const kh::db::Dialect d(kh::db::Engine::SQLite);
    return d;
}

// komma is false for the last column of the select list, because a comma right before FROM would
// be a syntax error.
QString summe(const char* expr, const char* alias, bool komma = true)
{
    return sql().sumMoney(QString::fromLatin1(expr)) + QStringLiteral(" AS ") + QLatin1String(alias)
           + (komma ? QStringLiteral(",") : QString());
}

// The sums of a statement: customers and articles count from the customer's
// side (stock factor times -1), suppliers from the supplier's.
QStringList summen(bool kundenSeite, bool mitNetto)
{
    // The factor is appended to the expressions that go through mal: on the customer side a line
    // worth 50 with stock factor -1 counts as 50 * -1 * -1 = 50. PREIS, KOLLI, LMENGE and NETTO
    // are formed without it.
    const char* f = kundenSeite ? "*B.BP_LAGFAKT*(-1)" : "*B.BP_LAGFAKT";
    // Returns a temporary QByteArray. constData() on it stays valid only until the end of the full
    // expression, which is long enough for summe to copy the text; do not keep the pointer in a
    // variable.
    const auto mal = [f](const char* expr) { return QByteArray(expr) + f; };
    QStringList l{
        sql().avgMoney(QStringLiteral("B.BP_EINZELPREIS")) + QStringLiteral(" AS PREIS,"),
        QStringLiteral("SUM (B.BP_KART_ANZAHL) AS KOLLI,"),
        QStringLiteral("SUM (B.BP_LMENGE) AS LMENGE,"),
        QStringLiteral("SUM (%1) AS MENGE,").arg(QString::fromLatin1(mal("B.BP_MENGE"))),
        QStringLiteral("SUM (%1) AS GEWICHT,").arg(QString::fromLatin1(mal("B.BP_MASSE"))),
        // the percentages (floating columns) as exact numbers before they
        // meet the amount: the product stays exact on a server, and a
        // server reads a floating number into an exact one only once
        summe(mal("(B.BP_WARENWERT*CAST(B.BP_ENTSORGUNG AS NUMERIC))/100").constData(), "ENTS"),
        summe(mal("(B.BP_WARENWERT*CAST(B.BP_VERGUETUNG AS NUMERIC))/100").constData(), "RV"),
        summe(mal("B.BP_WARENWERT").constData(), "WARENWERT"),
    };
    if (mitNetto)
        l << summe("B.BP_NETTO", "NETTO");
    l << summe(mal("B.BP_NETTO").constData(), "UMSATZ", false);
    return l;
}

// SetLSOption searches for exactly this text. A statement that spells the list with other blanks
// or another order is left unchanged there, so the built-in statements and the files have to keep
// this spelling.
const QString kArten = QStringLiteral("('R','G')");

// A range over a column that may be empty: an empty group counts as 0, an
// empty country key as '', as if COALESCE'd, but written on the column
// itself so that the planner estimates it from the column's statistics (the
// bounds cast, so that a small integer column does not type them).
QString gruppenBereich(const QString& spalte)
{
    const QString bereich = QStringLiteral("Between CAST(:VonAdrGr AS INTEGER) AND CAST(:BisAdrGr AS INTEGER)");
    // With the range 0 to 99999 a row without a group passes, since 0 lies inside; with 1 to 99999
    // it drops out. The outer brackets keep the OR from swallowing the conditions before it.
    return QStringLiteral("and (%1 %2 OR (%1 IS NULL AND 0 %2))").arg(spalte, bereich);
}

QString landBereich(const QString& spalte)
{
    // With an empty lower bound a missing country key passes, because '' lies between '' and 'ZZ';
    // with 'DE' as the lower bound it does not. The byte-wise collation makes both engines agree
    // on the order.
    return QStringLiteral("and (%1 COLLATE \"binary\" Between :VonLand AND :BisLand"
                          " OR (%1 IS NULL AND '' COLLATE \"binary\" Between :VonLand AND :BisLand))")
        .arg(spalte);
}

QStringList artikelStatement(bool mitEinkauf)
{
    // BP_KENNZEICHEN is selected here and grouped on in SetArtikelSort, so with mitEinkauf the
    // purchases and the sales of an article come out as separate rows instead of one mixed sum.
    QStringList l{QStringLiteral("SELECT"), QStringLiteral("B.BP_KENNZEICHEN,"), QStringLiteral("B.BP_HAUPTARTIKEL,"),
                  QStringLiteral("A.HA_BEZEICHNUNG,"), QStringLiteral("B.BP_WGR,")};
    l << summen(true, true);
    l << QStringLiteral("FROM BELEGPOS B, HAUPTARTIKEL A") << QStringLiteral("WHERE");
    // The markers that follow appear in the order article from, article to, group from, group to.
    // anweisung lists its values in the same order, so moving these conditions would bind the
    // wrong values.
    l << (mitEinkauf ? QStringLiteral("((B.BP_KENNZEICHEN IN ('V','E'))  AND (B.BP_BELEGART IN ('R','G')))")
                     : QStringLiteral("(B.BP_KENNZEICHEN= 'V'  AND (B.BP_BELEGART IN ('R','G')))"));
    l << QStringLiteral("AND (B.BP_POSART='A')") << QStringLiteral("And (B.BP_HAUPTARTIKEL=A.HA_ARTIKELNUMMER)")
      // article numbers compare byte by byte on both engines ("10000" before "9999")
      << QStringLiteral("and (B.BP_HAUPTARTIKEL COLLATE \"binary\" Between :VonArtikel AND :BisArtikel)")
      << gruppenBereich(QStringLiteral("B.BP_WGR"));
    return l;
}

QStringList leseDatei(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(path).toStdString());
    const QByteArray bytes = f.readAll();
    // The statement files are written as ANSI; UTF-8 ones are read as such.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // UTF-8 is tried first because it can be told apart: a single-byte "ü" (0xFC) is never valid
    // UTF-8, so such a file sets the error flag and is read again as Latin-1. Plain ASCII reads
    // the same either way.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // Blank lines at the end are dropped, so the conditions that anweisung appends follow directly
    // on the last line with content. A file of blank lines alone gives an empty list.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// An empty field gives the fallback, but text that is not a whole number, such as "12a", throws,
// so that a mistyped group does not quietly widen the range.
qint64 gruppe(const QString& text, qint64 leer)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return leer;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' ist keine gültige ganze Zahl").arg(t).toStdString());
    return v;
}

// Unlike gruppe this never throws: an empty field and a text such as "abc" both give the fallback.
qint64 nummer(const QString& text, qint64 sonst)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : sonst;
}

// An invalid date gives an empty text.
QString kurz(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

void SetParameter(const UmsatzAuswahl& a, UmsatzBereich& b, const QDate& heute)
{
    if (a.seite == Artikelumsatz) {
        // These are text bounds for a byte-wise comparison: "0" sorts before the other digits and
        // the capital letters, and the row of Zs after numbers such as "9999" or "AB12".
        b.vonArtikel = a.vonNummer.trimmed().isEmpty() ? QStringLiteral("0") : a.vonNummer.trimmed();
        b.bisArtikel = a.bisNummer.trimmed().isEmpty() ? QStringLiteral("ZZZZZZZZZZ") : a.bisNummer.trimmed();
        b.vonGruppe = gruppe(a.vonGruppe, 0);
        b.bisGruppe = gruppe(a.bisGruppe, 99999);
    } else {
        b.vonNummer = nummer(a.vonNummer, 0);
        b.bisNummer = nummer(a.bisNummer, 999999);
        b.vonGruppe = gruppe(a.vonGruppe, 0);
        // The upper fallback depends on the page, 9999 for customers and 99999 for suppliers; a
        // customer group of 10000 is therefore found only when an upper bound is typed.
        b.bisGruppe = gruppe(a.bisGruppe, a.seite == Kundenumsatz ? 9999 : 99999);
        b.vonLand = a.vonLand.trimmed();
        b.bisLand = a.bisLand.trimmed().isEmpty() ? QStringLiteral("ZZ") : a.bisLand.trimmed();
    }
    // Without a start date the period begins at the end of 1899, and without an end date it stops
    // at heute, so lines dated later are left out unless an end date is given.
    b.vonDatum = a.vonDatum.isValid() ? a.vonDatum : QDate(1899, 12, 31);
    b.bisDatum = a.bisDatum.isValid() ? a.bisDatum : heute;
}

void SetSQLTemp(const UmsatzAuswahl& a, const UmsatzBereich& b, QVariantList& names, QVariantList& values)
{
    // names and values are parallel lists: the n-th value belongs to the n-th name, so an entry
    // added to one needs its partner at the same place in the other.
    if (a.seite == Artikelumsatz) {
        names = {QStringLiteral("VonArtikel"), QStringLiteral("BisArtikel"), QStringLiteral("VonWGR"), QStringLiteral("BisWGR")};
        values = {b.vonArtikel, b.bisArtikel, QString::number(b.vonGruppe), QString::number(b.bisGruppe)};
    } else {
        names = {QStringLiteral("VonAdresse"), QStringLiteral("BisAdresse"), QStringLiteral("VonAdrgr"), QStringLiteral("BisAdrgr")};
        values = {QString::number(b.vonNummer), QString::number(b.bisNummer), QString::number(b.vonGruppe),
                  QString::number(b.bisGruppe)};
    }
    names << QStringLiteral("VonLand") << QStringLiteral("BisLand") << QStringLiteral("VonDatum") << QStringLiteral("BisDatum");
    // Dates go in as text in day.month.year form, for the report and not for the statement, which
    // binds the real dates.
    values << b.vonLand << b.bisLand << kurz(b.vonDatum) << kurz(b.bisDatum);
}

TDMSTATISTIK::TDMSTATISTIK(kh::db::Connection& conn)
    : Qy_Erloese(conn)
    , SQLKunden(standardKunden())
    , SQLLiefer(standardLiefer())
    , SQLArtikel(standardArtikel())
    , SQLArtikelEK(standardArtikelEK())
{
    // While the global is set, a further instance does not replace it; the destructor resets it
    // only for the instance it points to.
    if (!DMSTATISTIK)
        DMSTATISTIK = this;
    Qy_Kunden.setName(QStringLiteral("Qy_Kunden"));
    Qy_Liefer.setName(QStringLiteral("Qy_Liefer"));
    Qy_Artikel.setName(QStringLiteral("Qy_Artikel"));
    Qy_Erloese.setName(QStringLiteral("Qy_Erloese"));
}

TDMSTATISTIK::~TDMSTATISTIK()
{
    if (DMSTATISTIK == this)
        DMSTATISTIK = nullptr;
}

QStringList TDMSTATISTIK::standardKunden()
{
    // The columns listed here without a sum must also stand in every GROUP BY of SetKUNDENSort; a
    // column added here has to be added there in all three orders.
    QStringList l{QStringLiteral("SELECT"), QStringLiteral("K.KD_NAME1,"), QStringLiteral("K.KD_ADRGR,"),
                  QStringLiteral("K.KD_LAENDERSCHLUESSEL,"), QStringLiteral("B.BP_HAUPTARTIKEL,"),
                  QStringLiteral("A.HA_BEZEICHNUNG,"), QStringLiteral("B.BP_ADRESSNR,")};
    l << summen(true, false);
    // The markers appear as address, group and country, from and to each time, and the dates
    // follow in anweisung. Its value list for the address pages relies on this order.
    l << QStringLiteral("FROM BELEGPOS B, KUNDEN K, HAUPTARTIKEL A") << QStringLiteral("WHERE")
      << QStringLiteral("(B.BP_KENNZEICHEN= 'V'  AND (B.BP_BELEGART IN ('R','G')))") << QStringLiteral("AND (B.BP_POSART='A')")
      << QStringLiteral("And (K.KD_NUMMER=B.BP_ADRESSNR)") << QStringLiteral("And (B.BP_HAUPTARTIKEL=A.HA_ARTIKELNUMMER)")
      << QStringLiteral("and (B.BP_ADRESSNR Between :VonAdresse AND :BisAdresse)")
      // an address without group or country key lies in the full range
      << gruppenBereich(QStringLiteral("K.KD_ADRGR")) << landBereich(QStringLiteral("K.KD_LAENDERSCHLUESSEL"));
    return l;
}

QStringList TDMSTATISTIK::standardLiefer()
{
    QStringList l{QStringLiteral("SELECT"), QStringLiteral("B.BP_HAUPTARTIKEL,"), QStringLiteral("A.HA_BEZEICHNUNG,"),
                  QStringLiteral("B.BP_ADRESSNR,"), QStringLiteral("L.LI_NAME1,"), QStringLiteral("L.LI_ADRGR,"),
                  QStringLiteral("L.LI_LAENDERSCHLUESSEL,")};
    l << summen(false, false);
    // Keeps the marker order of standardKunden, because both address pages share one value list in
    // anweisung.
    l << QStringLiteral("FROM BELEGPOS B, LIEFER L, HAUPTARTIKEL A") << QStringLiteral("WHERE")
      << QStringLiteral("(B.BP_KENNZEICHEN='E'  AND (B.BP_BELEGART IN ('R','G')))") << QStringLiteral("AND (B.BP_POSART='A')")
      << QStringLiteral("And (B.BP_ADRESSNR = L.LI_NUMMER)") << QStringLiteral("And (B.BP_HAUPTARTIKEL=A.HA_ARTIKELNUMMER)")
      << QStringLiteral("and (B.BP_ADRESSNR Between :VonAdresse AND :BisAdresse)")
      << gruppenBereich(QStringLiteral("L.LI_ADRGR")) << landBereich(QStringLiteral("L.LI_LAENDERSCHLUESSEL"));
    return l;
}

QStringList TDMSTATISTIK::standardArtikel() { return artikelStatement(false); }
QStringList TDMSTATISTIK::standardArtikelEK() { return artikelStatement(true); }

QString TDMSTATISTIK::dateiName(int holder) { return QStringLiteral("SSQL_US%1.SQL").arg(holder + 1, 3, 10, QLatin1Char('0')); }

bool TDMSTATISTIK::LoadSQLScripte(const QString& sqlDirectory)
{
    // The index decides which file fills which holder: 0 reads SSQL_US001.SQL into SQLKunden, 3
    // reads SSQL_US004.SQL into the article statement with purchases.
    QStringList* holders[] = {&SQLKunden, &SQLLiefer, &SQLArtikel, &SQLArtikelEK};
    bool alle = true;
    const QDir dir(sqlDirectory);
    for (int i = 0; i < 4; ++i) {
        const QString path = resolvePathNoCase(dir.path(), dateiName(i));
        if (path.isEmpty() || !QFile::exists(path)) {
            // A missing file makes the result false, but the remaining ones are still loaded. A
            // file that exists and cannot be read does not change the result.
            alle = false;
            continue;
        }
        try {
            *holders[i] = leseDatei(path);
        } catch (const std::exception&) {
            // a file that cannot be read leaves its holder as it was
        }
    }
    return alle;
}

void TDMSTATISTIK::LoadExternesSQL(UmsatzSeite seite, const QString& path)
{
    // Read completely before the holder is assigned, so an exception leaves the previous statement
    // in place.
    const QStringList lines = leseDatei(path);
    (seite == Kundenumsatz ? SQLKunden : seite == Lieferantenumsatz ? SQLLiefer : SQLArtikel) = lines;
}

QStringList TDMSTATISTIK::SetLSOption(const QStringList& lines)
{
    // Works on a copy, so the widening lasts for one run and the next one without delivery notes
    // starts from the narrow list again.
    QStringList l = lines;
    for (QString& line : l)
        line.replace(kArten, QStringLiteral("('R','G','L')"));
    return l;
}

// The grouping columns of the address pages lead with the keys of the order,
// the article right after the address (the same columns, so the same groups):
// the name, group and country follow from the address, and the sort behind
// the grouping decides most comparisons of one address's lines by the article
// instead of comparing the address's texts first.
void TDMSTATISTIK::SetKUNDENSort(int order)
{
    // order has to be 0, 1 or 2. Any other value leaves SQLSort empty, and the statement would
    // then lack the GROUP BY that its sums need.
    SQLSort.clear();
    const QString artikel = QStringLiteral("B.BP_HAUPTARTIKEL COLLATE \"binary\"");
    switch (order) {
    case 0:
        // The elements are joined by line breaks alone, so each column carries its own comma and
        // the last one of a list has none.
        SQLSort = {"GROUP BY", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "K.KD_NAME1,", "K.KD_ADRGR,", "K.KD_LAENDERSCHLUESSEL,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "B.BP_ADRESSNR,", artikel};
        break;
    case 1:
        SQLSort = {"GROUP BY", "K.KD_ADRGR,", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "K.KD_NAME1,", "K.KD_LAENDERSCHLUESSEL,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "K.KD_ADRGR,", "B.BP_ADRESSNR,", artikel};
        break;
    case 2:
        // The country is sorted byte by byte, the same way landBereich compares it.
        SQLSort = {"GROUP BY", "K.KD_LAENDERSCHLUESSEL,", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "K.KD_ADRGR,", "K.KD_NAME1,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "K.KD_LAENDERSCHLUESSEL COLLATE \"binary\",", "B.BP_ADRESSNR,", artikel};
        break;
    default: break;
    }
}

void TDMSTATISTIK::SetLieferSort(int order)
{
    // The same three orders as for customers, with the supplier's columns; here too another value
    // leaves SQLSort empty.
    SQLSort.clear();
    const QString artikel = QStringLiteral("B.BP_HAUPTARTIKEL COLLATE \"binary\"");
    switch (order) {
    case 0:
        SQLSort = {"GROUP BY", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "L.LI_NAME1,", "L.LI_ADRGR,", "L.LI_LAENDERSCHLUESSEL,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "B.BP_ADRESSNR,", artikel};
        break;
    case 1:
        SQLSort = {"GROUP BY", "L.LI_ADRGR,", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "L.LI_NAME1,", "L.LI_LAENDERSCHLUESSEL,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "L.LI_ADRGR,", "B.BP_ADRESSNR,", artikel};
        break;
    case 2:
        SQLSort = {"GROUP BY", "L.LI_LAENDERSCHLUESSEL,", "B.BP_ADRESSNR,", "B.BP_HAUPTARTIKEL,", "L.LI_NAME1,", "L.LI_ADRGR,",
                   "A.HA_BEZEICHNUNG", "ORDER BY", "L.LI_LAENDERSCHLUESSEL COLLATE \"binary\",", "B.BP_ADRESSNR,", artikel};
        break;
    default: break;
    }
}

void TDMSTATISTIK::SetArtikelSort(int order)
{
    SQLSort.clear();
    // The comma is part of the text here, because BP_KENNZEICHEN follows the article in both
    // orders.
    const QString artikel = QStringLiteral("B.BP_HAUPTARTIKEL COLLATE \"binary\",");
    switch (order) {
    case 0:
        // BP_KENNZEICHEN as the last key puts an article's purchase row 'E' directly before its
        // sales row 'V'.
        SQLSort = {"GROUP BY", "B.BP_HAUPTARTIKEL,", "A.HA_BEZEICHNUNG,", "B.BP_WGR,", "B.BP_KENNZEICHEN", "ORDER BY", artikel,
                   "B.BP_KENNZEICHEN"};
        break;
    case 1:
        SQLSort = {"GROUP BY", "B.BP_WGR,", "B.BP_HAUPTARTIKEL,", "A.HA_BEZEICHNUNG,", "B.BP_KENNZEICHEN", "ORDER BY", "B.BP_WGR,",
                   artikel, "B.BP_KENNZEICHEN"};
        break;
    default: break;
    }
}

kh::db::MemTable& TDMSTATISTIK::ergebnis(UmsatzSeite seite)
{
    return seite == Kundenumsatz ? Qy_Kunden : seite == Lieferantenumsatz ? Qy_Liefer : Qy_Artikel;
}

QString TDMSTATISTIK::anweisung(const UmsatzAuswahl& a, const UmsatzBereich& b, QVariantMap& werte)
{
    // mitEinkauf counts on the article page alone; the address pages ignore it.
    QStringList l = a.seite == Kundenumsatz ? SQLKunden
                    : a.seite == Lieferantenumsatz ? SQLLiefer
                    : a.mitEinkauf ? SQLArtikelEK : SQLArtikel;
    if (a.mitLieferscheinen)
        l = SetLSOption(l);
    // Conditions are simply appended, so a base statement has to end inside its WHERE part. A
    // loaded file that already has a GROUP BY would not fit.
    l << (a.nachLieferdatum ? QStringLiteral("and (B.BP_LIEFDAT Between :VonDatum   AND :BisDatum)")
                            : QStringLiteral("and (B.BP_DATUM Between :VonDatum   AND :BisDatum)"));
    QVariantList positional;
    if (a.seite == Artikelumsatz)
        positional = {b.vonArtikel, b.bisArtikel, b.vonGruppe, b.bisGruppe, b.vonDatum, b.bisDatum};
    else
        positional = {b.vonNummer, b.bisNummer, b.vonGruppe, b.bisGruppe, b.vonLand, b.bisLand, b.vonDatum, b.bisDatum};
    const QString muster = GetLikeString(a.selektion.toUpper());
    // The pattern's marker comes after the dates, so its value goes to the end of the list as
    // well; a blank selection adds neither.
    if (!a.selektion.trimmed().isEmpty()) {
        const char* spalte = a.seite == Kundenumsatz ? "K.KD_SELEKT" : a.seite == Lieferantenumsatz ? "L.LI_SELEKT" : "A.HA_SELEKT";
        l << QStringLiteral("and (%1 LIKE :Selektion)").arg(QLatin1String(spalte));
        positional << muster;
    }
    switch (a.seite) {
    case Kundenumsatz: SetKUNDENSort(a.sortierung); break;
    case Lieferantenumsatz: SetLieferSort(a.sortierung); break;
    case Artikelumsatz: SetArtikelSort(a.sortierung); break;
    }
    l << SQLSort;
    const QString text = l.join(u'\n');
    // The statements are bound by position: the n-th marker takes the n-th value.
    const QStringList names = ParameterLesen(text);
    // A customer run with a selection needs nine names, eight bounds and the pattern. VonAdrGr
    // stands twice in the text but has one value, so the count fits only when a repeated name is
    // listed once. A file with other markers is refused before it runs.
    if (names.size() != positional.size())
        throw std::invalid_argument(QStringLiteral("Die Anweisung hat %1 Parameter, erwartet werden %2")
                                        .arg(names.size())
                                        .arg(positional.size())
                                        .toStdString());
    werte.clear();
    for (int i = 0; i < names.size(); ++i)
        werte.insert(names[i], positional[i]);
    return text;
}

void TDMSTATISTIK::aufbereiten(StatementRunner& runner, const UmsatzAuswahl& a, const UmsatzBereich& b)
{
    kh::db::MemTable& ziel = ergebnis(a.seite);
    // Closed before anything can throw, so a failed run leaves an empty page and not the figures
    // of the previous selection.
    ziel.Close();
    QVariantMap werte;
    const QString text = anweisung(a, b, werte);
    // Kept before the run, so letzteAnweisung also returns a statement that the runner then
    // rejects.
    m_letzte[a.seite] = text;
    StatementResult r = runner.read(text, werte);
    if (r.writes)
        throw std::runtime_error("Die Anweisung würde Daten ändern und wurde nicht ausgeführt");
    // Sums read as amounts and quantities whatever the engine tells of the column.
    static const QStringList geld{"PREIS", "ENTS", "RV", "WARENWERT", "NETTO", "UMSATZ"};
    static const QStringList mengen{"KOLLI", "LMENGE", "MENGE", "GEWICHT"};
    // Columns are recognised by name without regard to case. One that is in neither list, perhaps
    // from a loaded file, keeps the type it came with.
    for (StatementColumn& c : r.columns) {
        if (geld.contains(c.name, Qt::CaseInsensitive))
            c.type = kh::db::FieldType::Currency;
        else if (mengen.contains(c.name, Qt::CaseInsensitive))
            c.type = kh::db::FieldType::Float;
    }
    fillResult(ziel, r);
}

void erloeseAufbereiten(kh::db::Query& q, const QString& vonArtikel, const QString& bisArtikel, const QDate& von,
                        const QDate& bis, bool nachLieferdatum)
{
    q.Close();
    q.setPlanning(kh::db::Planning::PerRun);   // ranges that mostly span everything
    // A column name cannot be bound as a parameter, so it goes into the text; it comes from two
    // fixed names, never from input. The same column filters and sorts.
    const QString datum = nachLieferdatum ? QStringLiteral("BP_LIEFDAT") : QStringLiteral("BP_DATUM");
    q.setSQL(QStringList{QStringLiteral("SELECT * FROM ERLOESE "), QStringLiteral("WHERE "),
                         QStringLiteral("BP_HAUPTARTIKEL BETWEEN :VonArtikel AND :BisArtikel"),
                         QStringLiteral("AND %1 BETWEEN :VonDatum AND :BisDatum").arg(datum),
                         QStringLiteral("ORDER BY BP_HAUPTARTIKEL,%1").arg(datum)});
    q.setParam(QStringLiteral("VonArtikel"), vonArtikel);
    q.setParam(QStringLiteral("BisArtikel"), bisArtikel);
    q.setParam(QStringLiteral("VonDatum"), von);
    q.setParam(QStringLiteral("BisDatum"), bis);
    q.Open();
}

} // namespace kh
