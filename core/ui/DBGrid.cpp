#include "core/ui/DBGrid.h"

#include "core/ui/BetragDelegate.h"

#include <QHeaderView>

namespace kh {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Amounts and decimal numbers are edited as the clerk sees them; the
    // standard editors opened money cells empty and rounded numbers to two
    // decimals on leaving.
    setItemDelegate(new BetragDelegate(this));
}

} // namespace kh
