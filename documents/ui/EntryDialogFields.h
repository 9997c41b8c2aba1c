#pragma once
// Controls shared by the document entry dialogs: a line edit bound to a
// field (shown only, or editable), and the display of numbers in the
// dialogs' own working fields.

#include "core/base/Currency.h"

#include <QString>

#include <optional>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace kh {

class DataBinder;

// A line edit named "DB_<field>" bound to field, added to form with label.
// Without the field in the dataset the edit stays empty and read-only.
QLineEdit* boundEdit(DataBinder& binder, QFormLayout* form, const QString& label, const QString& field,
                     bool nurLesen);

// "12", "2,5", "0,125": German decimals, no thousands dots, as many as needed.
QString zahlText(double wert);
// An amount with two decimals, more only where it has them ("2,00", "1,4375").
QString betragText(Currency betrag);
// What the clerk typed; empty for no number.
std::optional<double> getippteZahl(const QString& text);

} // namespace kh
