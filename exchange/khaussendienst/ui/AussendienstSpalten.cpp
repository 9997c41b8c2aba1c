#include "exchange/khaussendienst/ui/AussendienstSpalten.h"

#include "exchange/khaussendienst/rules/AussendienstExport.h"

#include "core/base/Currency.h"

#include <QTableWidget>

namespace kh::khaussendienst {

QString cellText(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<kh::Currency>())
        return QString::number(v.value<kh::Currency>().toDouble(), 'f', 2);
    return protokollText(v);
}

void fill(QTableWidget* t, const std::vector<QVariantMap>& rows, std::span<const Spalte> spalten)
{
    t->clear();
    t->setColumnCount(int(spalten.size()));
    t->setRowCount(int(rows.size()));
    QStringList titles;
    for (const Spalte& s : spalten)
        titles << QString::fromUtf8(s.title);
    t->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(spalten.size()); ++c)
            t->setItem(r, c, new QTableWidgetItem(cellText(rows[size_t(r)].value(QLatin1String(spalten[size_t(c)].field)))));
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
