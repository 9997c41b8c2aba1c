#pragma once
// The information pages of the order form: "Positionsinformationen" (the
// details of the current order line) and "Beleginformationen" (delivery
// address, document values, header rates and customer information of the
// order header). Both only show the data and follow the current records.

class QWidget;

namespace kh {

class TDMAUFTRAG;

QWidget* positionsInfoSeite(TDMAUFTRAG& module, QWidget* parent);
QWidget* belegInfoSeite(TDMAUFTRAG& module, QWidget* parent);

} // namespace kh
