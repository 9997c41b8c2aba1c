#pragma once
// The figures of the payments window's status bar: the open amount of the
// listed items and of the marked ones, and the marked items in marking order.

#include "core/base/Currency.h"

#include <QList>
#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

struct OffenerPosten;

// Sum of BE_OP over the listed rows (all rows of the dataset, read without
// moving its cursor).
Currency summeOP(db::DataSet& belege);
// Sum of BE_OP over the given rows (0-based; rows beyond the list are skipped).
Currency summeOP(db::DataSet& belege, const QList<int>& zeilen);
// The status bar text of a sum: "#,##0.00 ".
QString summenText(Currency summe);
// Type letter and number of the given rows, in the given order.
QList<OffenerPosten> markiertePosten(db::DataSet& belege, const QList<int>& zeilen);

} // namespace kh
