#pragma once
// Declaration values as exact decimals: the views give masses and amounts as
// numbers (or texts with a decimal comma or point); the declarations want
// whole numbers, a half going to the even neighbour, decided on the decimal
// the value stands for, never on a binary approximation of it.

#include <QString>
#include <QVariant>

#include <optional>

namespace kh::khintrastat {

// The plain decimal text of a value ("1234.5"): amounts with their decimals,
// floating numbers by their shortest exact text, texts as written with the
// first comma taken as the decimal point. Empty for NULL.
QString decimalText(const QVariant& value);

// The text as a whole number, halves to the even neighbour; nullopt when the
// text is no decimal number. errorPosition (1-based) names the first
// character that is not part of one.
std::optional<qint64> roundHalfEven(const QString& decimal, int* errorPosition = nullptr);

} // namespace kh::khintrastat
