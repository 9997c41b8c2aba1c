#include "stock/Stocktaking.h"

#include "stock/BatchTables.h"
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

double number(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.isNull() ? 0.0 : v.toDouble();
}

QVariant money(kh::Currency c) { return QVariant::fromValue(c); }

} // namespace

void emptyInventur(Connection& conn)
{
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
    sel.condition = QStringLiteral("A.AR_ARTIKELNUMMER BETWEEN ? AND ? AND COALESCE(A.AR_WGR, 0) BETWEEN ? AND ?");
    sel.params = {ctx.inString(QStringLiteral("VARTIKEL")), ctx.inString(QStringLiteral("BARTIKEL")),
                  ctx.inInteger(QStringLiteral("VWGR")), ctx.inInteger(QStringLiteral("BWGR"))};
    if (!selekt.isEmpty()) {
        sel.condition += QStringLiteral(" AND A.AR_ARTIKELNUMMER IN (SELECT HA_ARTIKELNUMMER FROM HAUPTARTIKEL "
                                        "WHERE HA_SELEKT = ?)");
        sel.params << selekt;
    }
    sel.bis = datum;
    const std::map<QString, ArticleFigures> soll = articleFigures(conn, sel);
    conn.exec(QStringLiteral("DELETE FROM INVENTUR"));
    kh::db::Rows rows = conn.select(
        QStringLiteral("SELECT A.AR_ARTIKELNUMMER, A.AR_WGR, A.AR_BEZEICHNUNG, A.AR_PREISART, A.AR_LAGERART, "
                       "A.AR_GEWICHT, A.AR_STCK_KG, H.HA_EKPREIS FROM ARTIKEL A LEFT JOIN HAUPTARTIKEL H ON "
                       "H.HA_ARTIKELNUMMER = A.AR_ARTIKELNUMMER WHERE ") + sel.condition +
            QStringLiteral(" ORDER BY A.AR_ARTIKELNUMMER"),
        sel.params);
    std::vector<QVariantList> inserts;
    while (rows.next()) {
        const QString artikel = rows.value(0).toString().trimmed();
        const auto it = soll.find(artikel);
        const ArticleFigures f = it == soll.end() ? ArticleFigures() : it->second;
        inserts.push_back({artikel, rows.value(1), rows.value(2), rows.value(3), rows.value(4), rows.value(5),
                           rows.value(6), f.kolliBestand(), f.bestand(), number(rows.value(7)), datum,
                           selekt.isEmpty() ? QVariant() : QVariant(selekt), true});
    }
    rows = kh::db::Rows();
    for (const QVariantList& v : inserts)
        conn.exec(QStringLiteral("INSERT INTO INVENTUR (IV_HAUPTARTIKEL, IV_WGR, IV_BEZEICHNUNG, IV_PREISART, "
                                 "IV_LAGERART, IV_GEWICHT, IV_ST_KG, IV_SOLLKOLLI, IV_SOLLMENGE, IV_SOLLPREIS, "
                                 "IV_ISTDATUM, IV_SELEKT, IV_LAGER, IV_LAGFAKT, IV_ISTKOLLI, IV_ISTMENGE, IV_ISTPREIS, "
                                 "IV_ISTWERT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, 0)"),
                  v);
}

void SET_INVBUCHEN(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    ExclusiveTableLock alone(conn, QStringLiteral("INVENTUR"), InventurBesetzt);
    const bool ekPreis = ctx.inBoolean(QStringLiteral("IEKPREIS"));
    const bool nullWerte = ctx.inBoolean(QStringLiteral("INULL"));
    // The stock articles stay locked from here on: a line posted meanwhile
    // books after this count, with its date deciding whether it counts.
    conn.exec(QStringLiteral("UPDATE ARTIKEL SET AR_INVDIFF = AR_INVDIFF WHERE AR_ARTIKELNUMMER IN "
                             "(SELECT IV_HAUPTARTIKEL FROM INVENTUR)"));
    struct Count
    {
        double menge = 0, kolli = 0;
        kh::Currency preis;
        bool hasPreis = false;
        QDate datum;
        int rows = 0;
    };
    std::map<QString, Count> counts;
    {
        kh::db::Rows r = conn.select(QStringLiteral("SELECT IV_HAUPTARTIKEL, IV_ISTMENGE, IV_ISTKOLLI, IV_ISTPREIS, "
                                                    "IV_ISTDATUM FROM INVENTUR ORDER BY IV_LFDNUMMER"));
        while (r.next()) {
            const double menge = number(r.value(1)), kolli = number(r.value(2));
            if (!nullWerte && menge == 0 && kolli == 0)
                continue;
            Count& c = counts[r.value(0).toString().trimmed()];
            c.menge += menge;
            c.kolli += kolli;
            if (!r.value(3).isNull()) {
                c.preis = kh::Currency::fromDouble(number(r.value(3)));
                c.hasPreis = true;
            }
            if (r.value(4).toDate().isValid())
                c.datum = r.value(4).toDate();
            ++c.rows;
        }
    }
    // The figures of all counted articles of one stocktaking day at once:
    // the stock on the day and what the movements after it add.
    std::map<QDate, std::pair<std::map<QString, ArticleFigures>, std::map<QString, ArticleFigures>>> byDay;
    for (const auto& [artikel, c] : counts) {
        const QDate tag = c.datum.isValid() ? c.datum : QDate::currentDate();
        if (byDay.count(tag))
            continue;
        ArticleSelection on;
        on.condition = QStringLiteral("A.AR_ARTIKELNUMMER IN (SELECT IV_HAUPTARTIKEL FROM INVENTUR)");
        on.bis = tag;
        ArticleSelection after;
        after.condition = on.condition;
        after.fromDate = true;
        after.ab = tag;
        byDay[tag] = {articleFigures(conn, on), articleFigures(conn, after)};
    }
    qint64 booked = 0;
    for (const auto& [artikel, c] : counts) {
        const QDate tag = c.datum.isValid() ? c.datum : QDate::currentDate();
        const auto& [soll, later] = byDay.at(tag);
        const auto it = later.find(artikel);
        if (it == later.end())
            continue;   // no stock article of that number
        const ArticleFigures& l = it->second;
        const auto s = soll.find(artikel);
        const double sollMenge = s == soll.end() ? 0 : s->second.bestand();
        QString sql = QStringLiteral(
            "UPDATE ARTIKEL SET AR_INVENTUR = ?, AR_KOLLIINV = ?, AR_INVDATUM = ?, AR_INVDIFF = ?, AR_VORJAHR = 0, "
            "AR_VJKOLLI = 0, AR_EKMENGE = ?, AR_KOLLIEK = ?, AR_EKWERT = ?, AR_VKMENGE = ?, AR_KOLLIVK = ?, "
            "AR_VKWERT = ?, AR_BEMENGE = ?, AR_BEWERT = ?, AR_BESTAND = ?, AR_KOLLIBESTAND = ?");
        QVariantList p{c.menge,     c.kolli,     tag,       c.menge - sollMenge, l.ekMenge,      l.ekKolli,
                       money(l.ekWert), l.vkMenge, l.vkKolli, money(l.vkWert), l.beMenge, money(l.beWert),
                       c.menge + l.ekMenge - l.vkMenge, c.kolli + l.ekKolli - l.vkKolli};
        if (ekPreis && c.hasPreis) {
            sql += QStringLiteral(", AR_EKPREIS = ?");
            p << money(c.preis);
        }
        conn.exec(sql + QStringLiteral(" WHERE AR_ARTIKELNUMMER = ?"), p + QVariantList{artikel});
        booked += c.rows;
    }
    ctx.setOut(QStringLiteral("OANZAHL"), booked);
}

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
    row.FieldByName(QStringLiteral("IV_ISTWERT"))
        .setAsFloat(menge.asFloat() * row.FieldByName(QStringLiteral("IV_ISTPREIS")).asFloat());
}

} // namespace kh
