/*
 * Lists a grid's columns for export, in the order the user arranged them and without hidden ones;
 * no model gives empty lists.
 */
#include "core/ui/GridExport.h"

#include <QHeaderView>
#include <QTableView>

namespace kh {

GridExportColumns shownColumns(const QTableView& grid)
{
    GridExportColumns columns;
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        // Both lists grow together, so a title and its column share an index.
        columns.modelColumns << logical;
        columns.titles << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return columns;
}

} // namespace kh
