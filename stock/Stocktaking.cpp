/*
 * Prepares, books and empties the stocktaking table INVENTUR, each under an exclusive lock on it.
 * SET_INVENTUR writes the expected stock with the counted fields at 0, countedFigures completes a
 * row once its count is entered, and SET_INVBUCHEN turns the counts into the new base of the stock
 * articles. Both procedures take their movement sums from articleMovementSql, so expected and
 * booked stock follow one rule. Values are bound by position and must follow the placeholders of
 * the finished SQL text.
 */
#include "stock/Stocktaking.h"

#include "stock/BatchTables.h"
#include "stock/PlannerSetting.h"
#include "stock/StockFigures.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/StoredProc.h"

#include <map>

namespace kh {

using kh::db::Connection;

namespace {

// A date parameter where the statement gives it no column to take its type
// from: PostgreSQL needs the cast, SQLite must not have it (its DATE cast
// would turn the ISO text into a number).
QString dateParameter(Connection& conn)
{
    return conn.engine() == kh::db::Engine::PostgreSQL ? QStringLiteral("CAST(? AS DATE)") : QStringLiteral("?");
}

} // namespace

void emptyInventur(Connection& conn)
{
    // Declared before the transaction and so destroyed after it: the commit runs while the table
    // is still held.
    ExclusiveTableLock alone(conn, QStringLiteral("INVENTUR"), InventurBesetzt);
    kh::db::Transaction tx(conn);
    conn.exec(QStringLiteral("DELETE FROM INVENTUR"));
    tx.commit();
}

void SET_INVENTUR(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    ExclusiveTableLock alone(conn, QStringLiteral("INVENTUR"), InventurBesetzt);
    const QDate datum = ctx.inDate(QStringLiteral("IDATUM"));
    const QString selekt = ctx.inString(QStringLiteral("ISELEKT")).trimmed();
    ArticleSelection sel;
    // Both ranges include their ends. An article without a group counts as group 0, so a range
    // starting at 1 leaves it out.
    sel.condition = QStringLiteral("A.AR_ARTIKELNUMMER BETWEEN ? AND ? AND COALESCE(A.AR_WGR, 0) BETWEEN ? AND ?");
    sel.params = {ctx.inString(QStringLiteral("VARTIKEL")), ctx.inString(QStringLiteral("BARTIKEL")),
                  ctx.inInteger(QStringLiteral("VWGR")), ctx.inInteger(QStringLiteral("BWGR"))};
    if (!selekt.isEmpty()) {
        sel.condition += QStringLiteral(" AND A.AR_ARTIKELNUMMER IN (SELECT HA_ARTIKELNUMMER FROM HAUPTARTIKEL "
                                        "WHERE HA_SELEKT = ?)");
        sel.params << selekt;
    }
    sel.bis = datum;
    sel.values = false;   // the expected figures are quantities
    conn.exec(QStringLiteral("DELETE FROM INVENTUR"));
    const PlannerSetting plan(conn, "enable_nestloop", "off");
    // One statement: every selected article with its stock on the day
    // (StockFigures.h: the stock article's base plus the movements up to it).
    QVariantList params{datum, selekt.isEmpty() ? QVariant() : QVariant(selekt)};
    params << datum;   // the movements' day
    // The condition stands in the statement twice, inside the movement subquery and in the outer
    // WHERE. Without a selection that makes 3 + 4 + 4 = 11 values, with one 3 + 5 + 5 = 13.
    params += sel.params;
    params += sel.params;
    // The left joins keep articles without movements or without a main article. Example: 10
    // carried forward, 50 from the last inventory, 20 in and 30 out give IV_SOLLMENGE 50. The
    // counted quantities start at 0, so SET_INVBUCHEN passes over untouched rows unless INULL is
    // set.
    conn.exec(QStringLiteral(
                  "INSERT INTO INVENTUR (IV_HAUPTARTIKEL, IV_WGR, IV_BEZEICHNUNG, IV_PREISART, IV_LAGERART, IV_GEWICHT, "
                  "IV_ST_KG, IV_SOLLKOLLI, IV_SOLLMENGE, IV_SOLLPREIS, IV_ISTDATUM, IV_SELEKT, IV_LAGER, IV_LAGFAKT, "
                  "IV_ISTKOLLI, IV_ISTMENGE, IV_ISTPREIS, IV_ISTWERT) "
                  "SELECT A.AR_ARTIKELNUMMER, A.AR_WGR, A.AR_BEZEICHNUNG, A.AR_PREISART, A.AR_LAGERART, A.AR_GEWICHT, "
                  "A.AR_STCK_KG, COALESCE(A.AR_VJKOLLI, 0) + COALESCE(A.AR_KOLLIINV, 0) + COALESCE(M.EKKOLLI, 0) - "
                  "COALESCE(M.VKKOLLI, 0), COALESCE(A.AR_VORJAHR, 0) + COALESCE(A.AR_INVENTUR, 0) + "
                  "COALESCE(M.EKMENGE, 0) - COALESCE(M.VKMENGE, 0), COALESCE(H.HA_EKPREIS, 0), %4, "
                  "CAST(? AS VARCHAR(10)), %1, 1, 0, 0, 0, 0 FROM ARTIKEL A "
                  "LEFT JOIN HAUPTARTIKEL H ON H.HA_ARTIKELNUMMER = A.AR_ARTIKELNUMMER "
                  "LEFT JOIN (%2) M ON M.ARTIKEL = A.AR_ARTIKELNUMMER WHERE %3 ORDER BY A.AR_ARTIKELNUMMER")
                  .arg(conn.dialect().booleanLiteral(true), articleMovementSql(conn, sel), sel.condition, dateParameter(conn)),
              params);
}

// Books in one pass per counting date, because the date decides which movements come on top of the
// count.
void SET_INVBUCHEN(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    ExclusiveTableLock alone(conn, QStringLiteral("INVENTUR"), InventurBesetzt);
    const bool ekPreis = ctx.inBoolean(QStringLiteral("IEKPREIS"));
    const bool nullWerte = ctx.inBoolean(QStringLiteral("INULL"));
    // The stock articles stay locked from here on: a line posted meanwhile
    // books after this count, with its date deciding whether it counts.
    // (SQLite: the write transaction holds them all already.)
    if (conn.engine() == kh::db::Engine::PostgreSQL) {
        // Rows are locked as they are read: read them all.
        kh::db::Rows locked = conn.select(QStringLiteral("SELECT AR_ARTIKELNUMMER FROM ARTIKEL WHERE AR_ARTIKELNUMMER IN "
                                                         "(SELECT IV_HAUPTARTIKEL FROM INVENTUR)") +
                                          conn.dialect().forUpdate());
        while (locked.next()) {
        }
    }
    // Rows with nothing counted only with INULL.
    const QString counted = nullWerte ? QStringLiteral("1 = 1")
                                      : QStringLiteral("(COALESCE(IV_ISTMENGE, 0) <> 0 OR COALESCE(IV_ISTKOLLI, 0) <> 0)");
    std::vector<QDate> days;
    {
        // The same filter as in the sums below, so a date with only uncounted rows gets no pass.
        kh::db::Rows d = conn.select(QStringLiteral("SELECT DISTINCT IV_ISTDATUM FROM INVENTUR WHERE ") + counted);
        while (d.next())
            days.push_back(d.value(0).toDate());
    }
    qint64 booked = 0;
    const PlannerSetting plan(conn, "enable_nestloop", "off");
    const PlannerSetting compiled(conn, "jit", "off");
    for (const QDate& day : days) {
        // Rows without a date are booked as counted today. They are found with IS NULL, since =
        // never matches NULL, and then no day is bound.
        const QDate tag = day.isValid() ? day : QDate::currentDate();
        const QString ofDay = day.isValid() ? QStringLiteral("IV_ISTDATUM = ?") : QStringLiteral("IV_ISTDATUM IS NULL");
        const QVariantList dayParam = day.isValid() ? QVariantList{day} : QVariantList{};
        // One row per article, so the UPDATE meets each article once per pass: two rows with 10
        // and 5 give MENGE 15 and N 2. MAX takes the highest price; PREIS is NULL only when no row
        // has one.
        const QString counts = QStringLiteral("SELECT IV_HAUPTARTIKEL AS ART, SUM(COALESCE(IV_ISTMENGE, 0)) AS MENGE, "
                                              "SUM(COALESCE(IV_ISTKOLLI, 0)) AS KOLLI, MAX(IV_ISTPREIS) AS PREIS, "
                                              "COUNT(*) AS N FROM INVENTUR WHERE %1 AND %2 GROUP BY IV_HAUPTARTIKEL")
                                   .arg(counted, ofDay);
        // Counts INVENTUR rows, not articles, and only those whose stock article exists.
        booked += conn.selectValue(QStringLiteral("SELECT COALESCE(SUM(C.N), 0) FROM (%1) C JOIN ARTIKEL A ON "
                                                  "A.AR_ARTIKELNUMMER = C.ART").arg(counts),
                                   dayParam)
                      .toLongLong();
        // What the movements after the day add (the one movement rule); the
        // stock on the day is the locked stock less that.
        ArticleSelection after;
        after.condition = QStringLiteral("A.AR_ARTIKELNUMMER IN (SELECT IV_HAUPTARTIKEL FROM INVENTUR)");
        after.fromDate = true;
        after.ab = tag;
        // Order of the placeholders: AR_INVDATUM, the price switch, the day inside the counts
        // (absent for rows without a date), the cut-off inside the movements.
        QVariantList params{tag};
        params << QVariant(ekPreis);
        params += dayParam;
        params << tag;          // the movements after the day
        // The right-hand sides see the row as it was before the update, so AR_INVDIFF still uses
        // the old AR_BESTAND. Example: stock 100, then 20 bought and 5 sold after the day, count
        // 80. The stock on the day was 100 - 20 + 5 = 85, the difference is 80 - 85 = -5, and the
        // new stock is 80 + 20 - 5 = 95.
        conn.exec(QStringLiteral(
                      "UPDATE ARTIKEL SET AR_INVENTUR = C.MENGE, AR_KOLLIINV = C.KOLLI, AR_INVDATUM = ?, "
                      "AR_INVDIFF = C.MENGE - (COALESCE(ARTIKEL.AR_BESTAND, 0) - COALESCE(L.EKMENGE, 0) + "
                      "COALESCE(L.VKMENGE, 0)), AR_VORJAHR = 0, AR_VJKOLLI = 0, "
                      "AR_EKMENGE = COALESCE(L.EKMENGE, 0), AR_KOLLIEK = COALESCE(L.EKKOLLI, 0), "
                      "AR_EKWERT = COALESCE(L.EKWERT, 0), AR_VKMENGE = COALESCE(L.VKMENGE, 0), "
                      "AR_KOLLIVK = COALESCE(L.VKKOLLI, 0), AR_VKWERT = COALESCE(L.VKWERT, 0), "
                      "AR_BEMENGE = COALESCE(L.BEMENGE, 0), AR_BEWERT = COALESCE(L.BEWERT, 0), "
                      "AR_BESTAND = C.MENGE + COALESCE(L.EKMENGE, 0) - COALESCE(L.VKMENGE, 0), "
                      "AR_KOLLIBESTAND = C.KOLLI + COALESCE(L.EKKOLLI, 0) - COALESCE(L.VKKOLLI, 0), "
                      "AR_EKPREIS = CASE WHEN CAST(? AS BOOLEAN) AND C.PREIS IS NOT NULL THEN C.PREIS ELSE "
                      "ARTIKEL.AR_EKPREIS END "
                      "FROM (%1) C LEFT JOIN (%2) L ON L.ARTIKEL = C.ART WHERE ARTIKEL.AR_ARTIKELNUMMER = C.ART")
                      .arg(counts, articleMovementSql(conn, after)),
                  params);
    }
    ctx.setOut(QStringLiteral("OANZAHL"), booked);
}

// With autoMenge the quantity comes from the Kolli count. Without option 19 it is that number
// itself, so 0 Kolli sets the quantity to 0; with the option it is Kolli times IV_ST_KG, and 0
// Kolli leaves an entered quantity alone. Example: 12 Kolli at 2.5 give 30.
void countedFigures(kh::db::DataSet& row, bool autoMenge, bool ekOption19)
{
    kh::db::Field& menge = row.FieldByName(QStringLiteral("IV_ISTMENGE"));
    const double kolli = row.FieldByName(QStringLiteral("IV_ISTKOLLI")).asFloat();
    if (autoMenge) {
        if (!ekOption19)
            menge.setAsFloat(kolli);
        else if (kolli != 0)
            menge.setAsFloat(kolli * row.FieldByName(QStringLiteral("IV_ST_KG")).asFloat());
    }
    // Comes last because menge refers to the field itself and now reads the new quantity: 30 at a
    // price of 4 give 120.
    row.FieldByName(QStringLiteral("IV_ISTWERT"))
        .setAsFloat(menge.asFloat() * row.FieldByName(QStringLiteral("IV_ISTPREIS")).asFloat());
}

} // namespace kh
