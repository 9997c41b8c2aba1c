/*
 * Turns typed German number text into values and back; both readers take blank text as 0 before
 * asking germanNumberText, and its empty answer becomes nullopt.
 */
#include "masterdata/TypedNumbers.h"

#include "core/base/Currency.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kh {

std::optional<qint64> ganzeZahl(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const auto plain = germanNumberText(text);
    if (!plain)
        return std::nullopt;
    bool ok = false;
    const double value = std::trunc(plain->toDouble(&ok));
    // Checked after truncation, so 2147483647,9 still passes as 2147483647 while 2147483648 is
    // refused.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint64(value);
}

std::optional<double> dezimalZahl(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    const auto plain = germanNumberText(text);
    if (!plain)
        return std::nullopt;
    bool ok = false;
    const double value = plain->toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString eingabeZahl(double value, int decimals)
{
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    // FloatingPointShortest writes the fewest digits that read back as the same double.
    return german.toString(value, 'f', decimals < 0 ? QLocale::FloatingPointShortest : decimals);
}

} // namespace kh
