/*
 * Copies rows of an exchange file into live tables and keeps the record that stops a row being
 * booked twice. liveValuesOf picks and converts the values, insertLive writes them. For one unit
 * the order inside a transaction is lockAndCheckUnit, the booking, then recordUnit, so that
 * booking and record are committed or rolled back together. setReadBefore answers for a whole set
 * from the rows recordUnit has written.
 */
#include "exchange/common/ExchangeImport.h"

#include "documents/StockArticleRows.h"

#include "core/db/Connection.h"

#include <QStringList>

namespace kh::exchange {

QVariantMap liveValuesOf(const ExchangeRecord& record, const std::vector<kh::db::ColumnInfo>& liveColumns)
{
    QVariantMap out;
    for (const kh::db::ColumnInfo& c : liveColumns) {
        if (c.autoIncrement || !record.has(c.name))
            continue;
        out.insert(c.name, toLiveValue(record.value(c.name), c));
    }
    return out;
}

void insertLive(kh::db::Connection& conn, const QString& table, const QVariantMap& values)
{
    QStringList cols, marks;
    QVariantList params;
    // One pass fills all three lists, so the n-th mark and the n-th parameter belong to the n-th
    // column. Table and column names stand in the text because SQL cannot bind them.
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), params);
}

bool unitRecorded(kh::db::Connection& conn, const ImportUnit& unit)
{
    return conn
        .selectValue(QStringLiteral("SELECT 1 FROM EXCHANGE_IMPORTS WHERE EI_SENDER = ? AND EI_TABELLE = ? AND EI_SOURCE_ROW = ?"),
                     {unit.sender, unit.table.toUpper(), unit.sourceRow})
        .isValid();
}

bool lockAndCheckUnit(kh::db::Connection& conn, const ImportUnit& unit)
{
    // The lock comes before the look: two readers could otherwise both find no row and both book.
    // Row 7 of sender A in table belege locks EXCHANGE|A|BELEGE|7.
    kh::lockBalanceKey(conn, QStringLiteral("EXCHANGE|%1|%2|%3").arg(unit.sender, unit.table.toUpper()).arg(unit.sourceRow));
    return unitRecorded(conn, unit);
}

void recordUnit(kh::db::Connection& conn, const ImportUnit& unit, const QString& setId, const QString& user)
{
    conn.exec(QStringLiteral("INSERT INTO EXCHANGE_IMPORTS (EI_SENDER, EI_TABELLE, EI_SOURCE_ROW, EI_SET_ID, EI_DATUM, EI_USER) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {unit.sender, unit.table.toUpper(), unit.sourceRow, setId, QDateTime::currentDateTime(), user.left(10)});
}

std::optional<QDateTime> setReadBefore(kh::db::Connection& conn, const QString& sender, const QString& table,
                                       const QString& setId, qint64 units)
{
    // Without this an empty set would pass the count test below (0 < 0 is false) and be reported
    // as read.
    if (units <= 0)
        return std::nullopt;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT COUNT(*), MIN(EI_DATUM) FROM EXCHANGE_IMPORTS "
                                                "WHERE EI_SENDER = ? AND EI_TABELLE = ? AND EI_SET_ID = ?"),
                                 {sender, table.toUpper(), setId});
    // With 3 units, 2 recorded rows give nothing, since one is still to be booked. Rows recorded
    // under another set id do not count.
    if (!r.next() || r.value(0).toLongLong() < units)
        return std::nullopt;
    QDateTime when = r.value(1).toDateTime();
    if (!when.isValid())
        when = QDateTime::fromString(r.value(1).toString(), Qt::ISODate);
    return when;
}

QString alreadyReadText(const QDateTime& when)
{
    return QStringLiteral("Diese Importdatei wurde bereits am %1 eingelesen - nichts gebucht")
        .arg(when.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

} // namespace kh::exchange
