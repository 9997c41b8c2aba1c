/*
 * Builds the INSERT and UPDATE statements for ARTIKEL from one shared list of column pairs and
 * works out a lot's balances as plain arithmetic. Creating an article runs as check, lock, second
 * check and insert, so it has to happen inside the caller's transaction, which also holds the
 * lock. Filling an article only updates, so the row has to exist first.
 */
#include "documents/StockArticleRows.h"

#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"

#include <QStringList>
#include <QVariantList>

namespace kh {

using kh::db::Connection;

const std::vector<ColumnPair>& stockArticleFromLine()
{
    static const std::vector<ColumnPair> pairs{
        {"AR_PREISART", "BP_PREISART"}, {"AR_WGR", "BP_WGR"},         {"AR_BEZEICHNUNG", "BP_BEZEICHNUNG"},
        {"AR_ART", "BP_ART"},           {"AR_STCK_KG", "BP_ST_KG"},   {"AR_LAGERART", "BP_LAGERART"},
        {"AR_KOLLIPREIS", "BP_KOLLIPREIS"}, {"AR_VKPREIS", "BP_LPREIS"}};
    return pairs;
}

bool ensureStockArticle(kh::db::Connection& conn, const BookingLine& line)
{
    const QString nr = line.hauptartikel.trimmed();
    static const QString exists = QStringLiteral("SELECT 1 FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?");
    if (nr.isEmpty() || conn.selectValue(exists, {nr}).isValid())
        return false;
    // The first check spares the lock for articles that already exist, which leaves only missing
    // ones to queue here.
    lockBalanceKey(conn, QStringLiteral("ARTIKEL|") + nr);
    // Another writer may have inserted and committed the same number while this one waited for the
    // lock; without this second look the insert would create it twice or fail.
    if (conn.selectValue(exists, {nr}).isValid())
        return false;
    // The defaults of a new stock article (GB_INITARTIKEL), then the line's data.
    QStringList columns{QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("AR_SPERRE")};
    QVariantList values{nr, false};
    // None of these names may also appear in stockArticleFromLine(), or the INSERT would name a
    // column twice.
    for (const char* zero : {"AR_BEMENGE", "AR_BEWERT", "AR_EKMENGE", "AR_EKWERT", "AR_EKPREIS", "AR_DEKPREIS",
                             "AR_VKMENGE", "AR_VKWERT", "AR_DVKPREIS", "AR_VORJAHR", "AR_INVENTUR", "AR_INVDIFF",
                             "AR_KOLLIEK", "AR_KOLLIVK", "AR_KOLLIBESTAND", "AR_VTBESTAND", "AR_MASSE", "AR_BESTAND",
                             "AR_MENGE", "AR_GEWICHT"}) {
        columns << QLatin1String(zero);
        values << 0;
    }
    for (const auto& [ar, bp] : stockArticleFromLine()) {
        columns << QLatin1String(ar);
        values << line.stockArticle.value(QLatin1String(ar));
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    conn.exec(QStringLiteral("INSERT INTO ARTIKEL (%1) VALUES (%2)")
                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              values);
    return true;
}

// Columns and values grow in the same loop, so the placeholders match by position and the number
// comes last for the WHERE. A number without a row changes nothing and raises no error.
void fillStockArticle(kh::db::Connection& conn, const BookingLine& line)
{
    QStringList sets;
    QVariantList values;
    for (const auto& [ar, bp] : stockArticleFromLine()) {
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(ar));
        values << line.stockArticle.value(QLatin1String(ar));
    }
    conn.exec(QStringLiteral("UPDATE ARTIKEL SET %1 WHERE AR_ARTIKELNUMMER = ?").arg(sets.join(QStringLiteral(", "))),
              values << line.hauptartikel.trimmed());
}

void lockBalanceKey(Connection& conn, const QString& key)
{
    if (conn.engine() == kh::db::Engine::PostgreSQL)
        conn.selectValue(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {key});
}

bool ensureStockArticleRow(Connection& conn, const QString& artikel)
{
    BookingLine line;
    line.hauptartikel = artikel;
    return ensureStockArticle(conn, line);
}

LotBalances lotBalances(double ekmenge, double vkmenge, double ekkolli, double vkkolli, kh::Currency ekwert,
                        kh::Currency vkwert)
{
    LotBalances b;
    b.bestand = ekmenge - vkmenge;
    b.kolli = ekkolli - vkkolli;
    b.erloes = vkwert - ekwert;
    // Guards the division. Purchase value 200 and sales value 250 give a profit of 50 and 25
    // percent.
    if (!ekwert.isZero()) {
        b.hasErlproz = true;
        b.erlproz = Bereinigt2NK(b.erloes.toDouble() * 100.0 / ekwert.toDouble());
    }
    return b;
}

} // namespace kh
