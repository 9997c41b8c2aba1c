#include "core/ui/DBGrid.h"

#include <QHeaderView>

namespace kh {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

} // namespace kh
