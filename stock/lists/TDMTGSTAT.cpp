/*
 * Prepares the statistics of a day and of a period: plain functions turn filters and sort orders
 * into statement text, and others bind the values and open the query or memory table. The day
 * closing takes two steps: abschlussAufbereiten sums the day's movements per article into a memory
 * table, and tagesabschlussSchreiben then carries the current stock forward for the articles found
 * in that table. The period's revenue is read in one statement and completed row by row by
 * moSummeNachrechnen. SET_EKINVK stands apart as a registered procedure that brings lot prices
 * into the sales lines and their documents.
 */
#include "stock/lists/TDMTGSTAT.h"

#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/RoundRatio.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace kh {

TDMTGSTAT* DMTGSTAT = nullptr;

namespace {

QString text(const char* s) { return QString::fromLatin1(s); }

// The filter lines of a direction; names carry the prefix (the closing binds
// both directions in one statement). nurTag: the address and document ranges
// are compared as computed values, so that no plan reads the lines by one of
// those ranges instead of by the day (PostgreSQL's plan for any values of a
// prepared statement, taken after a few runs, would walk the whole address
// index).
QStringList filterZeilen(Tagesrichtung r, const TagesAuswahl& a, const QString& p, bool nurTag = false)
{
    // Adding 0 changes no value and so no result; the column merely becomes an expression that its
    // plain index no longer serves.
    const QString plus = nurTag ? text(" + 0") : QString();
    QStringList l;
    // The SELECT has to stay the first element, since abschlussAufbereiten replaces l[0] with its
    // own column list and keeps the conditions after it.
    l << (r == Tagesrichtung::Einkauf ? text("SELECT * FROM TS002") : text("SELECT * FROM TS001"))
      << text("WHERE")
      << QStringLiteral("         BP_HAUPTARTIKEL Between :%1VonArtikel AND :%1BisArtikel").arg(p)
      << QStringLiteral("AND BP_POSART BETWEEN :%1VonPos AND :%1BisPos").arg(p)
      << QStringLiteral("AND BP_ADRESSNR%2 BETWEEN :%1VonAdr AND :%1BisAdr").arg(p, plus)
      << QStringLiteral("AND BP_BELEGNUMMER%2 BETWEEN :%1VonBeleg AND :%1BisBeleg").arg(p, plus)
      << belegartZeile(a);
    if (r == Tagesrichtung::Verkauf)
        l << (a.nachLieferdatum ? QStringLiteral("AND BP_LIEFDAT =:%1Datum") : QStringLiteral("AND BP_DATUM   =:%1Datum")).arg(p);
    else
        l << (a.nachLieferdatum ? QStringLiteral("AND BP_LIEFDAT =:%1Datum") : QStringLiteral("AND BP_DATUM =:%1Datum")).arg(p);
    return l;
}

QVariantMap filterWerte(const TagesAuswahl& a, const QString& p, bool nurArtikel)
{
    // The keys must match the markers of filterZeilen built with the same prefix: with "E_" the
    // day is bound as E_Datum. BisPos becomes "P" only with mitPfand and without nurArtikel;
    // otherwise the range runs from "A" to "A" and takes article lines alone.
    return {{p + text("Datum"), a.tag},
            {p + text("VonArtikel"), a.vonArtikel},
            {p + text("BisArtikel"), a.bisArtikel},
            {p + text("VonPos"), text("A")},
            {p + text("BisPos"), a.mitPfand && !nurArtikel ? text("P") : text("A")},
            {p + text("VonAdr"), a.vonAdresse},
            {p + text("BisAdr"), a.bisAdresse},
            {p + text("VonBeleg"), a.vonBeleg},
            {p + text("BisBeleg"), a.bisBeleg}};
}

// A day with documents on one side only has NULL for the other after the outer join; it counts as
// zero here.
Currency money(const QVariant& v) { return v.isNull() ? Currency() : Currency::fromVariant(v); }

} // namespace

QString belegartZeile(const TagesAuswahl& a)
{
    // The order of the types is fixed, so equal choices give equal text, and gleicheZeilen can
    // compare two selections by it. Invoices and credit notes, for example, give IN ('R','G').
    QStringList arten;
    if (a.lieferscheine) arten << text("'L'");
    if (a.rechnungen) arten << text("'R'");
    if (a.gutschriften) arten << text("'G'");
    if (a.reklamationen) arten << text("'K'");
    // Nothing ticked means all four types, not none. An empty IN () would also not be valid on
    // every server.
    if (arten.isEmpty())
        return text("AND BP_BELEGART IN ('L','R','G','K')");
    return text("AND BP_BELEGART IN (") + arten.join(QLatin1Char(',')) + text(")");
}

QStringList tagesZeilen(Tagesrichtung r, const TagesAuswahl& a)
{
    // The empty prefix matches the one in tagesWerte, so the marker names and the bound names
    // agree.
    QStringList l = filterZeilen(r, a, QString());
    l << text("ORDER BY");
    switch (a.sortierung) {
    case Tagessortierung::Hauptartikel: l << text("BP_POSART,BP_HAUPTARTIKEL"); break;
    case Tagessortierung::Belegnummer: l << text("BP_BELEGNUMMER"); break;
    // Lines with equal sort keys have no fixed order among themselves, since there is no further
    // key.
    case Tagessortierung::Adressnummer: l << text("BP_ADRESSNR"); break;
    }
    return l;
}

QVariantMap tagesWerte(const TagesAuswahl& a) { return filterWerte(a, QString(), false); }

void tagesAufbereiten(kh::db::Query& q, Tagesrichtung r, const TagesAuswahl& a)
{
    // The query is closed before its text and parameters change, and opened again once the last
    // value is bound.
    q.Close();
    q.setRequestLive(false);
    q.setPlanning(kh::db::Planning::PerRun);   // ranges that mostly span everything
    q.setSQL(tagesZeilen(r, a));
    const QVariantMap werte = tagesWerte(a);
    for (auto it = werte.begin(); it != werte.end(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
}

QStringList belegZeilen(Tagesrichtung r, bool nachLieferdatum, Belegsortierung sort)
{
    // The marker is called Datum for both date columns, so a caller binds the same name whichever
    // date is chosen.
    QStringList l{text("SELECT * FROM BELEG"),
                  r == Tagesrichtung::Einkauf ? text("WHERE BE_KENNZEICHEN = 'E'") : text("WHERE BE_KENNZEICHEN = 'V'"),
                  nachLieferdatum ? text("AND (BE_LIEFDAT =:Datum)") : text("AND (BE_DATUM =:Datum)")};
    switch (sort) {
    case Belegsortierung::Belegart: l << text("ORDER BY BE_BELEGART"); break;
    case Belegsortierung::Adressnummer: l << text("ORDER BY BE_ADRESSNR"); break;
    case Belegsortierung::Mitarbeiter: l << text("ORDER BY BE_MITARBEITER"); break;
    case Belegsortierung::Benutzer: l << text("ORDER BY BE_USER"); break;
    }
    return l;
}

QStringList kassenZeilen(Kassensortierung sort)
{
    // Each order leads with ZA_ART, so payments of one kind stay together and the chosen key sorts
    // within them.
    QStringList l{text("SELECT * FROM ZAHLUNGEN"), text("WHERE ZA_DATUM=:Datum")};
    switch (sort) {
    case Kassensortierung::Belegnummer: l << text("ORDER BY ZA_ART, ZA_BELEG"); break;
    case Kassensortierung::Adressnummer: l << text("ORDER BY ZA_ART, ZA_ADRESSNR"); break;
    case Kassensortierung::Zahlart: l << text("ORDER BY ZA_ART, ZA_ZAHLNR"); break;
    case Kassensortierung::Benutzer: l << text("ORDER BY ZA_ART, ZA_USER"); break;
    }
    return l;
}

QStringList kommissionZeilen(bool nachLieferdatum, Kommissionssortierung sort)
{
    // As in belegZeilen, the choice of date changes the column but not the name of the marker.
    QStringList l{nachLieferdatum ? text("SELECT * FROM TS003 WHERE BP_LIEFDAT = :Datum ")
                                  : text("SELECT * FROM TS003 WHERE BP_DATUM   = :Datum ")};
    switch (sort) {
    case Kommissionssortierung::Hauptartikel: l << text("ORDER BY BP_HAUPTARTIKEL"); break;
    case Kommissionssortierung::WgrPartie: l << text("ORDER BY BP_WGR, PA_NUMMER"); break;
    case Kommissionssortierung::WgrArtikel: l << text("ORDER BY BP_WGR, BP_HAUPTARTIKEL"); break;
    }
    return l;
}

// --- the day closing ------------------------------------------------------------------

void abschlussFelder(kh::db::MemTable& t)
{
    using kh::db::FieldType;
    t.Close();
    t.clearFields();
    // abschlussAufbereiten fills these fields by position, so a field added or moved here needs
    // the same change in its SELECT list, and the other way round.
    t.addField(text("ARTIKELNR"), FieldType::String, 20);
    t.addField(text("BELEGNR"), FieldType::Integer);
    t.addField(text("PARTIE"), FieldType::Integer);
    t.addField(text("BEZEICHNUNG"), FieldType::String, 30);
    t.addField(text("BESTAND"), FieldType::Float);
    t.addField(text("VTBESTAND"), FieldType::Float);
    t.addField(text("VORTAG"), FieldType::Date);
    t.addField(text("ZUGANG"), FieldType::Float);
    t.addField(text("ZGPREIS"), FieldType::Currency);
    t.addField(text("ABGANG"), FieldType::Float);
    t.addField(text("AGPREIS"), FieldType::Currency);
    t.addField(text("BESTANDNEU"), FieldType::Float);
}

namespace {

// The two directions select the same article lines of the same day.
bool gleicheZeilen(const TagesAuswahl& e, const TagesAuswahl& v)
{
    // The deposit choice and the sort order are not compared, because the closing takes article
    // lines alone and sorts by its own order. Comparing the finished condition text makes "no type
    // ticked" equal to "all four ticked", as both give the same list.
    return e.tag == v.tag && e.nachLieferdatum == v.nachLieferdatum && e.vonArtikel == v.vonArtikel
        && e.bisArtikel == v.bisArtikel && e.vonAdresse == v.vonAdresse && e.bisAdresse == v.bisAdresse
        && e.vonBeleg == v.vonBeleg && e.bisBeleg == v.bisBeleg && belegartZeile(e) == belegartZeile(v);
}

} // namespace

void abschlussAufbereiten(kh::db::Connection& conn, const TagesAuswahl& einkauf, const TagesAuswahl& verkauf,
                          bool mitPartie, Abschlusssortierung sort, kh::db::MemTable& t)
{
    // Each direction's lines as its line query selects them, article lines only.
    const auto teil = [](Tagesrichtung r, const TagesAuswahl& a, const char* p) {
        // The prefix keeps the markers of the two directions apart, so that the joined statement
        // can bind, say, a different address range for each.
        QStringList l = filterZeilen(r, a, QString::fromLatin1(p), true);
        // R carries the direction through the UNION, since the grouping has to tell purchases from
        // sales. LAGMENGE is the quantity with the sign of the stock factor; a missing factor or
        // quantity makes it 0.
        l[0] = QStringLiteral("SELECT '%1' AS R, BP_LFDNUMMER, BP_HAUPTARTIKEL, BP_PARTIE, BP_BELEGNUMMER, BP_BEZEICHNUNG,"
                              " COALESCE(BP_LAGFAKT, 0) * COALESCE(BP_LMENGE, 0) AS LAGMENGE FROM %2")
                   .arg(r == Tagesrichtung::Einkauf ? text("E") : text("V"))
                   .arg(r == Tagesrichtung::Einkauf ? text("TS002") : text("TS001"));
        return l.join(QLatin1Char(' '));
    };
    // Both directions with the same selection: the lines of TS002 and TS001
    // (their article as they compare it, byte-wise) in one reading of the
    // day's lines instead of two.
    const bool einmal = gleicheZeilen(einkauf, verkauf);
    const auto beide = [&] {
        // The E_ names suffice for both directions, because this branch is used only when the two
        // selections ask for the same lines.
        QStringList l = filterZeilen(Tagesrichtung::Einkauf, einkauf, text("E_"), true);
        // The direction comes from BP_KENNZEICHEN of the line itself here, not from a constant as
        // in teil. The inner SELECT names the columns that the conditions, the sums and the
        // grouping need; a new condition in filterZeilen may need its column added here.
        l[0] = text("SELECT BP_KENNZEICHEN AS R, BP_LFDNUMMER, BP_HAUPTARTIKEL, BP_PARTIE, BP_BELEGNUMMER, BP_BEZEICHNUNG,"
                    " COALESCE(BP_LAGFAKT, 0) * COALESCE(BP_LMENGE, 0) AS LAGMENGE FROM (SELECT P.BP_LFDNUMMER,"
                    " P.BP_KENNZEICHEN, P.BP_BELEGART, P.BP_BELEGNUMMER, P.BP_PARTIE, P.BP_DATUM, P.BP_LIEFDAT,"
                    " P.BP_HAUPTARTIKEL COLLATE \"binary\" AS BP_HAUPTARTIKEL, P.BP_BEZEICHNUNG, P.BP_POSART, P.BP_ADRESSNR,"
                    " P.BP_LMENGE, P.BP_LAGFAKT FROM BELEGPOS P WHERE P.BP_KENNZEICHEN IN ('E', 'V')) T");
        return l.join(QLatin1Char(' '));
    };
    // With lots there is a row per article and lot, otherwise one per article. PARTIE is then the
    // smallest lot number among the purchase lines, or among all lines if nothing was purchased.
    // BELEGNR is chosen by the same rule in both cases.
    const QString key = mitPartie ? text("BP_HAUPTARTIKEL, BP_PARTIE") : text("BP_HAUPTARTIKEL");
    // Read from the inside out: the day's lines are grouped into G, then joined to BELEGPOS twice
    // for the prices and to ARTIKEL for the stock. A purchase of 10 with factor 1 and a sale of 4
    // with factor -1 give ZUGANG 10, ABGANG 4 and BESTANDNEU 6, which is the day's net change
    // without the opening stock. The prices are those of the lines with the highest BP_LFDNUMMER
    // per direction. The left joins keep articles that had no purchase or no sale.
    QString sql = text("SELECT G.ARTIKELNR, G.BELEGNR, G.PARTIE, G.BEZEICHNUNG,"
                       " COALESCE(A.AR_BESTAND, 0) AS BESTAND, COALESCE(A.AR_VTBESTAND, 0) AS VTBESTAND,"
                       " A.AR_VTDATUM AS VORTAG, G.ZUGANG, ZG.BP_EINZELPREIS AS ZGPREIS, G.ABGANG,"
                       " AG.BP_EINZELPREIS AS AGPREIS, G.ZUGANG - G.ABGANG AS BESTANDNEU FROM (")
                  + text("SELECT BP_HAUPTARTIKEL AS ARTIKELNR,")
                  + (mitPartie ? text(" BP_PARTIE AS PARTIE,")
                               : text(" COALESCE(MIN(CASE WHEN R = 'E' THEN BP_PARTIE END), MIN(BP_PARTIE)) AS PARTIE,"))
                  + text(" COALESCE(MIN(CASE WHEN R = 'E' THEN BP_BELEGNUMMER END), MIN(BP_BELEGNUMMER)) AS BELEGNR,"
                         " MIN(BP_BEZEICHNUNG) AS BEZEICHNUNG,"
                         " SUM(CASE WHEN R = 'E' THEN LAGMENGE ELSE 0 END) AS ZUGANG,"
                         " SUM(CASE WHEN R = 'V' THEN -LAGMENGE ELSE 0 END) AS ABGANG,"
                         " MAX(CASE WHEN R = 'E' THEN BP_LFDNUMMER END) AS ZGLFD,"
                         " MAX(CASE WHEN R = 'V' THEN BP_LFDNUMMER END) AS AGLFD FROM (")
                  + (einmal ? beide()
                            : teil(Tagesrichtung::Einkauf, einkauf, "E_") + text(" UNION ALL ")
                                  + teil(Tagesrichtung::Verkauf, verkauf, "V_"))
                  + text(") L GROUP BY ") + key
                  + text(") G LEFT JOIN BELEGPOS ZG ON (ZG.BP_LFDNUMMER = G.ZGLFD)"
                         " LEFT JOIN BELEGPOS AG ON (AG.BP_LFDNUMMER = G.AGLFD)"
                         " LEFT JOIN ARTIKEL A ON (A.AR_ARTIKELNUMMER = G.ARTIKELNR)");
    // Articles are sorted byte by byte, with the lot as second key. Without an ORDER BY, as for
    // Adressnummer, the row order is up to the engine.
    switch (sort) {
    case Abschlusssortierung::Hauptartikel: sql += text(" ORDER BY G.ARTIKELNR COLLATE \"binary\", G.PARTIE"); break;
    case Abschlusssortierung::Belegnummer: sql += text(" ORDER BY G.BELEGNR, G.ARTIKELNR COLLATE \"binary\""); break;
    case Abschlusssortierung::Adressnummer: break;   // the table has no address
    }
    // The last argument limits both ends of the position type to "A", even if the selection asks
    // for deposit lines.
    QVariantMap werte = filterWerte(einkauf, text("E_"), true);
    // In the single reading the text contains no V_ markers, so their values are not added either.
    if (!einmal) {
        const QVariantMap vk = filterWerte(verkauf, text("V_"), true);
        for (auto it = vk.begin(); it != vk.end(); ++it)
            werte.insert(it.key(), it.value());
    }

    // The statement runs before the table is touched; its columns are the
    // table's fields in order, read straight into the table.
    kh::db::Rows r = conn.select(sql, werte);
    // If the select throws, this point is not reached and the table still shows its previous rows.
    abschlussFelder(t);
    t.openWith(std::move(r));
}

int tagesabschlussSchreiben(kh::db::Connection& conn, kh::db::MemTable& t, const QDate& heute)
{
    // A closed table means that no list was built, so there is nothing to close and 0 is returned.
    if (!t.Active())
        return 0;
    kh::db::Field& artikelnr = t.FieldByName(text("ARTIKELNR"));
    QStringList artikel;
    QSet<QString> gesehen;   // an article has a row per lot with lot management
    // The articles come from the list itself and not from a new query, so an article that is not
    // in the list is not carried forward. An article with three lots is taken once.
    for (t.First(); !t.Eof(); t.Next()) {
        const QString a = artikelnr.asString();
        if (!gesehen.contains(a)) {
            gesehen.insert(a);
            artikel << a;
        }
    }
    if (artikel.isEmpty())
        return 0;
    // Every closing takes its articles' rows in one order: two closings
    // updating the same rows as each finds them in the table would deadlock.
    std::sort(artikel.begin(), artikel.end());
    // Empty for an engine without row locks; the locking select further down is then skipped.
    const QString sperre = conn.dialect().forUpdate();
    int written = 0;
    // Collects the stock per article as read back after the update, so the list later shows what
    // was really stored.
    QHash<QString, double> stand;
    {
        // One transaction spans all the blocks, with a single commit after the last, so the
        // articles are carried forward together and not block by block.
        kh::db::Transaction tx(conn);
        // The stock written is the article's own at this moment: lines posted
        // since the list was built count, and the stock itself is not touched.
        constexpr int chunk = 500;
        // Blocks keep the number of parameters per statement limited: 1200 articles run as 500,
        // 500 and 200, since mid() simply returns fewer at the end.
        for (int i = 0; i < artikel.size(); i += chunk) {
            const QStringList part = artikel.mid(i, chunk);
            // The date comes first because its marker stands in the SET part, before those of the
            // article numbers.
            QVariantList werte{heute};
            QStringList marks;
            for (const QString& a : part) {
                werte << a;
                marks << text("?");
            }
            if (!sperre.isEmpty()) {
                // SQLite writes one transaction at a time; the server locks in the order read
                kh::db::Rows gesperrt = conn.select(text("SELECT AR_ARTIKELNUMMER FROM ARTIKEL WHERE AR_ARTIKELNUMMER IN (")
                                                        + marks.join(QLatin1Char(','))
                                                        + text(") ORDER BY AR_ARTIKELNUMMER COLLATE \"binary\"") + sperre,
                                                    werte.mid(1));
                // The rows are not needed, but they are read to the end so that the lock reaches
                // each of them before the update starts.
                while (gesperrt.next()) {
                }
            }
            // A missing stock is carried forward as 0. The count adds up the rows changed, so an
            // article number without a row in ARTIKEL is not included.
            written += int(conn.exec(text("UPDATE ARTIKEL SET AR_VTBESTAND = COALESCE(AR_BESTAND, 0), AR_VTDATUM = ?"
                                          " WHERE AR_ARTIKELNUMMER IN (") + marks.join(QLatin1Char(',')) + text(")"),
                                     werte));
            // Takes the date off again: the select that follows has markers for the article
            // numbers alone.
            werte.removeFirst();
            // Read within the same transaction, so these are the values just written and no later
            // posting can slip in between.
            kh::db::Rows r = conn.select(text("SELECT AR_ARTIKELNUMMER, AR_VTBESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER IN (")
                                             + marks.join(QLatin1Char(',')) + text(")"),
                                         werte);
            while (r.next())
                stand.insert(r.value(0).toString(), r.value(1).toDouble());
        }
        // The memory table is changed only after the commit; if the writing fails, the list keeps
        // its old figures.
        tx.commit();
    }
    // Rows of articles that are missing stay as they are.
    kh::db::Field& vtbestand = t.FieldByName(text("VTBESTAND"));
    kh::db::Field& bestand = t.FieldByName(text("BESTAND"));
    kh::db::Field& vortag = t.FieldByName(text("VORTAG"));
    // Each row of an article gets the article's whole stock, also when the list is split by lot.
    for (t.First(); !t.Eof(); t.Next()) {
        const auto it = stand.constFind(artikelnr.asString());
        if (it == stand.constEnd())
            continue;
        t.Edit();
        vtbestand.setAsFloat(*it);
        bestand.setAsFloat(*it);
        vortag.setValue(heute);
        t.Post();
    }
    // Puts the cursor back on the first row, as the loop leaves it behind the last one.
    t.First();
    return written;
}

void SET_EKINVK(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    const kh::db::Dialect& d = conn.dialect();
    const QDate tag = ctx.inDate(text("IDATUM"));
    // IART 1 selects by delivery date, any other value by document date. The name goes into the
    // text as a fixed column name; the day itself is bound.
    const QString datum = ctx.inInteger(text("IART")) == 1 ? text("BP_LIEFDAT") : text("BP_DATUM");
    // The sales lines of the day that come from a lot with a purchase price.
    const QString linien = QStringLiteral("P.BP_KENNZEICHEN = 'V' AND P.BP_POSART = 'A' AND P.BP_BELEGART IN ('L', 'R', 'G', 'K')"
                                          " AND P.BP_PARTIE > 0 AND P.%1 = ?"
                                          " AND EXISTS (SELECT 1 FROM PARTIE A WHERE A.PA_NUMMER = P.BP_PARTIE AND A.PA_EKPREIS > 0)")
                               .arg(datum);
    // This update has to run first: the document totals below are summed from the BP_EKPREIS that
    // it writes. Lots with a price of 0 or none are excluded by the condition, so an existing line
    // price is not overwritten with an empty one.
    conn.exec(text("UPDATE BELEGPOS SET BP_EKPREIS = (SELECT A.PA_EKPREIS FROM PARTIE A WHERE A.PA_NUMMER = BELEGPOS.BP_PARTIE)"
                   " WHERE BP_LFDNUMMER IN (SELECT P.BP_LFDNUMMER FROM BELEGPOS P WHERE ")
                  + linien + text(")"),
              {tag});
    // The purchase value of each touched document, as the document totals
    // compute it: the article lines' price times packages or quantity.
    const QString wert = d.sumMoney(text("_KH_ROUND_RATIO(CAST(COALESCE(X.BP_EKPREIS, 0) AS NUMERIC), CAST(CASE WHEN "
                                         "COALESCE(X.BP_PREISART, 0) <> 0 THEN COALESCE(X.BP_MENGE, 0) ELSE "
                                         "COALESCE(X.BP_KART_ANZAHL, 0) END AS NUMERIC), 1, 4, 1)"));
    // The EXISTS picks documents with at least one line of the day that qualifies, but the sum
    // covers all their article lines except those with BP_ART 'K'. With a price of 2.50, 10
    // packages and a quantity of 120, a line counts 25.00 if BP_PREISART is 0 or missing and
    // 300.00 otherwise. The day is bound once, as linien has a single marker.
    conn.exec(text("UPDATE BELEG SET BE_EKWERT = COALESCE((SELECT ") + wert
                  + text(" FROM BELEGPOS X WHERE X.BP_KENNZEICHEN = BELEG.BE_KENNZEICHEN AND X.BP_BELEGART = BELEG.BE_BELEGART"
                         " AND X.BP_BELEGNUMMER = BELEG.BE_NUMMER AND X.BP_POSART = 'A' AND COALESCE(X.BP_ART, '') <> 'K'), 0)"
                         " WHERE BE_KENNZEICHEN = 'V' AND EXISTS (SELECT 1 FROM BELEGPOS P WHERE P.BP_KENNZEICHEN = BELEG.BE_KENNZEICHEN"
                         " AND P.BP_BELEGART = BELEG.BE_BELEGART AND P.BP_BELEGNUMMER = BELEG.BE_NUMMER AND ")
                  + linien + text(")"),
              {tag});
}

void registerStatisticsProcedures(kh::db::ProcedureRegistry& registry)
{
    // The parameter names are the ones SET_EKINVK asks its context for, and the procedure name is
    // the one SP_TSKOMM is created with; they have to change together.
    registry.add(text("SET_EKINVK"), SET_EKINVK, {text("IDATUM"), text("IART")});
}

// --- the period -------------------------------------------------------------------

QString monatStatement(const kh::db::Dialect& d, Monatswerte welche, bool nachLieferdatum)
{
    QString view;
    // Payments have a single view, so nachLieferdatum has no effect on them.
    switch (welche) {
    case Monatswerte::Einkauf: view = nachLieferdatum ? text("MSEKLD") : text("MSEK"); break;
    case Monatswerte::Verkauf: view = nachLieferdatum ? text("MSVKLD") : text("MSVK"); break;
    case Monatswerte::Zahlungen: view = text("MSZAHL"); break;
    }
    // The second sort key within a day is named differently in the payments view, ZA_ART instead
    // of ART.
    const QString second = welche == Monatswerte::Zahlungen ? text("M.ZA_ART") : text("M.ART");
    return QStringLiteral("SELECT M.*, %1 AS WOCHE, %2 AS QUARTAL, %3 AS JAHR FROM %4 M"
                          " WHERE M.DATUM BETWEEN :Von AND :Bis ORDER BY M.DATUM, %5")
        .arg(d.isoWeek(text("M.DATUM")), d.quarter(text("M.DATUM")), d.year(text("M.DATUM")), view, second);
}

void monatAufbereiten(kh::db::Query& q, Monatswerte welche, bool nachLieferdatum, const Periode& p)
{
    q.Close();
    q.setRequestLive(false);
    // The text depends on the engine, because week, quarter and year are computed by the dialect;
    // it is therefore built from the query's own connection.
    q.setSQL(monatStatement(q.connection()->dialect(), welche, nachLieferdatum));
    q.setParam(text("Von"), p.von());
    q.setParam(text("Bis"), p.bis());
    q.Open();
}

void moSummeFelder(kh::db::MemTable& t)
{
    using kh::db::FieldType;
    t.Close();
    t.clearFields();
    // erloeseAufbereiten supplies its rows in this order, so both lists have to be changed
    // together.
    t.addField(text("DATUM"), FieldType::Date);
    t.addField(text("WOCHE"), FieldType::Integer);
    t.addField(text("QUARTAL"), FieldType::Integer);
    t.addField(text("JAHR"), FieldType::Integer);
    t.addField(text("NETTOEK"), FieldType::Currency);
    t.addField(text("NETTOEK1"), FieldType::Currency);
    t.addField(text("NETTOVK"), FieldType::Currency);
    t.addField(text("NETTOVK1"), FieldType::Currency);
    t.addField(text("ROHERLOES"), FieldType::Currency);
    t.addField(text("RE%"), FieldType::Float);
    t.addField(text("ROHERLOES1"), FieldType::Currency);
    t.addField(text("RE%1"), FieldType::Float);
}

void moSummeNachrechnen(MoSumme& s)
{
    // The differences are set even without sales: purchases of 80 and no sales give -80, while the
    // percentages are not touched.
    s.roherloes = s.nettoVK - s.nettoEK;
    s.roherloes1 = s.nettoVK1 - s.nettoEK1;
    // No sales: the percentages keep their values; no goods sales: only the second.
    if (s.nettoVK.raw() == 0)
        return;
    // The percentage refers to sales, not to purchases: sales of 200 and purchases of 150 leave
    // 50, which is 25 percent. The check before it also keeps the division from meeting a zero.
    s.re = Bereinigt2NK(s.roherloes.toDouble() * 100 / s.nettoVK.toDouble());
    if (s.nettoVK1.raw() == 0)
        return;
    s.re1 = Bereinigt2NK(s.roherloes1.toDouble() * 100 / s.nettoVK1.toDouble());
}

void erloeseAufbereiten(kh::db::Connection& conn, bool nachLieferdatum, const Periode& p, kh::db::MemTable& t)
{
    const kh::db::Dialect& d = conn.dialect();
    // A day's values of each direction straight from the headers' money
    // terms, a credit note's negative: the same exact sum as the day's kinds
    // of MSEK/MSVK (MSEKLD/MSVKLD) added up, in one grouping over one pass,
    // each term named once (PostgreSQL plans the expression behind a term
    // once per mention).
    const QString tag = nachLieferdatum ? text("BE_LIEFDAT") : text("BE_DATUM");
    // A credit note of 30 beside invoices of 100 gives 70 for the day. The column names passed in
    // are fixed texts of the code, so they can go into the statement directly.
    const auto summe = [&](const char* column) {
        return QStringLiteral("CAST(%1(SUM(%2 * CASE WHEN BE_BELEGART = 'G' THEN -1 ELSE 1 END)) AS NUMERIC(19,4))")
            .arg(QLatin1String(kh::db::kMoneyTotalFunction), QLatin1String(column));
    };
    // The days of the documents; by delivery date also the delivery days of
    // the period (by document date the sums' days are among the documents').
    const QString lieferTage = nachLieferdatum ? text(" UNION SELECT DATUM FROM S") : text(" GROUP BY BE_DATUM");
    // S has one row per direction and day and is joined twice, as E for purchases and V for sales.
    // The days come from D, so a day with documents of one direction only still gets its row, with
    // NULL on the other side. By delivery date, a day on which documents were written but nothing
    // was delivered also appears, without amounts.
    const QString sql =
        QStringLiteral("WITH S AS (SELECT BE_KENNZEICHEN AS KZ, %1 AS DATUM, %2 AS NETTO, %3 AS NETTOWARENWERT FROM MSBELEG"
                       " WHERE %1 BETWEEN :Von AND :Bis GROUP BY BE_KENNZEICHEN, %1)"
                       " SELECT D.DATUM, %4 AS WOCHE, %5 AS QUARTAL, %6 AS JAHR, E.NETTO, E.NETTOWARENWERT, V.NETTO,"
                       " V.NETTOWARENWERT FROM ("
                       "SELECT BE_DATUM AS DATUM FROM BELEG WHERE BE_KENNZEICHEN IN ('E','V') AND BE_BELEGART IN ('L','R','G')"
                       " AND BE_DATUM BETWEEN :Von AND :Bis%7) D"
                       " LEFT JOIN S E ON (E.DATUM = D.DATUM AND E.KZ = 'E') LEFT JOIN S V ON (V.DATUM = D.DATUM AND V.KZ = 'V')"
                       " ORDER BY D.DATUM")
            .arg(tag, summe("T_NETTO"), summe("T_NETTOWARENWERT"), d.isoWeek(text("D.DATUM")), d.quarter(text("D.DATUM")),
                 d.year(text("D.DATUM")), lieferTage);
    std::vector<QVariantList> rows;
    kh::db::Rows r = conn.select(sql, QVariantMap{{text("Von"), p.von()}, {text("Bis"), p.bis()}});
    while (r.next()) {
        MoSumme s;
        // Read by index because NETTO and NETTOWARENWERT each occur twice in the result: 4 and 5
        // are purchases, 6 and 7 sales.
        s.nettoEK = money(r.value(4));
        s.nettoEK1 = money(r.value(5));
        s.nettoVK = money(r.value(6));
        s.nettoVK1 = money(r.value(7));
        moSummeNachrechnen(s);
        // SQLite has no date type of its own, so the day may arrive as text; it is then parsed as
        // an ISO date so that the DATUM field gets a real date.
        const QVariant datum = r.value(0);
        rows.push_back({datum.typeId() == QMetaType::QDate ? datum : QVariant(QDate::fromString(datum.toString(), Qt::ISODate)),
                        r.value(1).toLongLong(), r.value(2).toLongLong(), r.value(3).toLongLong(),
                        QVariant::fromValue(s.nettoEK), QVariant::fromValue(s.nettoEK1), QVariant::fromValue(s.nettoVK),
                        QVariant::fromValue(s.nettoVK1), QVariant::fromValue(s.roherloes), s.re,
                        QVariant::fromValue(s.roherloes1), s.re1});
    }
    // The table is rebuilt only after the last row has been read, so an error in the statement
    // leaves its former contents in place. moSummeFelder closes it, the rows are handed over, and
    // Open makes them visible.
    moSummeFelder(t);
    t.setInitialRows(std::move(rows));
    t.Open();
}

// --- the module -------------------------------------------------------------------

TDMTGSTAT::TDMTGSTAT(kh::db::Connection& conn)
    : Qy_MonatEK(conn)
    , Qy_MonatVK(conn)
    , Qy_MonatZA(conn)
    , Qy_TagEK(conn)
    , Qy_TagVK(conn)
    , Qy_BelegEK(conn)
    , Qy_BelegVK(conn)
    , Qy_Kasse(conn)
    , Qy_GesamtBeleg(conn, text("SELECT * FROM BELEG\nWHERE \nBE_KENNZEICHEN IN ('E','V')\nAND\nBE_BELEGART in ('R','L','G')\n"
                                "AND\nBE_DATUM = :Datum\nORDER BY\nBE_KENNZEICHEN,BE_BELEGART,BE_NUMMER"))
    , Qy_GesamtKAsse(conn, text("SELECT * FROM ZAHLUNGEN\nWHERE ZA_DATUM=:Datum\nORDER BY ZA_ART,ZA_TYP, ZA_ZAHLART"))
    , Qy_Kommision(conn, text("SELECT * FROM TS003\nWHERE  BP_DATUM = :Datum\nORDER BY PA_NUMMER"))
    , SP_TSKOMM(conn, text("SET_EKINVK"))
    , m_conn(conn)
{
    // The results are for reading only, so none of the queries asks for an editable one.
    for (kh::db::Query* q : {&Qy_MonatEK, &Qy_MonatVK, &Qy_MonatZA, &Qy_TagEK, &Qy_TagVK, &Qy_BelegEK, &Qy_BelegVK, &Qy_Kasse,
                             &Qy_GesamtBeleg, &Qy_GesamtKAsse, &Qy_Kommision})
        q->setRequestLive(false);
    // Gives both memory tables their fields from the start; each later run clears and defines them
    // again through the same functions.
    abschlussFelder(MD_Abschluss);
    moSummeFelder(MD_MOSUMME);
    setFilterDatum(QDate::currentDate());
}

TDMTGSTAT::~TDMTGSTAT() = default;

void TDMTGSTAT::setFilterDatum(const QDate& d)
{
    // An invalid date sets all three to 0, since QDate returns 0 for its parts then.
    FilterJahr = quint16(d.year());
    FilterMonat = quint16(d.month());
    FilterTag = quint16(d.day());
}

void TDMTGSTAT::schliessen()
{
    // The list type is written out because queries and memory tables have different pointer types;
    // without it their common base DataSet could not be deduced.
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{
             &Qy_MonatEK, &Qy_MonatVK, &Qy_MonatZA, &MD_MOSUMME, &Qy_TagEK, &Qy_TagVK, &Qy_BelegEK, &Qy_BelegVK, &Qy_Kasse,
             &MD_Abschluss, &Qy_GesamtBeleg, &Qy_GesamtKAsse, &Qy_Kommision})
        ds->Close();
}

} // namespace kh
