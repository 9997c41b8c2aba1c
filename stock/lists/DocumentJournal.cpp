/*
 * Turns the user's choice into a SELECT on the journal view, kept as a list of text lines plus a
 * map of named values. belegjournalOeffnen runs the bound form, while the literal form carries its
 * values in the text and leaves the map empty. Both come from one builder, so a condition added
 * there reaches both. Kinds and sort entries are passed as positions, which ties the caption list,
 * the letter lookup and the ORDER BY switch to one another.
 */
#include "stock/lists/DocumentJournal.h"
#include "stock/ListDates.h"

#include "core/base/GlobalText.h"
#include "core/db/Query.h"

#include <QDate>

namespace kh {

// The position in this list is the value of sortierung, so the order must match the cases of
// sortZeile: entry 4, "Belegdatum+AdrNr", sorts by BE_DATUM, BE_ADRESSNR.
const QStringList& belegjournalSortierungen()
{
    static const QStringList list{
        QStringLiteral("Belegnummer"),        QStringLiteral("AdrNr+BelegNr"),      QStringLiteral("AdrNr+Belegdatum"),
        QStringLiteral("AdrNr+Lieferadresse"), QStringLiteral("Belegdatum+AdrNr"),   QStringLiteral("Belegdatum+BelegNr"),
        QStringLiteral("Adressname"),          QStringLiteral("Belegart+Belegdatum"), QStringLiteral("Lieferdatum"),
        QStringLiteral("Tour+Belegdatum"),     QStringLiteral("Tour+Adressnr")};
    return list;
}

QChar belegjournalArt(bool einkauf, int line)
{
    switch (line) {
    case 0: return einkauf ? u'B' : u'N';
    case 1: return u'L';
    case 2: return u'R';
    case 3: return u'K';
    case 4: return u'G';
    default: return {};
    }
}

QString belegjournalErsteZeile(bool einkauf)
{
    return einkauf ? QStringLiteral("Bestellung") : QStringLiteral("Angebot");
}

// belegjournalAnweisung fills its IN list from the checked kinds alone and needs at least one,
// which a caller can test with this count.
int belegjournalArtenGewaehlt(const BelegjournalAuswahl& a)
{
    int n = 0;
    for (bool b : a.arten)
        n += b ? 1 : 0;
    return n;
}

namespace {

// A number edit's text as a whole number; none for an empty or oversized text.
bool zahl(const QString& text, qint64& value)
{
    // Surrounding blanks are ignored, but text such as "12.5" or "12a" is refused as a whole;
    // value is then 0 and must not be used.
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

bool datum(const QString& text, QDate& value)
{
    value = listenDatum(text);
    return value.isValid();
}

// Entry 0 and any unknown number fall to the default, the document number, so the statement always
// ends in a valid order.
QString sortZeile(int entry)
{
    switch (entry) {
    case 1: return QStringLiteral("Order By BE_ADRESSNR, BE_NUMMER");
    case 2: return QStringLiteral("Order By BE_ADRESSNR, BE_DATUM");
    case 3: return QStringLiteral("Order By BE_ADRESSNR, BE_LIEFADR");
    case 4: return QStringLiteral("Order By BE_DATUM, BE_ADRESSNR");
    case 5: return QStringLiteral("Order By BE_DATUM, BE_NUMMER");
    case 6: return QStringLiteral("Order By BE_NAME1");
    case 7: return QStringLiteral("Order By BE_KENNZEICHEN, BE_BELEGART, BE_DATUM");
    case 8: return QStringLiteral("Order By BE_LIEFDAT");
    // the tour entries lead with the tour, as their captions say
    case 9: return QStringLiteral("Order By BE_TOUR, BE_DATUM");
    case 10: return QStringLiteral("Order By BE_TOUR, BE_ADRESSNR");
    default: return QStringLiteral("Order By BE_NUMMER");
    }
}

} // namespace

BelegjournalAnweisung belegjournalAnweisung(const BelegjournalAuswahl& a, bool literal)
{
    BelegjournalAnweisung r;
    QStringList& l = r.zeilen;
    l << QStringLiteral("SELECT * FROM BELEGJOURNAL WHERE ");
    QStringList arten;
    for (int i = 0; i < 5; ++i)
        if (a.arten[i])
            arten << QStringLiteral("'%1'").arg(belegjournalArt(a.einkauf, i));
    l << QStringLiteral("BE_BELEGART IN (") + arten.join(u',') + u')';
    l << QStringLiteral("and");
    l << QStringLiteral("BE_KENNZEICHEN IN (") + (a.einkauf ? QStringLiteral("'E'") : QStringLiteral("'V'")) + u')';

    // A range counts only when both ends are whole numbers; one blank or unreadable end drops the
    // entire condition instead of leaving it half open. "100" to "200" gives BE_NUMMER >=:VonBeleg
    // with 100 in the map, or BE_NUMMER >=100 in the literal form.
    const auto zahlen = [&](const QString& von, const QString& bis, const char* spalte, const char* vonName,
                            const char* bisName) {
        qint64 v = 0, b = 0;
        if (!zahl(von, v) || !zahl(bis, b))
            return;
        const QString s = QString::fromLatin1(spalte);
        l << QStringLiteral("And") << s + QStringLiteral(" >=") + (literal ? QString::number(v) : u':' + QLatin1String(vonName));
        l << QStringLiteral("And") << s + QStringLiteral(" <=") + (literal ? QString::number(b) : u':' + QLatin1String(bisName));
        // Values enter the map only together with their markers, so every name in werte also
        // occurs in the text.
        if (!literal) {
            r.werte.insert(QString::fromLatin1(vonName), v);
            r.werte.insert(QString::fromLatin1(bisName), b);
        }
    };
    zahlen(a.vonBeleg, a.bisBeleg, "BE_NUMMER", "VonBeleg", "BisBeleg");
    zahlen(a.vonAdresse, a.bisAdresse, "BE_ADRESSNR", "VonAdresse", "BisAdresse");

    // Dates follow the same rule of both ends or none. BETWEEN includes both days, and the two
    // spellings passed as und differ only in letter case.
    const auto daten = [&](const QString& von, const QString& bis, const char* spalte, const char* und,
                           const char* vonName, const char* bisName) {
        QDate v, b;
        if (!datum(von, v) || !datum(bis, b))
            return;
        l << QStringLiteral("And");
        const QString vs = literal ? MakeSQLDateString(v) : u':' + QLatin1String(vonName);
        const QString bs = literal ? MakeSQLDateString(b) : u':' + QLatin1String(bisName);
        l << QString::fromLatin1(spalte) + QStringLiteral(" BETWEEN ") + vs + QLatin1String(und) + bs;
        if (!literal) {
            r.werte.insert(QString::fromLatin1(vonName), v);
            r.werte.insert(QString::fromLatin1(bisName), b);
        }
    };
    daten(a.vonDatum, a.bisDatum, "BE_DATUM", " AND ", "VonBelegdat", "BisBelegdat");
    daten(a.vonLieferdatum, a.bisLieferdatum, "BE_LIEFDAT", " And ", "VonLieferdat", "BisLieferdat");

    // The switches carry fixed conditions without values, so they read the same in both forms. An
    // open amount of exactly 0.01 is still left out here; 0.02 is listed.
    if (a.nurOP)
        l << QStringLiteral("AND BE_OP > 0.01");
    if (a.ohneStorno)
        l << QStringLiteral("AND BE_STORNO=FALSE");
    if (a.nichtGedruckt)
        l << QStringLiteral("AND BE_DRUCKDATUM IS NULL");
    if (a.nurFibu)
        l << QStringLiteral("AND BE_GDI=TRUE");
    l << sortZeile(a.sortierung);
    return r;
}

void belegjournalOeffnen(db::Query& q, const BelegjournalAuswahl& a)
{
    // The order matters: the old result is closed before the statement is replaced, and values are
    // bound once the text with their markers is in place. The map's keys are the marker names
    // without the colon.
    q.Close();
    const BelegjournalAnweisung s = belegjournalAnweisung(a, false);
    q.setSQL(s.zeilen);
    for (auto it = s.werte.begin(); it != s.werte.end(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
}

} // namespace kh
