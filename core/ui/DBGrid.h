#pragma once
// The grid on which windows show datasets. The base form prepares grids of
// exactly this class (column layouts, alternate row colour, title popup);
// classes derived from it keep their own settings. Its cells edit amounts
// and decimal numbers through BetragDelegate; a window that sets a delegate
// of its own derives it from that one.

#include <QTableView>

namespace kh {

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
};

} // namespace kh
