/*
 * Derives stock and deposit figures from the booking lines in BELEGPOS and the opening figures
 * stored in ARTIKEL and ADRARTIKEL. For articles and deposits alike, a bulk function runs one
 * grouped statement into a map, and a single-key function calls it with a narrowed condition and
 * looks up its key. Placeholders are positional, so values must be appended in the order in which
 * their conditions stand in the SQL text. Map keys are trimmed, and lookups have to use trimmed
 * text as well.
 */
#include "stock/StockFigures.h"

#include "stock/PlannerSetting.h"

#include "documents/rules/CutOff.h"
#include "documents/rules/StockSigns.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/RoundRatio.h"

#include <QStringList>

namespace kh {

using kh::db::Connection;

namespace {

QString yes(Connection& conn) { return conn.dialect().booleanLiteral(true); }

// NULL counts as 0, which also covers sums without a value. A Currency is read through its own
// conversion.
double number(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.isNull() ? 0.0 : v.toDouble();
}

kh::Currency money(const QVariant& v) { return v.isNull() ? kh::Currency() : kh::Currency::fromVariant(v); }

// The lines that book into a stock article (Bookings.cpp, article stock):
// article lines with the stock flag and a quantity; no sales offer or order.
// SQLite is kept ("+") from reading the lines through the index that starts
// with BP_KENNZEICHEN, which holds nearly every line under these three
// directions and then sorts them for the grouping; it reads them by article.
QString articleLines(Connection& conn)
{
    return QStringLiteral("P.BP_POSART = 'A' AND P.BP_LAGER = %1 AND P.BP_MENGE <> 0 "
                          "AND %2P.BP_KENNZEICHEN IN ('V', 'E', 'L') "
                          "AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F'))")
        .arg(yes(conn), conn.engine() == kh::db::Engine::SQLite ? QStringLiteral("+") : QString());
}

} // namespace

QString articleMovementSql(Connection& conn, const ArticleSelection& sel)
{
    const QString s = stockSignSql(u'A', QStringLiteral("P."));
    const QString ordered = QStringLiteral("P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B'");
    // Lines of kind L have no fixed side: a positive stock sign puts them with the purchases, a
    // negative one with the sales, and sign 0 with neither.
    const QString purchase = QStringLiteral("((P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART <> 'B') OR "
                                            "(P.BP_KENNZEICHEN = 'L' AND %1 > 0))")
                                 .arg(s);
    // Sales figures are negated below so that outgoing goods count positive: a line with sign -1
    // and BP_LMENGE 10 adds -(-1) * 10 = 10, while a V line with sign 1 lowers the sum.
    const QString sales = QStringLiteral("(P.BP_KENNZEICHEN = 'V' OR (P.BP_KENNZEICHEN = 'L' AND %1 < 0))").arg(s);
    const auto sum = [](const QString& when, const QString& value) {
        return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(when, value);
    };
    // A money sum of sign x BP_LWERT over the lines of a side: each line's
    // value rounded to whole ten-thousandths, halves away from zero, and added
    // as integers, as Dialect::sumMoney does. The rounding is symmetric, so
    // the sign goes outside it and the rounding gets the bare column:
    // PostgreSQL inlines the rounding function only for a cheap argument (the
    // signed CASE made it call the function line by line). NULL for the lines
    // of the other sides, which SUM leaves out.
    const auto sumMoney = [&sel](const QString& when, const QString& sign) {
        // A constant keeps the column in place, so articleFigures can read by fixed positions
        // whether values are wanted or not.
        if (!sel.values)
            return QStringLiteral("0");
        // The inner call turns 12.34 into the integer 123400; the outer one divides the sum by
        // 10000 again and keeps four decimals. A side without lines sums to NULL, which money()
        // reads as zero.
        return QStringLiteral("CAST(%1(SUM(CASE WHEN %2 THEN %3%1(CAST(P.BP_LWERT AS NUMERIC), 10000, 1, 0, 0) END), "
                              "1, 10000, 4, 0) AS NUMERIC(19,4))")
            .arg(QLatin1String(kh::db::kRoundRatioFunction), when, sign);
    };
    QStringList where{articleLines(conn)};
    // A period starts after ab, or has no lower limit when ab is invalid. Otherwise each article
    // counts from its own stocktaking date. The "?" for ab exists only in the first case, and
    // articleFigures binds it under the same test.
    if (sel.fromDate)
        where << (sel.ab.isValid() ? QStringLiteral("(P.BP_DATUM IS NULL OR P.BP_DATUM > ?)") : QStringLiteral("1 = 1"));
    else
        where << countsAfterCutOffSql(QStringLiteral("P.BP_DATUM"), QStringLiteral("A.AR_INVDATUM"));
    // bis is inclusive and ab exclusive, so the bis of one period can be the ab of the next
    // without counting a dated line twice. Undated lines pass both tests.
    if (sel.bis.isValid())
        where << QStringLiteral("(P.BP_DATUM IS NULL OR P.BP_DATUM <= ?)");
    // The parentheses keep an OR inside the condition from bypassing the other filters. Its
    // placeholders come last in the statement.
    if (!sel.condition.isEmpty())
        where << QStringLiteral("(%1)").arg(sel.condition);
    // articleFigures reads these columns by position, so a change to their order has to be made
    // there too.
    return QStringLiteral("SELECT A.AR_ARTIKELNUMMER AS ARTIKEL, %1 AS BEMENGE, %2 AS BEWERT, %3 AS EKMENGE, "
                          "%4 AS EKKOLLI, %5 AS EKWERT, %6 AS VKMENGE, %7 AS VKKOLLI, %8 AS VKWERT "
                          "FROM BELEGPOS P JOIN ARTIKEL A ON A.AR_ARTIKELNUMMER = P.BP_HAUPTARTIKEL "
                          "WHERE %9 GROUP BY A.AR_ARTIKELNUMMER")
        .arg(sum(ordered, QStringLiteral("P.BP_LMENGE")), sumMoney(ordered, QString()),
             sum(purchase, QStringLiteral("(%1) * P.BP_LMENGE").arg(s)),
             sum(purchase, QStringLiteral("(%1) * P.BP_KART_ANZAHL").arg(s)),
             sumMoney(purchase, QStringLiteral("(%1) * ").arg(s)),
             sum(sales, QStringLiteral("-(%1) * P.BP_LMENGE").arg(s)),
             sum(sales, QStringLiteral("-(%1) * P.BP_KART_ANZAHL").arg(s)),
             sumMoney(sales, QStringLiteral("-(%1) * ").arg(s)))
        .arg(where.join(QStringLiteral(" AND ")));
}

// The first statement creates an entry for every selected article, so one without movements still
// appears, with zero movements. The second fills in the sums. Both use sel.condition, but the
// first reads ARTIKEL alone, so the condition may name only columns of A.
std::map<QString, ArticleFigures> articleFigures(Connection& conn, const ArticleSelection& sel)
{
    std::map<QString, ArticleFigures> out;
    {
        kh::db::Rows base = conn.select(
            QStringLiteral("SELECT A.AR_ARTIKELNUMMER, A.AR_VORJAHR, A.AR_VJKOLLI, A.AR_INVENTUR, A.AR_KOLLIINV, "
                           "A.AR_INVDATUM FROM ARTIKEL A")
                + (sel.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + sel.condition),
            sel.params);
        while (base.next()) {
            ArticleFigures& f = out[base.value(0).toString().trimmed()];
            // For a period the opening figures stay at their defaults and only the movements
            // count; the stocktaking date is filled either way.
            if (!sel.fromDate) {
                f.vorjahr = number(base.value(1));
                f.vjKolli = number(base.value(2));
                f.inventur = number(base.value(3));
                f.kolliInv = number(base.value(4));
            }
            f.invDatum = base.value(5).toDate();
        }
    }
    // Same order as in articleMovementSql: ab, bis, then the values of the condition.
    QVariantList params;
    if (sel.fromDate && sel.ab.isValid())
        params << sel.ab;
    if (sel.bis.isValid())
        params << sel.bis;
    params += sel.params;
    // Declared before rows, so it is destroyed after them: the setting still holds while the
    // result is read, and the reset follows once rows is gone.
    const PlannerSetting compiled(conn, "jit", "off");
    kh::db::Rows rows = conn.select(articleMovementSql(conn, sel), params);
    while (rows.next()) {
        ArticleFigures& f = out[rows.value(0).toString().trimmed()];
        f.beMenge = number(rows.value(1));
        f.beWert = money(rows.value(2));
        f.ekMenge = number(rows.value(3));
        f.ekKolli = number(rows.value(4));
        f.ekWert = money(rows.value(5));
        f.vkMenge = number(rows.value(6));
        f.vkKolli = number(rows.value(7));
        f.vkWert = money(rows.value(8));
    }
    return out;
}

// An article that is not found gives default figures, the same as one without stock or movements.
ArticleFigures articleFigures(Connection& conn, const QString& artikel)
{
    ArticleSelection sel;
    sel.condition = QStringLiteral("A.AR_ARTIKELNUMMER = ?");
    sel.params = {artikel.trimmed()};
    const auto all = articleFigures(conn, sel);
    const auto it = all.find(artikel.trimmed());
    return it == all.end() ? ArticleFigures() : it->second;
}

QString depositContributionSql(const QString& typColumn)
{
    // The sign of the line's booking on the account's side: batch rows
    // negated (bookedSide); the customer's account counts what he took (-s).
    const QString s = stockSignSql(u'P', QStringLiteral("P."));
    // For a K account, a V line with sign -1 and quantity 5 gives -1 * -1 * 5 = 5. For another
    // account type, an E line with sign 1 gives 5, and an L line with sign 1 gives -5.
    return QStringLiteral("(CASE WHEN %1 = 'K' THEN -1 ELSE 1 END) * "
                          "(CASE WHEN P.BP_KENNZEICHEN = 'L' THEN -(%2) ELSE %2 END) * P.BP_LMENGE")
        .arg(typColumn, s);
}

namespace {

// The deposit lines of an account, with the account's columns given as SQL.
QString depositLines(Connection& conn, const QString& typ, const QString& adresse, const QString& pfand)
{
    const QString y = yes(conn);
    // The letter L is used twice: as account type in %4 and as line kind in BP_KENNZEICHEN. Lines
    // of kind L belong to a K account at position 0 and to an L account at position 1, so the two
    // halves of a batch do not mix. Purchase lines also need the BP_LAGER flag.
    return QStringLiteral("P.BP_POSART = 'P' AND P.BP_ADRART = %1 AND P.BP_ADRESSNR = %2 AND P.BP_HAUPTARTIKEL = %3 "
                          "AND NOT (P.BP_KENNZEICHEN = 'V' AND P.BP_BELEGART IN ('N', 'F')) "
                          "AND NOT (P.BP_KENNZEICHEN = 'E' AND P.BP_BELEGART = 'B') "
                          "AND ((%4 = 'K' AND (P.BP_KENNZEICHEN = 'V' OR (P.BP_KENNZEICHEN = 'L' AND P.BP_POSNR = 0))) "
                          "OR (%4 = 'L' AND ((P.BP_KENNZEICHEN = 'E' AND P.BP_LAGER = %1) "
                          "OR (P.BP_KENNZEICHEN = 'L' AND P.BP_POSNR = 1))))")
        .arg(y, adresse, pfand, typ);
}

} // namespace

std::map<DepositAccountKey, DepositBalance> depositBalances(Connection& conn, const DepositSelection& sel)
{
    // All line filters go into the ON part of the LEFT JOIN. In WHERE they would drop accounts
    // without a matching line; here such an account keeps its row, and COALESCE turns its missing
    // sum into 0.
    QStringList on{depositLines(conn, QStringLiteral("AA.AA_TYP"), QStringLiteral("AA.AA_ADRNR"),
                                QStringLiteral("AA.AA_HARTNR"))};
    QVariantList params;
    if (!sel.fromDate) {
        on << countsAfterCutOffSql(QStringLiteral("P.BP_DATUM"), QStringLiteral("AA.AA_VJDATUM"));
    } else if (sel.ab.isValid()) {
        on << QStringLiteral("(P.BP_DATUM IS NULL OR P.BP_DATUM > ?)");
        params << sel.ab;
    }
    if (sel.bis.isValid()) {
        on << QStringLiteral("(P.BP_DATUM IS NULL OR P.BP_DATUM <= ?)");
        params << sel.bis;
    }
    QString where = QStringLiteral("AA.AA_ART = 'P'");
    if (!sel.condition.isEmpty())
        where += QStringLiteral(" AND (%1)").arg(sel.condition);
    // The condition stands in WHERE, after the ON part, so its values follow ab and bis.
    params += sel.params;
    kh::db::Rows rows = conn.select(
        QStringLiteral("SELECT AA.AA_TYP, AA.AA_ADRNR, AA.AA_HARTNR, MAX(AA.AA_VORJAHR), MAX(AA.AA_VJDATUM), "
                       "COALESCE(SUM(%1), 0) FROM ADRARTIKEL AA LEFT JOIN BELEGPOS P ON %2 WHERE %3 "
                       "GROUP BY AA.AA_NR, AA.AA_TYP, AA.AA_ADRNR, AA.AA_HARTNR")
            .arg(depositContributionSql(QStringLiteral("AA.AA_TYP")), on.join(QStringLiteral(" AND ")), where),
        params);
    std::map<DepositAccountKey, DepositBalance> out;
    while (rows.next()) {
        DepositBalance& b = out[{rows.value(0).toString().trimmed(), rows.value(1).toLongLong(),
                                 rows.value(2).toString().trimmed()}];
        // The opening balance is read for a period as well; the dates limit only bewegungen.
        b.vorjahr += number(rows.value(3));
        b.vjDatum = rows.value(4).toDate();
        b.bewegungen += number(rows.value(5));
    }
    return out;
}

// typ must come without surrounding blanks, since it is compared with trimmed keys as it stands;
// pfand is trimmed here. An account that is not found gives a default balance.
DepositBalance depositBalance(Connection& conn, const QString& typ, qint64 adresse, const QString& pfand,
                              const QDate& bis)
{
    DepositSelection sel;
    sel.condition = QStringLiteral("AA.AA_TYP = ? AND AA.AA_ADRNR = ? AND AA.AA_HARTNR = ?");
    sel.params = {typ, adresse, pfand.trimmed()};
    sel.bis = bis;
    const auto all = depositBalances(conn, sel);
    const auto it = all.find({typ, adresse, pfand.trimmed()});
    return it == all.end() ? DepositBalance() : it->second;
}

} // namespace kh
