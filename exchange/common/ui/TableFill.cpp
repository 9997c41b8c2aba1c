/*
 * Rebuilds a table widget from column descriptions and a callback that supplies each cell's text.
 */
#include "exchange/common/ui/TableFill.h"

#include <QTableWidget>

namespace kh::exchange {

void fillTable(QTableWidget& t, std::span<const Spalte> spalten, int rowCount,
               const std::function<QString(int row, QLatin1String field)>& cell)
{
    // Old items and headers go first, so a refill keeps nothing from a larger earlier table.
    t.clear();
    t.setColumnCount(int(spalten.size()));
    t.setRowCount(rowCount);
    QStringList titles;
    for (const Spalte& s : spalten)
        titles << QString::fromUtf8(s.title);
    t.setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < int(spalten.size()); ++c)
            t.setItem(r, c, new QTableWidgetItem(cell(r, QLatin1String(spalten[size_t(c)].field))));
}

} // namespace kh::exchange
