#pragma once
// Reading exchange rows into the tenant: copying by name, the record of what
// was read (EXCHANGE_IMPORTS: one row per unit, unique by sender, table and
// the sender's row), and the bookings of imported document lines.

#include "exchange/common/ExchangeFile.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kh::db { class Connection; }

namespace kh::exchange {

inline const QString kImportsTable = QStringLiteral("EXCHANGE_IMPORTS");

// The values of a file row for a live table, by the live table's column
// names: AutoInc columns left out, columns the file lacks left out (they take
// their defaults), columns the live table lacks ignored; each value in the
// form its live column takes.
QVariantMap liveValuesOf(const ExchangeRecord& record, const std::vector<kh::db::ColumnInfo>& liveColumns);

// INSERT of the values (column names from the live table, all bound).
void insertLive(kh::db::Connection& conn, const QString& table, const QVariantMap& values);

// One unit of an import: a row of a sender's table.
struct ImportUnit
{
    QString sender;
    QString table;   // live table name
    qint64 sourceRow = 0;
};

// The unit was read before (a look without a lock: the booking itself asks
// again under lockAndCheckUnit).
bool unitRecorded(kh::db::Connection& conn, const ImportUnit& unit);
// Inside the unit's transaction: serialises concurrent readers of the same
// unit (until the transaction ends) and answers whether it was read before.
bool lockAndCheckUnit(kh::db::Connection& conn, const ImportUnit& unit);
// Records the unit as read (in the unit's transaction).
void recordUnit(kh::db::Connection& conn, const ImportUnit& unit, const QString& setId, const QString& user);

// When every one of the units of the set was read before: the time of the
// first reading; otherwise nothing.
std::optional<QDateTime> setReadBefore(kh::db::Connection& conn, const QString& sender, const QString& table,
                                       const QString& setId, qint64 units);

// "Diese Importdatei wurde bereits am %s eingelesen - nichts gebucht"
QString alreadyReadText(const QDateTime& when);

} // namespace kh::exchange
