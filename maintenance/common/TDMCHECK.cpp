/*
 * Runs the data checks chosen in kriterien and writes their progress and findings to a protocol of
 * limited length. Documents and lines are walked page by page and judged by the row rules; the
 * other checks open a query or stored procedure, whose rows stay open for display. Every check
 * runs inside tagged, which puts its "CHECK-(n)" mark before an error text. Fehler and the cancel
 * flag are shared by the checks, so these run one after the other. Two further methods delete
 * settled lots and stock articles without a main article.
 */
#include "maintenance/common/TDMCHECK.h"

#include "maintenance/common/DataCheckRules.h"
#include "stock/SettledLots.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"

namespace kh {

TDMCHECK* DMCHECK = nullptr;

using kh::db::Connection;

namespace {

// Raises the error of a check with its tag.
template<class Fn>
void tagged(const char* tag, Fn fn)
{
    try {
        fn();
    } catch (const kh::db::Abort&) {
        throw;
    } catch (const kh::db::DbError& e) {
        throw kh::db::DbError(e.code(), QString::fromUtf8(tag) + e.message(), e.engineText(), e.sqlState());
    } catch (const std::exception& e) {
        throw kh::db::DbError(0, QString::fromUtf8(tag) + kh::db::errorText(e));
    }
}

// Opening again runs the statement anew, so a repeated check shows the present data and not the
// rows of the last run.
void reopen(kh::db::DataSet& ds)
{
    ds.Close();
    ds.Open();
}

} // namespace

// Only sets up names and statements; nothing is read until a check opens its query. Dialect pieces
// are fetched from the connection, because rounding, sums and boolean literals differ between
// engines.
TDMCHECK::TDMCHECK(Connection& conn)
    : DB(conn)
    , Qy_Beleg(conn), Qy_BelegTest(conn), Qy_Ref_Kunden(conn), Qy_Ref_Liefer(conn), qy_ref_Artikel(conn),
      Qy_Ref_Pfand(conn), Qy_Ref_Lager(conn), Qy_Ref_Lagererase(conn), Qy_Partie(conn), Qy_Erasetermine(conn),
      SP_KUNDEN(conn, QStringLiteral("CHECK_KUNDEN")), SP_LIEFER(conn, QStringLiteral("CHECK_LIEFER")),
      SP_ARTIKEL(conn, QStringLiteral("CHECK_ARTIKEL")), SP_ADUMSATZ(conn, QStringLiteral("SETALL_ADUMSATZ")),
      SP_ARUMSATZ(conn, QStringLiteral("SETALL_ARUMSATZ")), SP_DBCLEAR(conn, QStringLiteral("DBCLEAR"))
{
    const kh::db::Dialect& d = conn.dialect();
    Qy_Beleg.setName(QStringLiteral("Qy_Beleg"));
    // Joined and grouped on all three key columns: a sales and a purchase
    // document of one number are two documents.
    const QString be = d.roundMoney(QStringLiteral("B.BE_NETTO"));
    const QString bp = d.sumMoney(QStringLiteral("P.BP_NETTO"));
    // A header of 100.00 with lines of 60.00 and 39.50 appears with Differenz 0.50. HAVING repeats
    // the whole expression, since not every engine accepts a column alias there, and tests both
    // signs. The inner join leaves out documents without lines.
    Qy_Beleg.setSQL(QStringLiteral("SELECT B.BE_KENNZEICHEN AS KZ, B.BE_BELEGART AS BA, P.BP_BELEGNUMMER AS Beleg, %1 AS "
                                   "BENetto, %2 AS BPNetto, %1 - %2 AS Differenz FROM BELEGPOS P JOIN BELEG B ON "
                                   "B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART AND B.BE_NUMMER "
                                   "= P.BP_BELEGNUMMER WHERE P.BP_KENNZEICHEN <> 'L' GROUP BY B.BE_KENNZEICHEN, "
                                   "B.BE_BELEGART, P.BP_BELEGNUMMER, B.BE_NETTO HAVING %1 - %2 > 0.001 OR %1 - %2 < -0.001 "
                                   "ORDER BY P.BP_BELEGNUMMER, B.BE_NETTO")
                        .arg(be, bp));
    Qy_BelegTest.setName(QStringLiteral("Qy_BelegTest"));
    // Compares header and lines on date and address. A comparison with null is never true in SQL,
    // so a missing value alone raises no row. DISTINCT folds lines with the same deviation into
    // one.
    Qy_BelegTest.setSQL(QStringLiteral("SELECT DISTINCT B.BE_KENNZEICHEN AS KZ, B.BE_BELEGART AS BA, B.BE_NUMMER AS NUMMER, "
                                       "B.BE_DATUM AS DATUM, B.BE_ADRESSNR AS ADRESSE, P.BP_DATUM, P.BP_ADRESSNR FROM BELEG B "
                                       "JOIN BELEGPOS P ON B.BE_NUMMER = P.BP_BELEGNUMMER AND B.BE_KENNZEICHEN = "
                                       "P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART WHERE P.BP_DATUM <> B.BE_DATUM OR "
                                       "P.BP_ADRESSNR <> B.BE_ADRESSNR"));
    // A pattern for both address kinds: %1 is the master table, %2 its number column, %3 the
    // document kind. The left join keeps documents without a partner, and IS NULL then picks just
    // these; a document with a null address is among them.
    const QString ref = QStringLiteral(
        "SELECT DISTINCT B.BE_KENNZEICHEN AS TYP, B.BE_BELEGART AS ART, B.BE_NUMMER AS Beleg, B.BE_ADRESSNR AS Adresse, "
        "B.BE_NAME1 AS Name FROM BELEG B LEFT JOIN %1 A ON A.%2 = B.BE_ADRESSNR WHERE B.BE_KENNZEICHEN = '%3' AND A.%2 IS "
        "NULL ORDER BY B.BE_ADRESSNR");
    Qy_Ref_Kunden.setName(QStringLiteral("Qy_Ref_Kunden"));
    Qy_Ref_Kunden.setSQL(ref.arg(QStringLiteral("KUNDEN"), QStringLiteral("KD_NUMMER"), QStringLiteral("V")));
    Qy_Ref_Liefer.setName(QStringLiteral("Qy_Ref_Liefer"));
    Qy_Ref_Liefer.setSQL(ref.arg(QStringLiteral("LIEFER"), QStringLiteral("LI_NUMMER"), QStringLiteral("E")));
    qy_ref_Artikel.setName(QStringLiteral("qy_ref_Artikel"));
    // The same search for article lines whose main article is not there; lines of another
    // BP_POSART are left out.
    qy_ref_Artikel.setSQL(QStringLiteral(
        "SELECT DISTINCT P.BP_KENNZEICHEN AS TYP, P.BP_BELEGART AS ART, P.BP_BELEGNUMMER AS Beleg, P.BP_BEZEICHNUNG AS "
        "Bezeichnung, P.BP_HAUPTARTIKEL AS BArtikel FROM BELEGPOS P LEFT JOIN HAUPTARTIKEL H ON H.HA_ARTIKELNUMMER = "
        "P.BP_HAUPTARTIKEL WHERE P.BP_POSART = 'A' AND H.HA_ARTIKELNUMMER IS NULL ORDER BY P.BP_HAUPTARTIKEL"));
    Qy_Ref_Pfand.setName(QStringLiteral("Qy_Ref_Pfand"));
    // The article column holds the deposit number as text, so PF_NUMMER is turned into text and
    // the column trimmed. Number 7 matches "7 " but not "07".
    Qy_Ref_Pfand.setSQL(QStringLiteral(
        "SELECT DISTINCT P.BP_KENNZEICHEN AS Typ, P.BP_BELEGART AS Art, P.BP_BELEGNUMMER AS Beleg, P.BP_HAUPTARTIKEL AS "
        "Pfand, P.BP_BEZEICHNUNG AS Bezeichnung FROM BELEGPOS P WHERE P.BP_POSART = 'P' AND NOT EXISTS (SELECT 1 FROM "
        "PFANDART F WHERE CAST(F.PF_NUMMER AS VARCHAR(15)) = TRIM(P.BP_HAUPTARTIKEL)) ORDER BY P.BP_HAUPTARTIKEL"));
    // Shared by the query and the deletion, so that both mean the same rows; change the condition
    // only here. The inner IS NOT NULL is needed because a single null in the list would keep NOT
    // IN from ever being true, and no row would be found.
    const QString lager = QStringLiteral("FROM ARTIKEL WHERE AR_ARTIKELNUMMER NOT IN (SELECT HA_ARTIKELNUMMER FROM "
                                         "HAUPTARTIKEL WHERE HA_ARTIKELNUMMER IS NOT NULL)");
    Qy_Ref_Lager.setName(QStringLiteral("Qy_Ref_Lager"));
    Qy_Ref_Lager.setSQL(QStringLiteral("SELECT AR_ARTIKELNUMMER AS Artikel ") + lager);
    Qy_Ref_Lagererase.setName(QStringLiteral("Qy_Ref_Lagererase"));
    Qy_Ref_Lagererase.setSQL(QStringLiteral("DELETE ") + lager);
    Qy_Partie.setName(QStringLiteral("Qy_Partie"));
    // Lists lots marked as settled. The inner join takes the description from the main article, so
    // a lot whose article is gone does not appear.
    Qy_Partie.setSQL(QStringLiteral("SELECT P.PA_NUMMER AS Partie, P.PA_ARTIKEL AS Artikel, H.HA_BEZEICHNUNG AS "
                                    "Bezeichnung, P.PA_EKDATUM AS EKDatum, P.PA_TEXT AS Text, P.PA_BESTAND AS Bestand FROM "
                                    "PARTIE P JOIN HAUPTARTIKEL H ON H.HA_ARTIKELNUMMER = P.PA_ARTIKEL WHERE P.PA_ERLEDIGT = ")
                     + d.booleanLiteral(true));
    Qy_Erasetermine.setName(QStringLiteral("Qy_Erasetermine"));
    Qy_Erasetermine.setSQL(QStringLiteral("DELETE FROM NOTIZEN WHERE NO_ART = 'T' AND NO_ERLEDIGT = ") + d.booleanLiteral(true));
    SP_KUNDEN.setName(QStringLiteral("SP_KUNDEN"));
    SP_LIEFER.setName(QStringLiteral("SP_LIEFER"));
    SP_ARTIKEL.setName(QStringLiteral("SP_ARTIKEL"));
    SP_ADUMSATZ.setName(QStringLiteral("SP_ADUMSATZ"));
    SP_ARUMSATZ.setName(QStringLiteral("SP_ARUMSATZ"));
    SP_DBCLEAR.setName(QStringLiteral("SP_DBCLEAR"));
}

// The last place is kept for the notice that the protocol is full. With ProtokollMax 5 and three
// lines held, the text becomes the fourth; with four held, the notice becomes the fifth and the
// text is dropped. Later calls do nothing, while the checks go on counting in Fehler.
void TDMCHECK::MEMOADD(const QString& text)
{
    if (ProtokollVoll)
        return;
    if (Protokoll.size() + 1 >= ProtokollMax) {
        ProtokollVoll = true;
        const QString full = QStringLiteral("Protokoll voll - weitere Zeilen werden nicht angezeigt");
        Protokoll << full;
        if (protokollGeaendert)
            protokollGeaendert(full);
        return;
    }
    Protokoll << text;
    if (protokollGeaendert)
        protokollGeaendert(text);
}

// The flag must go with the lines, otherwise MEMOADD would refuse every further text.
void TDMCHECK::ProtokollLoeschen()
{
    Protokoll.clear();
    ProtokollVoll = false;
}

// Once cancelled it stays so: the callback is not asked again and the message is written once.
// Without a callback it never cancels. Each paged check resets the flag at its start. A cancel is
// no error; the walk just ends and the closing line gives the count so far.
bool TDMCHECK::stop(int percent)
{
    if (!m_abgebrochen && schritt && schritt(percent)) {
        m_abgebrochen = true;
        MEMOADD(QStringLiteral("Abbruch Datenprüfung..."));
    }
    return m_abgebrochen;
}

// Fehler counts the findings of the content check only; the two comparison queries are opened for
// display and add nothing to it. The closing line is written on failure too, before the error goes
// on.
void TDMCHECK::Belegpruefung()
{
    m_abgebrochen = false;
    Fehler = 0;
    MEMOADD(QString());
    MEMOADD(QStringLiteral("*** Beginn Belegprüfung ***"));
    const auto closing = [this] { MEMOADD(QStringLiteral("*** Ende Belegprüfung *** %1 Fehler !").arg(Fehler)); };
    try {
        tagged("CHECK-(44) ", [&] {
            if (kriterien.belegwerte) {
                MEMOADD(QStringLiteral("Belegwerteprüfung"));
                reopen(Qy_Beleg);
            }
            if (kriterien.belegInhalt) {
                MEMOADD(QStringLiteral("Belegprüfung"));
                // At least 1, so that the percentage does not divide by zero on an empty table.
                const qint64 total = std::max<qint64>(1, DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG")).toLongLong());
                // Each page starts after the highest BE_LFDNR read so far, so no result stays open
                // across the whole table. Starting at -1 takes in a number 0.
                qint64 last = -1, seen = 0;
                const QString sql = QStringLiteral("SELECT BE_LFDNR, BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, "
                                                   "BE_NETTO, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP FROM BELEG WHERE "
                                                   "BE_LFDNR > ? ORDER BY BE_LFDNR")
                                    + DB.dialect().limit(5000);
                // Asks for a cancel before each page: after 5000 of 20000 documents it reports 25.
                for (bool more = true; more && !stop(int(100 * seen / total));) {
                    std::vector<std::pair<CheckedDocument, QString>> page;
                    {
                        // The result lives only in this block, so it is closed before the findings
                        // go to the protocol and its callback.
                        kh::db::Rows r = DB.select(sql, {last});
                        while (r.next()) {
                            last = r.value(0).toLongLong();
                            // Filled by position: the order of the columns in the SELECT and of
                            // the members in CheckedDocument must stay in step.
                            CheckedDocument d{r.value(1).toString(), r.value(2).toString(), r.value(3), r.value(4),
                                              kh::Currency::fromVariant(r.value(5)), kh::Currency::fromVariant(r.value(6)),
                                              kh::Currency::fromVariant(r.value(7)), kh::Currency::fromVariant(r.value(8)),
                                              kh::Currency::fromVariant(r.value(9))};
                            page.emplace_back(d, documentFindings(d));
                        }
                    }
                    // A page that is not full is the last one. With exactly 10000 documents a
                    // third, empty page ends the walk. The number must equal the limit in the
                    // statement.
                    more = page.size() == 5000;
                    seen += qint64(page.size());
                    for (const auto& [d, f] : page) {
                        if (f.isEmpty())
                            continue;
                        // Gives lines such as "V/R-1001 - =>/Adresse".
                        MEMOADD(QStringLiteral("%1/%2-%3 - %4").arg(d.kennzeichen.trimmed(), d.belegart.trimmed(),
                                                                   d.nummer.toString(), f));
                        ++Fehler;
                    }
                }
            }
            if (kriterien.adressDatum) {
                MEMOADD(QStringLiteral("Belegtest Datum/Adresse"));
                reopen(Qy_BelegTest);
            }
        });
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

// Walks the lines as Belegpruefung walks the documents, in larger pages. Both criteria are tested
// in the same pass, so one line can give two entries, and each counts as an error.
void TDMCHECK::Belegpospruefung()
{
    m_abgebrochen = false;
    Fehler = 0;
    MEMOADD(QString());
    MEMOADD(QStringLiteral("*** Start Belegposprüfung *** "));
    const auto closing = [this] { MEMOADD(QStringLiteral("*** Ende Belegposprüfung *** %1 Fehler !").arg(Fehler)); };
    try {
        tagged("CHECK-(16) ", [&] {
            const qint64 total = std::max<qint64>(1, DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")).toLongLong());
            qint64 last = -1, seen = 0;
            const QString sql =
                QStringLiteral("SELECT P.BP_LFDNUMMER, P.BP_KENNZEICHEN, P.BP_BELEGART, P.BP_POSART, P.BP_LAGFAKT, "
                               "P.BP_ADRESSNR, P.BP_BELEGNUMMER, P.BP_LIEFDAT, P.BP_DATUM, P.BP_HAUPTARTIKEL, CASE WHEN "
                               "EXISTS (SELECT 1 FROM BELEG B WHERE B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = "
                               "P.BP_BELEGART AND B.BE_NUMMER = P.BP_BELEGNUMMER) THEN 0 ELSE 1 END FROM BELEGPOS P WHERE "
                               "P.BP_LFDNUMMER > ? ORDER BY P.BP_LFDNUMMER")
                + DB.dialect().limit(20000);
            for (bool more = true; more && !stop(int(100 * seen / total));) {
                QStringList found;
                int n = 0;
                {
                    kh::db::Rows r = DB.select(sql, {last});
                    while (r.next()) {
                        ++n;
                        last = r.value(0).toLongLong();
                        // Filled by position again. Column 9, the article, is not part of the
                        // rules and is read only for the message; column 10 becomes headerMissing.
                        const CheckedLine l{r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                                            r.value(4), r.value(5), r.value(6), r.value(7), r.value(8),
                                            r.value(10).toInt() == 1};
                        // Gives kind, document kind, number and the stored factor, for example
                        // "V/R/1001/1"; the content findings below read "1001/4711=>/Lieferdatum".
                        if (kriterien.lagerfaktor && !stockFactorOk(l.kennzeichen, l.belegart, l.posart, l.lagfakt))
                            found << QStringLiteral("%1/%2/%3/%4").arg(l.kennzeichen.trimmed(), l.belegart.trimmed(),
                                                                       l.belegnummer.toString(), l.lagfakt.toString());
                        if (kriterien.posInhalt) {
                            const QString f = lineFindings(l);
                            if (!f.isEmpty())
                                found << l.belegnummer.toString() + u'/' + r.value(9).toString().trimmed() + f;
                        }
                    }
                }
                // n counts the lines read, not the findings; a full page without any finding must
                // still lead to the next one.
                more = n == 20000;
                seen += n;
                for (const QString& f : found) {
                    MEMOADD(f);
                    ++Fehler;
                }
            }
        });
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

// Fehler is set anew for each kind and not summed, so afterwards it holds the count of the last
// kind that ran. The queries stay open with the rows found.
void TDMCHECK::Referenztest()
{
    MEMOADD(QString());
    MEMOADD(QStringLiteral("*** Beginn Referenztest ***"));
    const auto closing = [this] { MEMOADD(QStringLiteral("*** Ende Referenztest ***")); };
    try {
        tagged("CHECK-(42) ", [&] {
            // Pairs each criterion with its query and its protocol text, so a further reference
            // test needs just one more row here.
            const struct { bool on; kh::db::Query* q; const char* text; } kinds[] = {
                {kriterien.refKunden, &Qy_Ref_Kunden, "Ende Kundenprüfung "},
                {kriterien.refLiefer, &Qy_Ref_Liefer, "Ende Lieferantenprüfung "},
                {kriterien.refArtikel, &qy_ref_Artikel, "Ende Artikelprüfung "},
                {kriterien.refPfand, &Qy_Ref_Pfand, "Ende Pfandartenprüfung "},
                {kriterien.refLager, &Qy_Ref_Lager, "Ende Lagerreferenz "},
            };
            for (const auto& k : kinds) {
                if (!k.on)
                    continue;
                reopen(*k.q);
                Fehler = k.q->RecordCount();
                MEMOADD(QString::fromUtf8(k.text) + QString::number(Fehler) + QStringLiteral(" Fehler !"));
            }
        });
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

// Gathers the texts of all chosen checks in SH_STAMMCHECK, which is emptied first so that findings
// of an earlier run do not mix in. They reach the protocol only through StammFehlerInsProtokoll.
void TDMCHECK::Stammdatencheck()
{
    tagged("CHECK-(24) ", [&] {
        SH_STAMMCHECK.clear();
        const struct { bool on; kh::db::StoredProc* sp; const char* start; bool hint; } kinds[] = {
            {kriterien.stammKunden, &SP_KUNDEN, "*** Start Kundenprüfung *** ", false},
            {kriterien.stammLiefer, &SP_LIEFER, "*** Start Lieferantenprüfung *** ", true},
            {kriterien.stammArtikel, &SP_ARTIKEL, "*** Start Artikelprüfung *** ", true},
        };
        for (const auto& k : kinds) {
            if (!k.on)
                continue;
            MEMOADD(QString());
            MEMOADD(QString::fromUtf8(k.start));
            // Opening the procedure runs it and gives its rows as a data set.
            reopen(*k.sp);
            for (k.sp->First(); !k.sp->Eof(); k.sp->Next())
                SH_STAMMCHECK << k.sp->FieldByName(QStringLiteral("Text")).asString();
            // Reading has left the data set at its end; this puts it back to the first row for
            // display.
            k.sp->First();
            if (k.hint)
                MEMOADD(QStringLiteral("Zur Datenansicht - wechseln sie die Registerseite"));
        }
    });
}

// Copies what the last Stammdatencheck gathered. The protocol limit applies here too, and a second
// call writes the lines again.
void TDMCHECK::StammFehlerInsProtokoll()
{
    for (const QString& t : SH_STAMMCHECK)
        MEMOADD(t);
}

// Opens the list of settled lots and counts nothing; Fehler keeps its earlier value.
void TDMCHECK::Partienpruefung()
{
    tagged("CHECK-(18) ", [&] {
        MEMOADD(QString());
        MEMOADD(QStringLiteral("*** Erledigte Partien *** "));
        reopen(Qy_Partie);
        MEMOADD(QStringLiteral("Zur Datenansicht - wechseln sie die Registerseite"));
    });
}

// Gives what eraseSettledLots returns for the date; an error leaves with its tag instead of a
// number.
qint64 TDMCHECK::PartienLoeschen(const QDate& bis)
{
    qint64 n = 0;
    tagged("CHECK-(20) ", [&] {
        // Closed first so that no open result stands on the lots while they are deleted. It is not
        // opened again here.
        Qy_Partie.Close();
        n = eraseSettledLots(DB, bis);
    });
    return n;
}

// The condition is evaluated again at this moment, so the rows deleted are those without a main
// article now, even if Qy_Ref_Lager was opened earlier and shows others.
qint64 TDMCHECK::LagerreferenzLoeschen()
{
    return Qy_Ref_Lagererase.ExecSQL();
}

} // namespace kh
