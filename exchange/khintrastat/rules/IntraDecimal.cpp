/*
 * Turns a declaration value into a whole number in two steps: decimalText writes it as plain
 * decimal text, then roundHalfEven scans that text once from left to right and rounds on the
 * digits themselves. NULL becomes an empty text, which the second step rejects, so it does not
 * pass as zero. Neither function keeps state.
 */
#include "exchange/khintrastat/rules/IntraDecimal.h"

#include "core/base/Currency.h"

#include <QLocale>

namespace kh::khintrastat {

QString decimalText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toPlainString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fixed notation, because roundHalfEven stops at an exponent.
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    QString text = value.toString().trimmed();
    // A text with both signs, "1.234,5", becomes "1.234.5", which roundHalfEven rejects at
    // position 6.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

std::optional<qint64> roundHalfEven(const QString& decimal, int* errorPosition)
{
    auto fail = [&](qsizetype at) -> std::optional<qint64> {
        if (errorPosition)
            *errorPosition = int(at) + 1;
        return std::nullopt;
    };
    const QString t = decimal;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    qint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        // Leaves room for one more digit up to 9 and for the later round-up.
        if (whole > (std::numeric_limits<qint64>::max() - 9) / 10)
            return fail(i);
        whole = whole * 10 + (t[i].unicode() - u'0');
    }
    int fractionDigits = 0;
    int firstFraction = -1;  // first digit after the point
    bool restNonZero = false; // any non-zero digit after the first one
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++fractionDigits) {
            const int d = t[i].unicode() - u'0';
            if (firstFraction < 0)
                firstFraction = d;
            else if (d != 0)
                restNonZero = true;
        }
    }
    if (i < t.size())
        return fail(i);
    // Digits on one side of the point are enough: ".5" and "5." pass, "-" and "." fail.
    if (digits + fractionDigits == 0)
        return fail(i);
    bool up = false;
    // 2.5 gives 2, 3.5 gives 4, 2.501 gives 3; the sign is applied last, so -3.5 gives -4.
    if (firstFraction > 5 || (firstFraction == 5 && restNonZero))
        up = true;
    else if (firstFraction == 5)
        up = (whole % 2) != 0;
    if (up)
        ++whole;
    return negative ? -whole : whole;
}

} // namespace kh::khintrastat
