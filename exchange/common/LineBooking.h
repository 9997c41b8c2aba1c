#pragma once
// The bookings of an imported document line, as the sales module books a
// line it posts (stock article, customer article record, deposit stock and
// the customer's deposit record), under the exchange's own conditions: stock
// only for lines booked to stock, the customer records only for lines kept
// there (article lines with sales option 3), the deposit stock with sales
// option 5 and a deposit type kept in stock; option 17 "1" gives the article
// the line's unit price, and the customer's deposit record takes the line's
// exchange kind. Runs in the caller's transaction.

#include <QString>
#include <QVariantMap>

namespace kh::db { class Connection; }

namespace kh::exchange {

// Character n (from 1) of an option string; a missing one reads as "0".
QChar optionAt(const QString& options, int n);

// line: the line's values by column name as posted (BELEGPOS).
void bookImportedLine(kh::db::Connection& conn, const QVariantMap& line, const QString& salesOptions);

} // namespace kh::exchange
