/*
 * Works out, day by day, how many packages of each article will be on hand, and prepares the SQL
 * behind the lists that show it. SET_VERFUEGBAR reads stock and movements in one SELECT, builds
 * the running balance in memory and then rewrites VERFUEGBAR from it. The list functions give the
 * query new SQL and parameters and leave it closed, so opening it is up to the caller.
 */
#include "stock/Availability.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QDateTime>

namespace kh {

namespace {

// The LEFT JOIN yields NULL in DUE for an article without booked sales, which has to count as 0 in
// the sum.
double number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A filter statement: range and date bound, or the whole list.
void filter(kh::db::Query& q, const QString& table, const QString& dateColumn, const QString& articleColumn,
            const QString& order, const QDate& ab, const QString& von, const QString& bis)
{
    q.Close();
    if (von.isEmpty() && bis.isEmpty()) {
        q.setSQL(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
        return;
    }
    // Table and column names cannot be bound as parameters, so they go into the text and must be
    // constants of this code; the date and the article range are bound.
    q.setSQL(QStringLiteral("SELECT * FROM %1 WHERE %2 >= :AB AND %3 BETWEEN :VON AND :BIS ORDER BY %4")
                 .arg(table, dateColumn, articleColumn, order));
    q.setParam(QStringLiteral("AB"), ab);
    q.setParam(QStringLiteral("VON"), von);
    q.setParam(QStringLiteral("BIS"), bis);
}

} // namespace

void SET_VERFUEGBAR(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    const QDate von = ctx.inDate(QStringLiteral("VDATUM"));
    const QDate bis = ctx.inDate(QStringLiteral("BDATUM"));
    // Both conditions name the columns through alias P, because the same text is put into two
    // subqueries that each call BELEGPOS P.
    static const QString ordered = QStringLiteral("P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B'");
    static const QString sold = QStringLiteral("P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('L', 'R') AND P.BP_LAGER = TRUE");
    // The inner join to M drops articles without a movement in the period. DUE has no upper date:
    // all booked sales from VDATUM on have left AR_KOLLIBESTAND, including those after BDATUM. The
    // three question marks take von, bis and von in that order.
    kh::db::Rows rows = conn.select(
        QStringLiteral(
            "SELECT A.AR_ARTIKELNUMMER, A.AR_BEZEICHNUNG, A.AR_KOLLIBESTAND, M.DATUM, M.EK, M.VK, D.DUE "
            "FROM ARTIKEL A "
            "JOIN (SELECT P.BP_HAUPTARTIKEL AS ART, P.BP_LIEFDAT AS DATUM, "
            "SUM(CASE WHEN %1 THEN P.BP_KART_ANZAHL ELSE 0 END) AS EK, "
            "SUM(CASE WHEN %2 THEN P.BP_KART_ANZAHL ELSE 0 END) AS VK FROM BELEGPOS P "
            "WHERE P.BP_POSART = 'A' AND P.BP_LIEFDAT BETWEEN ? AND ? AND ((%1) OR (%2)) "
            "GROUP BY P.BP_HAUPTARTIKEL, P.BP_LIEFDAT) M ON M.ART = A.AR_ARTIKELNUMMER "
            "LEFT JOIN (SELECT P.BP_HAUPTARTIKEL AS ART, SUM(P.BP_KART_ANZAHL) AS DUE FROM BELEGPOS P "
            "WHERE P.BP_POSART = 'A' AND P.BP_LIEFDAT >= ? AND %2 GROUP BY P.BP_HAUPTARTIKEL) D "
            "ON D.ART = A.AR_ARTIKELNUMMER ORDER BY A.AR_ARTIKELNUMMER, M.DATUM")
            .arg(ordered, sold),
        {von, bis, von});
    std::vector<QVariantList> out;
    QString artikel;
    double menge = 0;
    while (rows.next()) {
        const QString a = rows.value(0).toString().trimmed();
        // Works only because the rows are sorted by article. Example: stock 50, sales of 10 on the
        // first day and 5 on the second, an order of 20 on the second. The start is 50 + 15 = 65,
        // then 65 - 10 = 55, then 55 + 20 - 5 = 70.
        if (a != artikel) {
            artikel = a;
            menge = number(rows.value(2)) + number(rows.value(6));
        }
        const double ek = number(rows.value(4)), vk = number(rows.value(5));
        menge += ek - vk;
        out.push_back({a, rows.value(1), rows.value(3), ek, vk, menge});
    }
    // Lets go of the finished SELECT before the same connection starts to write.
    rows = kh::db::Rows();
    conn.exec(QStringLiteral("DELETE FROM VERFUEGBAR"));
    for (const QVariantList& v : out)
        conn.exec(QStringLiteral("INSERT INTO VERFUEGBAR (VB_ARTIKEL, VB_TEXT, VB_DATUM, VB_EKMENGE, VB_VKMENGE, VB_MENGE) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  v);
}

void filterVerfuegbar(kh::db::Query& q, const QDate& ab, const QString& von, const QString& bis)
{
    filter(q, QStringLiteral("VERFUEGBAR"), QStringLiteral("VB_DATUM"), QStringLiteral("VB_ARTIKEL"),
           QStringLiteral("VB_ARTIKEL, VB_DATUM"), ab, von, bis);
}

void filterBestellungen(kh::db::Query& q, const QDate& ab, const QString& von, const QString& bis)
{
    filter(q, QStringLiteral("BESTELLUNGEN"), QStringLiteral("BP_LIEFDAT"), QStringLiteral("BP_HAUPTARTIKEL"),
           QStringLiteral("BP_LIEFDAT, BP_HAUPTARTIKEL"), ab, von, bis);
}

void bestellungenBis(kh::db::Query& q, const QDateTime& lieferdatum)
{
    q.Close();
    q.setSQL(QStringLiteral("SELECT * FROM BESTELLUNGEN\nWHERE BP_LIEFDAT<=:Lieferdatum\nORDER BY BP_LIEFDAT, BP_HAUPTARTIKEL"));
    // Only the day is bound, so an order due on that day is listed whatever the time in
    // lieferdatum.
    q.setParam(QStringLiteral("Lieferdatum"), lieferdatum.date());
}

} // namespace kh
