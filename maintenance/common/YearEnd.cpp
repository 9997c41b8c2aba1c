/*
 * Counts what a year-end closing would touch, marks a year as closed, and deletes old documents
 * while the balances they booked keep their value. The check only reads, and it shares the
 * conditions deletable and batchLinesUpTo with deleteUpTo, so that its figures and the deletion
 * follow the same rules. deleteUpTo lists the keys and line numbers in temporary tables, replays
 * the listed lines to move their bookings into the carry-over, and deletes afterwards, all in one
 * transaction. The SET_ procedures at the end unpack the parameters and start one step each;
 * packing the tables is a step of its own.
 */
#include "maintenance/common/YearEnd.h"

#include "maintenance/common/BalanceReplay.h"
#include "maintenance/common/ClosingPageSettings.h"
#include "maintenance/common/WalkWithoutMemoryMap.h"
#include "maintenance/common/MasterChecks.h"
#include "maintenance/common/Turnover.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TableService.h"
#include "stock/BatchTables.h"

#include <QHash>

namespace kh {

using kh::db::Connection;

namespace {

// Documents up to a date that OPLISTE does not list.
QString deletable(const QString& alias)
{
    // The alias fills every %1, and the text holds exactly one ?, the cut-off date, which each
    // caller must bind. A document without a date fails the comparison and is not selected.
    return QStringLiteral("%1.BE_DATUM <= ? AND NOT EXISTS (SELECT 1 FROM OPLISTE O WHERE O.BE_KENNZEICHEN = "
                          "%1.BE_KENNZEICHEN AND O.BE_BELEGART = %1.BE_BELEGART AND O.BE_NUMMER = %1.BE_NUMMER)")
        .arg(alias);
}

qint64 count(Connection& conn, const QString& sql, const QVariantList& params)
{
    // An empty answer counts as 0, because an invalid QVariant converts to 0.
    return conn.selectValue(sql, params).toLongLong();
}

// %1 takes deletable("B"), which brings the single ? with it. The outer table is named in full, so
// the query around it must read BELEGPOS without an alias.
const QString LinesOfDeletable = QStringLiteral(
    "EXISTS (SELECT 1 FROM BELEG B WHERE B.BE_KENNZEICHEN = BELEGPOS.BP_KENNZEICHEN AND B.BE_BELEGART = "
    "BELEGPOS.BP_BELEGART AND B.BE_NUMMER = BELEGPOS.BP_BELEGNUMMER AND %1)");

// The number of the last batch made on or before the day.
qint64 lastBatchUpTo(const QDate& upTo)
{
    // The year stands first in the date, so that the numbers rise with the days and one <= covers
    // all earlier ones. Numbers up to 99 above that of the day still count as the day's.
    return batchNumber(StockBatchPrefix + upTo.toString(QStringLiteral("yyyyMMdd"))) + 99;
}

// The booked rows of the batches made up to that day in BELEGPOS: direction
// L, the batch kinds, a batch number up to that of the day.
QString batchLinesUpTo(const QDate& upTo)
{
    // The number is written into the text instead of being bound, so this condition has no ? and
    // its callers pass no parameter for it.
    return QStringLiteral(
               "BELEGPOS.BP_KENNZEICHEN = 'L' AND BELEGPOS.BP_POSART IN ('A', 'P') AND BELEGPOS.BP_BELEGNUMMER <= %1")
        .arg(lastBatchUpTo(upTo));
}

} // namespace

// Each line is one count with its label. SET_ABSCHLUSSCHECK picks the lines by index, so their
// order is part of the interface: a line put in between shifts all later ones.
QStringList yearEndCheckLines(Connection& conn, int year, int deletionYear)
{
    const QDate von(year, 1, 1), bis(year, 12, 31), upTo(deletionYear, 12, 31);
    const QString inYear = QStringLiteral("BE_DATUM >= ? AND BE_DATUM <= ?");
    QStringList l;
    l << QStringLiteral("Belege %1: %2").arg(year).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE ") + inYear, {von, bis}));
    l << QStringLiteral("Belegpositionen %1: %2").arg(year).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_DATUM >= ? AND BP_DATUM <= ?"), {von, bis}));
    l << QStringLiteral("Offene Posten %1: %2").arg(year).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM OPLISTE WHERE ") + inYear, {von, bis}));
    l << QStringLiteral("Nicht erledigte Belege %1: %2").arg(year).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE ") + inYear + QStringLiteral(" AND COALESCE(BE_ERLEDIGT, FALSE) = FALSE"), {von, bis}));
    const qint64 findings = checkArticles(conn).size() + checkCustomers(conn).size() + checkSuppliers(conn).size();
    l << QStringLiteral("Fehler Stammdatencheck: %1").arg(findings);
    const QString del = QStringLiteral("SELECT COUNT(*) FROM BELEG D WHERE ") + deletable(QStringLiteral("D"));
    l << QStringLiteral("Zu löschende Belege bis %1: %2").arg(deletionYear).arg(count(conn, del, {upTo}));
    l << QStringLiteral("Zu löschende Belegpositionen bis %1: %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE ") + LinesOfDeletable.arg(deletable(QStringLiteral("B"))), {upTo}));
    l << QStringLiteral("Zu löschende Stapelpositionen bis %1: %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE ") + batchLinesUpTo(upTo), {}));
    // ZAHLUNGEN has its own direction letter: 'L' belongs to documents of direction 'E', anything
    // else to 'V'. A payment with ZA_ART 'L', ZA_TYP 'R' and ZA_BELEG 17 thus belongs to document
    // E/R/17. The deletion in deleteUpTo uses the same translation.
    l << QStringLiteral("Zu löschende Zahlungen bis %1: %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN Z WHERE EXISTS (SELECT 1 FROM BELEG B WHERE B.BE_KENNZEICHEN = CASE WHEN Z.ZA_ART = 'L' THEN 'E' ELSE 'V' END AND B.BE_BELEGART = Z.ZA_TYP AND B.BE_NUMMER = Z.ZA_BELEG AND ") + deletable(QStringLiteral("B")) + QStringLiteral(")"), {upTo}));
    l << QStringLiteral("Offene Posten bis %1 (bleiben): %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM OPLISTE WHERE BE_DATUM <= ?"), {upTo}));
    l << QStringLiteral("Belege nach %1 (bleiben): %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_DATUM > ?"), {upTo}));
    l << QStringLiteral("Umsatzjahre bis %1 (bleiben): %2").arg(deletionYear).arg(count(conn, QStringLiteral("SELECT COUNT(DISTINCT AD_JAHR) FROM ADUMSATZ WHERE AD_JAHR <= ?"), {deletionYear}));
    return l;
}

// datum is the cut-off for the documents and becomes PA_ABGBIS; von and bis only go into PARAMETER
// as the bounds of the business year. There is no lower bound, so documents of earlier years are
// marked too.
void markYearClosed(Connection& conn, const QDate& datum, const QDate& von, const QDate& bis)
{
    conn.exec(QStringLiteral("UPDATE BELEG SET BE_ERLEDIGT = ? WHERE BE_DATUM <= ?"), {true, datum});
    conn.exec(QStringLiteral("UPDATE PARAMETER SET PA_GJAHRVON = ?, PA_GJAHRBIS = ?, PA_ABGBIS = ?"), {von, bis, datum});
}

DeletionCounts deleteUpTo(Connection& conn, int year)
{
    const QDate upTo(year, 12, 31);
    DeletionCounts n;
    // The order of these three objects matters: they are destroyed in reverse, so the transaction
    // ends before the page settings and the memory map are put back.
    WalkWithoutMemoryMap walk(conn);
    ClosingPageSettings pages(conn, false);   // the closing packs and writes back
    kh::db::Transaction tx(conn);
    // Carry-over per balance, summed first and written once per row.
    struct ArticleMove { double vorjahr = 0, vjkolli = 0, vk = 0, kollivk = 0, ek = 0, kolliek = 0; };
    QHash<QString, ArticleMove> articles;
    QHash<AccountKey, std::pair<AccountEffect, double>> accounts;
    // The keys of the documents to delete, collected once.
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS KH_ABSCHLUSS_DEL"));
    // A temporary table lives as long as its connection, hence the drop before it: a table left
    // over would make this CREATE fail. The list also fixes the choice, so the later deletes no
    // longer depend on BELEG or OPLISTE.
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE KH_ABSCHLUSS_DEL (KZ VARCHAR(1), BA VARCHAR(1), NR INTEGER)"));
    conn.exec(QStringLiteral("INSERT INTO KH_ABSCHLUSS_DEL (KZ, BA, NR) SELECT D.BE_KENNZEICHEN, D.BE_BELEGART, "
                             "D.BE_NUMMER FROM BELEG D WHERE ")
                  + deletable(QStringLiteral("D")),
              {upTo});
    conn.exec(QStringLiteral("CREATE INDEX KH_ABSCHLUSS_DEL_KEY ON KH_ABSCHLUSS_DEL (KZ, BA, NR)"));
    // Builds the test whether a row belongs to a listed document. The arguments are SQL
    // expressions that go into the text as they are, so pass column names or CASE terms, not data.
    const auto listed = [](const QString& kz, const QString& ba, const QString& nr) {
        return QStringLiteral("EXISTS (SELECT 1 FROM KH_ABSCHLUSS_DEL X WHERE X.KZ = %1 AND X.BA = %2 AND X.NR = %3)")
            .arg(kz, ba, nr);
    };
    // The numbers of the lines to delete, found from the documents through
    // the document-number index, with the booked rows of the batches made up
    // to that day; the batch tables whose rows are booked go too, a batch
    // not booked yet stays.
    const qint64 lastBatch = lastBatchUpTo(upTo);
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS KH_ABSCHLUSS_POS"));
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE KH_ABSCHLUSS_POS (LFD INTEGER PRIMARY KEY)"));
    // Each number once (a key listed twice, a line found both ways), kept
    // out by the list's key rather than by sorting all of them first.
    const bool sqlite = conn.engine() == kh::db::Engine::SQLite;
    // SQLite wants the duplicate rule at the front of the statement, PostgreSQL at its end. Both
    // inserts below therefore need insert before and once after their SELECT; without them a line
    // found twice would break the primary key.
    const QString insert = sqlite ? QStringLiteral("INSERT OR IGNORE INTO KH_ABSCHLUSS_POS (LFD) ")
                                  : QStringLiteral("INSERT INTO KH_ABSCHLUSS_POS (LFD) ");
    const QString once = sqlite ? QString() : QStringLiteral(" ON CONFLICT DO NOTHING");
    conn.exec(insert
              + QStringLiteral("SELECT BELEGPOS.BP_LFDNUMMER FROM KH_ABSCHLUSS_DEL X JOIN BELEGPOS ON "
                               "BELEGPOS.BP_KENNZEICHEN = X.KZ AND BELEGPOS.BP_BELEGART = X.BA AND "
                               "BELEGPOS.BP_BELEGNUMMER = X.NR")
              + once);
    conn.exec(insert + QStringLiteral("SELECT BELEGPOS.BP_LFDNUMMER FROM BELEGPOS WHERE ") + batchLinesUpTo(upTo) + once);
    // PostgreSQL's autovacuum does not analyze temporary tables, so without this the planner would
    // have to guess the size of the list.
    if (conn.engine() == kh::db::Engine::PostgreSQL)
        conn.exec(QStringLiteral("ANALYZE KH_ABSCHLUSS_POS"));
    // Both kinds of batch are measured against the one limit built from the stock prefix, so their
    // numbers must follow the same daily scheme. The tables are only noted here and dropped after
    // the lines are deleted.
    QStringList batchTables;
    for (const QString& prefix : {StockBatchPrefix, DepositBatchPrefix})
        for (const QString& batch : listBatches(conn, prefix))
            if (batchNumber(batch) <= lastBatch && batchBooked(conn, batch))
                batchTables << batch;
    // What each deleted line booked into a balance after its cut-off moves
    // from the movement columns into the carry-over.
    replayListedLinesGrouped(conn, QStringLiteral("KH_ABSCHLUSS_POS"), [&](const LineEffects& fx, qint64 lines) {
        // The replay needs the listed lines still in BELEGPOS, so it must stay ahead of the
        // deletes. It only collects sums; an effect with bestand -5, menge 5 and sales set later
        // lowers both AR_VORJAHR and AR_VKMENGE by 5.
        n.lines += lines;
        for (const ArticleEffect& a : fx.articles) {
            ArticleMove& m = articles[a.artikel];
            m.vorjahr += a.bestand;
            m.vjkolli += a.kolli;
            (a.sales ? m.vk : m.ek) += a.menge;
            (a.sales ? m.kollivk : m.kolliek) += a.kolliMovement;
        }
        for (const AccountEffect& a : fx.accounts) {
            auto& slot = accounts[ExpectedBalances::accountKey(a.typ, a.art, a.adresse, a.artikel)];
            slot.first = a;
            slot.second += a.menge;
        }
    });
    for (auto it = articles.cbegin(); it != articles.cend(); ++it) {
        const ArticleMove& m = it.value();
        // Movements are added to the carry-over and subtracted from the movement columns in one
        // statement. COALESCE is needed because NULL plus a number is NULL in SQL, which would
        // lose the amount.
        conn.exec(QStringLiteral("UPDATE ARTIKEL SET AR_VORJAHR = COALESCE(AR_VORJAHR, 0) + ?, AR_VJKOLLI = "
                                 "COALESCE(AR_VJKOLLI, 0) + ?, AR_VKMENGE = COALESCE(AR_VKMENGE, 0) - ?, AR_KOLLIVK = "
                                 "COALESCE(AR_KOLLIVK, 0) - ?, AR_EKMENGE = COALESCE(AR_EKMENGE, 0) - ?, AR_KOLLIEK = "
                                 "COALESCE(AR_KOLLIEK, 0) - ? WHERE AR_ARTIKELNUMMER = ?"),
                  {m.vorjahr, m.vjkolli, m.vk, m.kollivk, m.ek, m.kolliek, it.key()});
    }
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        const AccountEffect& a = it.value().first;
        const double menge = it.value().second;
        // menge is bound twice, once to add and once to subtract, so the sum of both columns stays
        // the same: AA_VORJAHR 10 and AA_VKMENGE 30 with menge 12 become 22 and 18, still 40.
        conn.exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_VORJAHR = COALESCE(AA_VORJAHR, 0) + ?, %1 = COALESCE(%1, 0) - ? "
                                 "WHERE AA_TYP = ? AND AA_ART = ? AND AA_ADRNR = ? AND AA_HARTNR = ?")
                      .arg(a.sales ? QStringLiteral("AA_VKMENGE") : QStringLiteral("AA_EKMENGE")),
                  {menge, menge, a.typ, a.art, a.adresse, a.artikel});
    }
    // The last point where a cancel is heard. The error leaves before tx.commit(), so the balance
    // changes above are not committed; from here on the deletes run through.
    if (kh::db::Progress::shouldAbort())
        throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Abbruch Jahresabschluss"));
    n.kept = count(conn, QStringLiteral("SELECT COUNT(*) FROM OPLISTE WHERE BE_DATUM <= ?"), {upTo});
    n.payments = conn.exec(QStringLiteral("DELETE FROM ZAHLUNGEN WHERE ")
                           + listed(QStringLiteral("CASE WHEN ZAHLUNGEN.ZA_ART = 'L' THEN 'E' ELSE 'V' END"),
                                    QStringLiteral("ZAHLUNGEN.ZA_TYP"), QStringLiteral("ZAHLUNGEN.ZA_BELEG")));
    conn.exec(QStringLiteral("DELETE FROM BELEGPOSZ WHERE ")
              + listed(QStringLiteral("BELEGPOSZ.BP_KENNZEICHEN"), QStringLiteral("BELEGPOSZ.BP_BELEGART"),
                       QStringLiteral("BELEGPOSZ.BP_BELEGNUMMER")));
    conn.exec(QStringLiteral("DELETE FROM BELEGZ WHERE ")
              + listed(QStringLiteral("BELEGZ.BEZ_ART"), QStringLiteral("BELEGZ.BEZ_BTYP"), QStringLiteral("BELEGZ.BEZ_NUMMER")));
    // Uses the very list that was replayed, so exactly the lines whose bookings went into the
    // carry-over disappear. Another condition here would make the balances drift from the
    // remaining lines.
    conn.exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_LFDNUMMER IN (SELECT LFD FROM KH_ABSCHLUSS_POS)"));
    // SQLite and PostgreSQL both treat DROP TABLE as part of the transaction, so the batch tables
    // go only if the commit succeeds.
    for (const QString& batch : batchTables)
        conn.exec(QStringLiteral("DROP TABLE ") + kh::db::Dialect::identifier(batch));
    // Every header with a listed key, found from the list through the
    // document-number index rather than by testing each header.
    n.documents = conn.exec(QStringLiteral(
        "DELETE FROM BELEG WHERE BE_LFDNR IN (SELECT D.BE_LFDNR FROM KH_ABSCHLUSS_DEL X JOIN BELEG D ON "
        "D.BE_KENNZEICHEN = X.KZ AND D.BE_BELEGART = X.BA AND D.BE_NUMMER = X.NR)"));
    conn.exec(QStringLiteral("DROP TABLE KH_ABSCHLUSS_POS"));
    conn.exec(QStringLiteral("DROP TABLE KH_ABSCHLUSS_DEL"));
    // The year may only rise. The turnover runs delete and rebuild the rows of all years after it:
    // if a run for 2018 lowered it from 2020, they would clear 2019 and 2020, whose documents are
    // largely gone. It is written before the commit so that it takes effect together with the
    // deletion.
    if (year > deletedUpToYear(conn))
        conn.setDictionaryProperty(DeletedUpToYearProperty, QString::number(year));
    tx.commit();
    return n;
}

void SET_ABSCHLUSSCHECK(kh::db::ProcedureContext& ctx)
{
    const int year = int(ctx.inInteger(QStringLiteral("IJAHR")));
    // The deletion year is optional; absent or null, it is the year before the one being closed,
    // so IJAHR 2024 gives 2023.
    const int deletion = ctx.hasIn(QStringLiteral("ILOESCHJAHR")) && !ctx.in(QStringLiteral("ILOESCHJAHR")).isNull()
                             ? int(ctx.inInteger(QStringLiteral("ILOESCHJAHR")))
                             : year - 1;
    const QStringList lines = yearEndCheckLines(ctx.connection(), year, deletion);
    static const char* const outs[] = {"OCOUNT1", "OCOUNT2", "OCOUNT3", "OCOUNT4", "OCOUNT5", "OCOUNT7",
                                       "OCOUNT8", "OCOUNT9", "OCOUNT10", "OCOUNT11", "OCOUNT12"};
    for (int i = 0; i < 11; ++i)
        ctx.setOut(QString::fromLatin1(outs[i]), lines.value(i));
}

void SET_ABSCHLUSSKZ(kh::db::ProcedureContext& ctx)
{
    markYearClosed(ctx.connection(), ctx.inDate(QStringLiteral("IDATUM")), ctx.inDate(QStringLiteral("IVONJAHR")),
                   ctx.inDate(QStringLiteral("IBISJAHR")));
}

void SET_ABSCHLUSSDEL(kh::db::ProcedureContext& ctx)
{
    deleteUpTo(ctx.connection(), int(ctx.inInteger(QStringLiteral("IJAHR"))));
}

void SET_ABSCHLUSSPACK(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    // The callback for messages is left empty, so the packing reports nothing to the caller.
    packTables(conn, kh::db::Catalogue(conn).tables(), [](const QString&, const QString&) {});
}

} // namespace kh
