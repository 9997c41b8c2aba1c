#pragma once
// Pieces of the order window that only show the order: the totals beside
// the status bar.

class QHBoxLayout;
class QWidget;

namespace kh {

namespace db { class DataSet; }

// "B:" gross, "M:" tax, "N:" net, "PW" deposit value and "NW" net goods
// value of the current order header.
QHBoxLayout* orderTotalsPanel(kh::db::DataSet& kopf, QWidget* parent);

} // namespace kh
