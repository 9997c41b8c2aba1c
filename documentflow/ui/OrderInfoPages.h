#pragma once
// The information pages of the order form: "Positionsinformationen" (the
// details of the current order line with its deposit type and main article),
// "Beleginformationen" (delivery address, document values per VAT rate,
// header rates and customer information of the order header) and
// "Auftragsinformation" (remarks, texts, values and state of the order row).
// Apart from the header's code lists and the order's remarks and texts they
// only show the data; all follow the current records.

#include <functional>

class QWidget;

namespace kh {

class DataBinder;
class TDMAUFTRAG;

// zusatzinfo: the button "Zusatzinfo ->" (the line information window).
QWidget* positionsInfoSeite(TDMAUFTRAG& module, std::function<void()> zusatzinfo, QWidget* parent);
// kopf: the form's binder of the header (the code lists are chosen there);
// zbVerlassen: leaving the payment-terms list.
// The payment-term days and rates of the header information page.
inline constexpr const char* kZahlungsFelder[] = {"BE_ZBTAGE", "BE_ZBTAGE1", "BE_ZBTAGE2", "BE_ZBSK1", "BE_ZBSK2"};

QWidget* belegInfoSeite(TDMAUFTRAG& module, DataBinder& kopf, std::function<void()> zbVerlassen, QWidget* parent);
// auftrag: the form's binder of the order row (remarks and texts are edited there).
QWidget* auftragsInfoSeite(TDMAUFTRAG& module, DataBinder& auftrag, QWidget* parent);

} // namespace kh
