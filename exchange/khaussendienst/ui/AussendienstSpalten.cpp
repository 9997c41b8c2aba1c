/*
 * Turns exchange-file records and plain rows into grid cells: recordsOf() keys the values by
 * upper-case column name, and fill() looks them up by the field name of each Spalte and prints
 * them through cellText().
 */
#include "exchange/khaussendienst/ui/AussendienstSpalten.h"

#include "exchange/khaussendienst/rules/AussendienstExport.h"

#include "exchange/common/ui/TableFill.h"

#include "core/base/Currency.h"

#include <QTableWidget>

namespace kh::khaussendienst {

QString cellText(const QVariant& v)
{
    // A Currency of 12.5 shows as 12.50, with a decimal point in any locale.
    if (v.userType() == qMetaTypeId<kh::Currency>())
        return QString::number(v.value<kh::Currency>().toDouble(), 'f', 2);
    return protokollText(v);
}

void fill(QTableWidget* t, const std::vector<QVariantMap>& rows, std::span<const Spalte> spalten)
{
    kh::exchange::fillTable(*t, spalten, int(rows.size()), [&](int r, QLatin1String field) { return cellText(rows[size_t(r)].value(field)); });
}

std::vector<QVariantMap> recordsOf(const std::vector<kh::exchange::ExchangeRecord>& rows)
{
    std::vector<QVariantMap> out;
    for (const kh::exchange::ExchangeRecord& r : rows) {
        QVariantMap m;
        for (const QString& c : r.columns())
            m.insert(c.toUpper(), r.value(c));
        out.push_back(m);
    }
    return out;
}

} // namespace kh::khaussendienst
