#pragma once
// Numbers typed into the parameter window and its number-range page. They
// all go through the one reader of typed German numbers (germanNumberText in
// core/base/Currency.h): "100.000" is a hundred thousand, "1,5" one and a
// half, a word is no number. An empty field counts as 0.

#include <QString>

#include <optional>

namespace kh {

// The whole part of a typed number ("1.000,6" -> 1000, fractional part
// dropped); nullopt when the text is no number or lies outside a 32-bit
// integer column.
std::optional<qint64> ganzeZahl(const QString& text);

// A typed decimal number; nullopt when the text is no number.
std::optional<double> dezimalZahl(const QString& text);

// A number as the window shows it for editing: German, without thousands
// dots, so that reading it back gives the same number whatever the
// workstation's language. decimals < 0: as many as the number has.
QString eingabeZahl(double value, int decimals);

} // namespace kh
